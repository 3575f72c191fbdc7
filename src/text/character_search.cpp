#include "text/character_search.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Whole blocks of places are scanned with vector instructions where the compiler offers them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOYING_BLOCK_SCAN 1
#include <immintrin.h>
#endif

#include "text/text.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// True when a walk from walkStart, one character at a time, stands on offset. Every byte
// below 0x80 ends a character (as a character of its own or as a trail byte), so the walk
// stands just after the last such byte before offset; from there the bytes up to offset are
// all lead bytes and pair off.
bool WalkStandsOn(const unsigned char* bytes, std::size_t walkStart, std::size_t offset) {
    std::size_t run = offset;
#ifdef MOYING_BLOCK_SCAN
    // Sixteen bytes a step: Chinese text runs for hundreds of bytes without one below 0x80.
    while (run - walkStart >= 16) {
        const auto high = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run - 16))));
        const std::uint32_t low = ~high & 0xFFFFU;
        if (low != 0) {
            run = run - 16 + static_cast<std::size_t>(32 - std::countl_zero(low));
            return (offset - run) % 2 == 0;
        }
        run -= 16;
    }
#endif
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (run - walkStart >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + run - 8, sizeof word);
        if ((word & kHighBits) != kHighBits) {
            break;
        }
        run -= 8;
    }
    while (run > walkStart && IsLeadByte(bytes[run - 1])) {
        --run;
    }
    return (offset - run) % 2 == 0;
}

// How often a byte turns up in a chapter page or an index (GBK text in HTML), roughly: the
// probes are the needle's rarest bytes, so that few places pass them.
constexpr int CommonnessOf(unsigned char byte) {
    if (IsLeadByte(byte)) {
        return 10;  // every Chinese character
    }
    if (byte == '<' || byte == '>' || byte == '/' || byte == '"' || byte == ' ') {
        return 8;  // every tag
    }
    if (byte >= 'a' && byte <= 'z') {
        return 6;  // tag and attribute names
    }
    if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '=' ||
        (byte >= '0' && byte <= '9')) {
        return 5;
    }
    return 3;
}

int Commonness(unsigned char byte) {
    static constexpr auto kTable = [] {
        std::array<unsigned char, 256> table{};
        for (unsigned i = 0; i < table.size(); ++i) {
            table[i] = static_cast<unsigned char>(CommonnessOf(static_cast<unsigned char>(i)));
        }
        return table;
    }();
    return kTable[byte];
}

// needle's byte at offset may match a byte of the other case: an ASCII letter under
// ignoreCase that is not the trail byte of a needle character (which compares exactly).
bool Folds(std::string_view needle, std::size_t offset, bool ignoreCase) {
    if (!ignoreCase || !IsAsciiLetter(static_cast<unsigned char>(needle[offset]))) {
        return false;
    }
    std::size_t start = 0;
    while (start < offset) {
        start += CharacterLength(needle, start);
    }
    return start == offset;
}

bool HasLeadByte(std::string_view needle) {
    for (const char byte : needle) {
        if (IsLeadByte(static_cast<unsigned char>(byte))) {
            return true;
        }
    }
    return false;
}

// The rarest byte of needle other than the one at skip (npos: none skipped); the first of
// equals.
std::size_t RarestOffset(std::string_view needle, std::size_t skip) {
    std::size_t best = CharacterSearch::npos;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (i != skip && (best == CharacterSearch::npos ||
                          Commonness(static_cast<unsigned char>(needle[i])) <
                              Commonness(static_cast<unsigned char>(needle[best])))) {
            best = i;
        }
    }
    return best == CharacterSearch::npos ? skip : best;
}

#ifdef MOYING_BLOCK_SCAN
using Probe = CharacterSearch::Probe;

// Both probe bytes of sixteen places compared at once. Scans whole blocks from at: answers
// the first place whose probes match (it may lie past lastStart), or npos with at left where
// the blocks ended.
std::size_t ScanSse2(const unsigned char* bytes, std::size_t size, std::size_t& at,
                     std::size_t lastStart, const Probe& rare, const Probe& second) {
    const std::size_t reach = rare.offset > second.offset ? rare.offset : second.offset;
    const __m128i rareWant = _mm_set1_epi8(static_cast<char>(rare.byte));
    const __m128i rareCase = _mm_set1_epi8(static_cast<char>(rare.caseBit));
    const __m128i secondWant = _mm_set1_epi8(static_cast<char>(second.byte));
    const __m128i secondCase = _mm_set1_epi8(static_cast<char>(second.caseBit));
    for (; at <= lastStart && size - at >= reach + 16; at += 16) {
        const __m128i r = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + rare.offset)), rareCase);
        const __m128i s = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + second.offset)),
            secondCase);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(r, rareWant), _mm_cmpeq_epi8(s, secondWant))));
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    return CharacterSearch::npos;
}

// Where both probes match among the thirty-two places from bytes, one 0xFF byte each.
__attribute__((target("avx2"), always_inline)) inline __m256i ProbeHitsAvx2(
    const unsigned char* bytes, const Probe& rare, const Probe& second, __m256i rareWant,
    __m256i rareCase, __m256i secondWant, __m256i secondCase) {
    const __m256i r = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + rare.offset)), rareCase);
    const __m256i s = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + second.offset)), secondCase);
    return _mm256_and_si256(_mm256_cmpeq_epi8(r, rareWant), _mm256_cmpeq_epi8(s, secondWant));
}

// The same, thirty-two places at a time, for processors with AVX2.
__attribute__((target("avx2"))) std::size_t ScanAvx2(const unsigned char* bytes, std::size_t size,
                                                     std::size_t& at, std::size_t lastStart,
                                                     const Probe& rare, const Probe& second) {
    const std::size_t reach = rare.offset > second.offset ? rare.offset : second.offset;
    const __m256i rareWant = _mm256_set1_epi8(static_cast<char>(rare.byte));
    const __m256i rareCase = _mm256_set1_epi8(static_cast<char>(rare.caseBit));
    const __m256i secondWant = _mm256_set1_epi8(static_cast<char>(second.byte));
    const __m256i secondCase = _mm256_set1_epi8(static_cast<char>(second.caseBit));
    // Two blocks a turn while there is room: most turns find nothing, and one test covers both.
    for (; at + 32 <= lastStart && size - at >= reach + 64; at += 64) {
        const __m256i low =
            ProbeHitsAvx2(bytes + at, rare, second, rareWant, rareCase, secondWant, secondCase);
        const __m256i high = ProbeHitsAvx2(bytes + at + 32, rare, second, rareWant, rareCase,
                                           secondWant, secondCase);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)) == 0) {
            const auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
            const auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
            const std::uint64_t mask = lowMask | (std::uint64_t{highMask} << 32);
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    for (; at <= lastStart && size - at >= reach + 32; at += 32) {
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            ProbeHitsAvx2(bytes + at, rare, second, rareWant, rareCase, secondWant, secondCase)));
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    return CharacterSearch::npos;
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// Below this many bytes a text is walked rather than scanned.
constexpr std::size_t kShortText = 64;

}  // namespace

CharacterSearch::CharacterSearch(std::string_view text, std::string_view needle, bool ignoreCase)
    : text_(text),
      needle_(needle),
      ignoreCase_(ignoreCase),
      asciiNeedle_(!HasLeadByte(needle)),
      lastStart_(text.size() >= needle.size() ? text.size() - needle.size() : npos) {
    wordNeedle_ = asciiNeedle_ && needle.size() <= kWordNeedle;
    if (!wordNeedle_) {
        return;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const auto byte = static_cast<unsigned char>(needle[i]);
        const unsigned char fold = ignoreCase && IsAsciiLetter(byte) ? 0x20 : 0;
        asciiFold_[i] = static_cast<char>(fold);
        asciiWant_[i] = static_cast<char>(byte | fold);
    }
    if (needle.size() <= sizeof wordWant_) {
        // Laid out as the text's bytes are, so that a word loaded from the text compares
        // whatever the byte order.
        unsigned char counts[sizeof wordWant_] = {};
        std::memset(counts, 0xFF, needle.size());
        std::memcpy(&wordWant_, asciiWant_.data(), needle.size());
        std::memcpy(&wordFold_, asciiFold_.data(), needle.size());
        std::memcpy(&wordBytes_, counts, sizeof counts);
    }
}

void CharacterSearch::ChooseProbes() {
    auto probe = [&](std::size_t offset) {
        const auto byte = static_cast<unsigned char>(needle_[offset]);
        const unsigned char caseBit = Folds(needle_, offset, ignoreCase_) ? 0x20 : 0;
        return Probe{offset, static_cast<unsigned char>(byte | caseBit), caseBit};
    };
    rare_ = probe(RarestOffset(needle_, npos));
    second_ = probe(RarestOffset(needle_, rare_.offset));
    probesChosen_ = true;
}

bool CharacterSearch::ProbesMatch(std::size_t at) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data()) + at;
    return (bytes[rare_.offset] | rare_.caseBit) == rare_.byte &&
           (bytes[second_.offset] | second_.caseBit) == second_.byte;
}

std::size_t CharacterSearch::Scan(std::size_t from) const {
    std::size_t at = from;
#ifdef MOYING_BLOCK_SCAN
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t found = HasAvx2()
                                  ? ScanAvx2(bytes, text_.size(), at, lastStart_, rare_, second_)
                                  : ScanSse2(bytes, text_.size(), at, lastStart_, rare_, second_);
    if (found != npos) {
        return found <= lastStart_ ? found : npos;
    }
#endif
    for (; at <= lastStart_; ++at) {
        if (ProbesMatch(at)) {
            return at;
        }
    }
    return npos;
}

std::size_t CharacterSearch::Candidate(std::size_t from) {
    const bool known =
        scannedFrom_ != npos && from >= scannedFrom_ && (found_ == npos || found_ >= from);
    if (!known) {
        scannedFrom_ = from;
        found_ = from <= lastStart_ ? Scan(from) : npos;
    }
    return found_;
}

bool CharacterSearch::Matches(std::size_t at) const {
    if (!wordNeedle_) {
        return MatchesAt(text_, at, needle_, ignoreCase_);
    }
    const char* place = text_.data() + at;
    if (wordBytes_ != 0 && text_.size() - at >= sizeof wordWant_) {
        std::uint64_t word = 0;
        std::memcpy(&word, place, sizeof word);
        return ((word | wordFold_) & wordBytes_) == wordWant_;
    }
    const std::size_t size = needle_.size();
    if (size >= sizeof wordWant_) {
        // Whole words, the last one overlapping the one before where the size is not a
        // multiple of eight.
        auto wordMatches = [&](std::size_t i) {
            std::uint64_t word = 0;
            std::uint64_t want = 0;
            std::uint64_t fold = 0;
            std::memcpy(&word, place + i, sizeof word);
            std::memcpy(&want, asciiWant_.data() + i, sizeof want);
            std::memcpy(&fold, asciiFold_.data() + i, sizeof fold);
            return (word | fold) == want;
        };
        for (std::size_t i = 0; i + sizeof wordWant_ < size; i += sizeof wordWant_) {
            if (!wordMatches(i)) {
                return false;
            }
        }
        return wordMatches(size - sizeof wordWant_);
    }
    for (std::size_t i = 0; i < size; ++i) {
        const auto have = static_cast<unsigned char>(place[i]);
        if ((have | static_cast<unsigned char>(asciiFold_[i])) !=
            static_cast<unsigned char>(asciiWant_[i])) {
            return false;
        }
    }
    return true;
}

std::size_t CharacterSearch::Next(std::size_t from) {
    if (lastStart_ == npos || from > lastStart_) {
        return npos;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    // A short text (a header line, a marker) is walked as it stands: choosing the probes would
    // cost more than the walk.
    if (!probesChosen_ && text_.size() - from < kShortText) {
        for (std::size_t at = from; at <= lastStart_; at += CharacterLength(text_, at)) {
            if (bytes[at] == static_cast<unsigned char>(needle_[0]) || ignoreCase_) {
                if (Matches(at)) {
                    return at;
                }
            }
        }
        return npos;
    }
    if (!probesChosen_) {
        ChooseProbes();
    }
    // A place the walk is known to stand on, at or before every candidate still to come. A
    // candidate that fails its probes says nothing about the walk, which stays where it was.
    std::size_t walk = from;
    for (std::size_t at = Candidate(from); at != npos; at = Candidate(at + 1)) {
        if (WalkStandsOn(bytes, walk, at)) {
            if (Matches(at)) {
                return at;
            }
            walk = at;
        } else {
            // The character before the candidate is two bytes long and ends on it.
            walk = at + 1;
        }
    }
    return npos;
}

}  // namespace moying
