// RegexObject with the program's own patterns over any subject, and with any pattern over a
// small subject. The first byte picks the pattern and the search flags.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/book_search.h"
#include "fuzz_input.h"
#include "reader/chapter_index.h"
#include "text/regex_object.h"

namespace {

// The page-text decoder's declaration pattern, which its source keeps to itself.
const moying::Text kMetaCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";

// A pattern of the fuzzer's own can backtrack for long; a short subject keeps each run quick.
constexpr std::size_t kAnyPatternSubjectBytes = 256;
// Enough matches and groups to reach every accessor; reading all of a big page adds nothing.
constexpr int kMatchesRead = 32;
constexpr int kGroupsRead = 12;

void ReadEverything(const moying::RegexObject& regex, const moying::Text& replacement) {
    regex.GetPattern();
    regex.ReplaceMatches(replacement);
    const int groups = regex.SubMatchCount();
    const int matches = std::min(regex.MatchCount(), kMatchesRead);
    // One step past each end, where the answers are empty.
    for (int m = 0; m <= matches + 1; ++m) {
        int position = 0;
        regex.MatchText(m, position, true);
        for (int g = 0; g <= std::min(groups, kGroupsRead) + 1; ++g) {
            regex.SubMatchText(m, g, position, true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moying::fuzz::FuzzInput input(data, size);
    const std::uint8_t choice = input.Byte();
    // The program's own patterns run with the flags the program gives them; any other
    // pattern with flags from the choice byte.
    bool caseSensitive = false;
    bool multiline = false;
    bool global = true;
    bool expandQuoteMarker = true;

    moying::Text pattern;
    moying::Text subject;
    moying::Text replacement;
    switch (choice & 0x03) {
        case 0:
            pattern = moying::ResultTablePattern();
            subject = input.Rest();
            break;
        case 1:
            pattern = moying::ChapterLinkPattern();
            subject = input.Rest();
            break;
        case 2:
            pattern = kMetaCharsetPattern;
            subject = input.Rest().substr(0, 1024);
            multiline = true;
            expandQuoteMarker = false;
            break;
        default:
            caseSensitive = (choice & 0x04) != 0;
            multiline = (choice & 0x08) != 0;
            global = (choice & 0x10) == 0;
            expandQuoteMarker = (choice & 0x20) != 0;
            pattern = input.Piece();
            replacement = input.Piece();
            subject = input.Rest();
            subject.resize(std::min(subject.size(), kAnyPatternSubjectBytes));
            break;
    }

    moying::RegexObject regex;
    regex.Search(pattern, subject, caseSensitive, multiline, global, expandQuoteMarker);
    ReadEverything(regex, replacement);

    // A clone keeps the search it was made from while the original searches again.
    const auto clone = regex.Clone();
    regex.Search(pattern, replacement, caseSensitive, multiline, global, expandQuoteMarker);
    ReadEverything(*clone, replacement);
    regex.Destroy();
    ReadEverything(regex, replacement);
    return 0;
}
