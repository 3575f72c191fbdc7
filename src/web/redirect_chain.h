// Where a redirect leads, decided the way libcurl decides when it follows redirects itself, so
// that a fetch can follow them one request at a time and read every response whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/curl_handles.h"

namespace moying {

// The next request of a chain of redirects and what may go along with it.
struct RedirectHop {
    // The absolute address to fetch. A user name and password written into the target stay
    // out of it where the caller's own credentials would not go, and wherever the caller's
    // own are set: those take their place or, once withheld, keep them withheld.
    std::string url;
    // The host name, port and scheme are those of the first request: the caller's "Cookie:"
    // and "Authorization:" lines go along, and so do credentials.
    bool onFirstOrigin = false;
    // The host name (letter case ignored) is that of the first request: the caller's "Host:"
    // line goes along.
    bool onFirstHost = false;
    // No redirect of the chain so far changed the port or the scheme; once one has, the
    // credentials stay behind for the rest of the chain.
    bool credentialsKept = false;
};

class RedirectChain {
public:
    // firstUrl is the address the first request went to, as libcurl fetched it;
    // ownCredentials tells whether the caller's credentials are set on the request.
    RedirectChain(const std::string& firstUrl, bool ownCredentials);

    // The hop a redirect to target (a Location value, perhaps relative) leads to, or nothing
    // when it is not followed: a target that does not parse, or any scheme but http and https.
    // A followed hop becomes the chain's current address.
    std::optional<RedirectHop> Follow(std::string_view target);

    // Whether Follow would follow a redirect to target, leaving the chain as it is.
    bool Follows(std::string_view target) const;

private:
    struct Origin {
        std::string scheme;
        std::string host;
        std::string port;
    };
    struct Resolved {
        RedirectHop hop;
        CurlUrl url;
        Origin origin;
    };
    static std::optional<Origin> OriginOf(CURLU* url);
    std::optional<Resolved> Resolve(std::string_view target) const;

    CurlUrl current_;
    std::optional<Origin> first_;
    std::optional<Origin> previous_;
    bool ownCredentials_;
    bool credentialsKept_ = true;
};

}  // namespace moying
