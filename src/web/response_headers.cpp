/*
 * Reads a raw response header block. StatusTextOf takes the first line from a fixed offset to its
 * CR LF, or to the block's end. WalkResponseHeaders hands every line to the cookie collector,
 * remembers the Location value, and finishes the cookies once after the last line.
 */
#include "web/response_headers.h"

#include <string_view>

#include "text/character_search.h"
#include "text/find_text.h"
#include "text/text_primitives.h"
#include "web/cookies.h"

namespace moying {
namespace {

constexpr int kStatusStart = 10;
const Text kLocationKey = "Location: ";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

Text StatusTextOf(const Text& headers) {
    const int end = FindText(headers, "\r\n", kStatusStart);
    if (end == -1) {
        return Mid(headers, kStatusStart, static_cast<int>(headers.size()));
    }
    return Mid(headers, kStatusStart, end - kStatusStart);
}

std::optional<Text> WalkResponseHeaders(const Text& headers, Text& responseCookies) {
    std::optional<Text> location;
    // Line by line as Split cuts them (an empty line between two line ends counts, none after
    // the last), without copying the lines.
    const std::string_view block = headers;
    CharacterSearch lineEnds(block, kLineEnd, false);
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = lineEnds.Next(start);
        if (end == CharacterSearch::npos) {
            end = block.size();
        }
        const std::string_view line = block.substr(start, end - start);
        CollectCookie(line, responseCookies);
        // The key includes its trailing blank and ignores letter case, so "Location:x" is not
        // taken. A later Location line overwrites an earlier one, so the last one wins.
        if (MatchesAt(line, 0, kLocationKey, true)) {
            location = Text(line.substr(kLocationKey.size()));
        }
        // For "A\r\n\r\nB" this yields "A", an empty line, then "B"; a trailing CR LF adds no
        // empty line.
        start = end == block.size() ? end : end + kLineEnd.size();
    }
    FinishCookies(responseCookies);
    return location;
}

}  // namespace moying
