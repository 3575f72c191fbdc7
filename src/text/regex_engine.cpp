#include "text/regex_engine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moying {
namespace {

static_assert(PCRE2_UNSET == RegexMatches::kUnset);
static_assert(sizeof(char16_t) == sizeof(PCRE2_UCHAR));

// Bounds that end a runaway match (catastrophic backtracking, huge recursion) as a failed
// search. They are far above what the program's own patterns need on a large page.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKiB = 128 * 1024;
// JIT's default 32 KiB stack fails on patterns that recurse deeply; let it grow.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* handle) const {
        Free(handle);
    }
};

using CompileContext = std::unique_ptr<pcre2_compile_context, Deleter<pcre2_compile_context_free>>;
using Code = std::unique_ptr<pcre2_code, Deleter<pcre2_code_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Deleter<pcre2_match_context_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, Deleter<pcre2_match_data_free>>;
using JitStack = std::unique_ptr<pcre2_jit_stack, Deleter<pcre2_jit_stack_free>>;

Code Compile(std::u16string_view pattern, const RegexOptions& options) {
    CompileContext context(pcre2_compile_context_create(nullptr));
    if (!context) {
        return nullptr;
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    // \C could end a match inside a surrogate pair, which the unchecked later attempts of
    // a global search must never start from. The other options give JavaScript's meaning
    // to \uXXXX, $, a reference to a group that took no part, and [] / [^].
    std::uint32_t flags = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX |
                          PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF |
                          PCRE2_ALLOW_EMPTY_CLASS;
    if (options.ignoreCase) {
        flags |= PCRE2_CASELESS;
    }
    if (options.multiline) {
        flags |= PCRE2_MULTILINE;
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                              &error, &errorOffset, context.get()));
}

// The length in units of the character at offset (a surrogate pair is one character).
std::size_t CharacterUnits(std::u16string_view text, std::size_t offset) {
    if (offset + 1 < text.size() && text[offset] >= 0xD800 && text[offset] <= 0xDBFF &&
        text[offset + 1] >= 0xDC00 && text[offset + 1] <= 0xDFFF) {
        return 2;
    }
    return 1;
}

// A compiled pattern, JIT-compiled where the platform can; read-only once made, so every
// thread may match with it.
struct CompiledPattern {
    std::u16string pattern;
    RegexOptions options;
    Code code;
    std::uint32_t captureCount = 0;
    bool jit = false;
};

// A JIT-compiled recursion or subroutine call ("(?R)", "(?1)", "(?-1)", "(?&name)", "(?P>name)",
// "\g<1>") can run for minutes before the match limit stops it, where the interpreter stops it
// at once: a pattern that may hold one (a condition too, which can test a recursion) runs in
// the interpreter. The test is by the text and may err towards the interpreter only.
bool MayRecurse(std::u16string_view pattern) {
    if (pattern.find(u"\\g") != std::u16string_view::npos) {
        return true;
    }
    for (std::size_t at = pattern.find(u"(?"); at != std::u16string_view::npos;
         at = pattern.find(u"(?", at + 1)) {
        const char16_t next = at + 2 < pattern.size() ? pattern[at + 2] : u'\0';
        const char16_t after = at + 3 < pattern.size() ? pattern[at + 3] : u'\0';
        const bool digit = next >= u'0' && next <= u'9';
        if (digit || next == u'R' || next == u'+' || next == u'&' || next == u'(' ||
            (next == u'-' && after >= u'0' && after <= u'9') || (next == u'P' && after == u'>')) {
            return true;
        }
    }
    return false;
}

bool SameOptions(const RegexOptions& a, const RegexOptions& b) {
    return a.ignoreCase == b.ignoreCase && a.multiline == b.multiline;
}

// The program runs a handful of patterns over and over (every chapter page, every index);
// compiling and JIT-compiling them costs more than matching a page, so the last few are
// kept. Long patterns are not: they are nobody's fixed pattern and would only hold memory.
constexpr std::size_t kCachedPatterns = 16;
constexpr std::size_t kLongestCachedPattern = 4096;

std::shared_ptr<const CompiledPattern> CompiledFor(std::u16string_view pattern,
                                                   const RegexOptions& options) {
    // Never destroyed: a worker may still match while the program ends.
    static std::mutex& mutex = *new std::mutex;
    static auto& recent = *new std::vector<std::shared_ptr<const CompiledPattern>>;  // newest last
    {
        const std::lock_guard lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if ((*it)->pattern == pattern && SameOptions((*it)->options, options)) {
                std::shared_ptr<const CompiledPattern> found = *it;
                recent.erase(it);
                recent.push_back(found);
                return found;
            }
        }
    }
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->code = Compile(pattern, options);
    if (!compiled->code) {
        return nullptr;
    }
    compiled->pattern = pattern;
    compiled->options = options;
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
    compiled->jit =
        !MayRecurse(pattern) && pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE) == 0;
    if (pattern.size() <= kLongestCachedPattern) {
        const std::lock_guard lock(mutex);
        if (recent.size() == kCachedPatterns) {
            recent.erase(recent.begin());
        }
        recent.push_back(compiled);
    }
    return compiled;
}

// One JIT stack per thread, made on its first JIT match and kept for the thread's life.
pcre2_jit_stack* ThreadJitStack() {
    thread_local const JitStack stack(
        pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    return stack.get();
}

}  // namespace

std::optional<RegexMatches> FindRegexMatches(std::u16string_view pattern,
                                             std::u16string_view subject,
                                             const RegexOptions& options) {
    const std::shared_ptr<const CompiledPattern> compiled = CompiledFor(pattern, options);
    if (!compiled) {
        return std::nullopt;
    }
    pcre2_code* code = compiled->code.get();
    MatchContext context(pcre2_match_context_create(nullptr));
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!context || !data) {
        return std::nullopt;
    }
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    if (compiled->jit) {
        if (pcre2_jit_stack* stack = ThreadJitStack()) {
            pcre2_jit_stack_assign(context.get(), nullptr, stack);
        }
    }

    RegexMatches result;
    result.groupCount = static_cast<int>(compiled->captureCount);
    const std::size_t slots = result.SlotsPerMatch();
    const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.data());
    // The subject is checked as UTF-16 once at most; later attempts start at character
    // boundaries of the same subject, so checking again would only make a global search
    // quadratic.
    std::uint32_t matchFlags = options.subjectWellFormed ? PCRE2_NO_UTF_CHECK : 0;
    std::size_t start = 0;
    while (start <= subject.size()) {
        int rc =
            pcre2_match(code, units, subject.size(), start, matchFlags, data.get(), context.get());
        matchFlags = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc <= 0) {
            return std::nullopt;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const std::size_t filled = std::min(slots, 2 * static_cast<std::size_t>(rc));
        result.offsets.insert(result.offsets.end(), ovector, ovector + filled);
        result.offsets.insert(result.offsets.end(), slots - filled, RegexMatches::kUnset);
        if (!options.global) {
            break;
        }
        std::size_t next = ovector[1];
        if (ovector[1] == ovector[0]) {
            next += CharacterUnits(subject, ovector[1]);
        }
        if (next <= start) {
            next = start + CharacterUnits(subject, start);
        }
        start = next;
    }
    return result;
}

}  // namespace moying
