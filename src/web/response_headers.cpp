#include "web/response_headers.h"

#include "text/find_text.h"
#include "text/text_primitives.h"
#include "web/cookies.h"
#include "web/process_events_hook.h"

namespace moying {
namespace {

constexpr int kStatusStart = 10;
const Text kLocationKey = "Location: ";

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
    for (const Text& line : Split(headers, "\r\n")) {
        CollectCookie(line, responseCookies);
        if (MatchesAt(line, 0, kLocationKey, true)) {
            location = line.substr(kLocationKey.size());
        }
        ProcessPendingEvents();
    }
    FinishCookies(responseCookies);
    return location;
}

}  // namespace moying
