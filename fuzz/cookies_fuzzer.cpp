// The cookie handling of a fetch over any response header block and any request cookies:
// Set-Cookie spelling, the walk over the lines, the finish and the merge.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "web/cookies.h"
#include "web/response_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moying::fuzz::FuzzInput input(data, size);
    moying::Text requestCookies = input.Piece();
    const moying::Text headers = moying::NormaliseSetCookie(input.Rest());

    moying::Text responseCookies;
    moying::WalkResponseHeaders(headers, responseCookies);
    moying::StatusTextOf(headers);

    const moying::Text merged = moying::MergeCookies(requestCookies, responseCookies);
    if (merged != requestCookies) {
        __builtin_trap();
    }
    moying::CookieName(merged);
    moying::JoinDistinct(merged, "; ");
    return 0;
}
