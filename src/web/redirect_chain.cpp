/*
 * Tracks a chain of redirects from its first address. The constructor parses that address the way
 * libcurl does and records its origin. Resolve joins a Location target to the current address and
 * judges the new origin against the first and previous ones. Follow commits that result to the
 * chain, while Follows only asks. When the first address fails to parse, first_ stays empty and no
 * target is ever followed.
 */
#include "web/redirect_chain.h"

#include <cstddef>

namespace moying {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

RedirectChain::RedirectChain(const std::string& firstUrl, bool ownCredentials)
    : current_(curl_url()), ownCredentials_(ownCredentials) {
    // Parsed as libcurl parses the address it is given.
    if (current_ && curl_url_set(current_.get(), CURLUPART_URL, firstUrl.c_str(),
                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        first_ = OriginOf(current_.get());
        previous_ = first_;
    }
}

std::optional<RedirectChain::Origin> RedirectChain::OriginOf(CURLU* url) {
    std::optional<std::string> scheme = UrlPart(url, CURLUPART_SCHEME);
    std::optional<std::string> host = UrlPart(url, CURLUPART_HOST);
    std::optional<std::string> port = UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    return Origin{.scheme = std::move(*scheme), .host = std::move(*host), .port = std::move(*port)};
}

std::optional<RedirectChain::Resolved> RedirectChain::Resolve(std::string_view target) const {
    if (!first_) {
        return std::nullopt;
    }
    // Resolved against the current address with the flags libcurl follows with: characters
    // an address may not hold are escaped, blanks taken.
    CurlUrl next(curl_url_dup(current_.get()));
    const std::string targetText(target);
    if (!next || curl_url_set(next.get(), CURLUPART_URL, targetText.c_str(),
                              CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<Origin> origin = OriginOf(next.get());
    if (!origin || (origin->scheme != "http" && origin->scheme != "https")) {
        return std::nullopt;
    }

    RedirectHop hop;
    // Once false, this stays false. A hop whose port or scheme differs from the previous hop's
    // (for example http to https) leaves the credentials behind for every later hop.
    hop.credentialsKept =
        credentialsKept_ && origin->port == previous_->port && origin->scheme == previous_->scheme;
    // Only the host ignores ASCII letter case; port and scheme are compared as plain strings.
    hop.onFirstHost = SameIgnoringCase(origin->host, first_->host);
    hop.onFirstOrigin =
        hop.onFirstHost && origin->port == first_->port && origin->scheme == first_->scheme;

    std::optional<std::string> url;
    // User name and password written into the target are stripped when the hop leaves the first
    // origin or when the caller's own credentials are set. Only a same-origin hop without them
    // keeps the target's credentials.
    if (!hop.onFirstOrigin || ownCredentials_) {
        CurlUrl bare(curl_url_dup(next.get()));
        if (bare && curl_url_set(bare.get(), CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
            curl_url_set(bare.get(), CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK) {
            url = UrlPart(bare.get(), CURLUPART_URL);
        }
    } else {
        url = UrlPart(next.get(), CURLUPART_URL);
    }
    if (!url) {
        return std::nullopt;
    }
    hop.url = std::move(*url);
    return Resolved{.hop = std::move(hop), .url = std::move(next), .origin = std::move(*origin)};
}

bool RedirectChain::Follows(std::string_view target) const {
    return Resolve(target).has_value();
}

std::optional<RedirectHop> RedirectChain::Follow(std::string_view target) {
    std::optional<Resolved> resolved = Resolve(target);
    if (!resolved) {
        return std::nullopt;
    }
    // The chain changes only after Resolve succeeded, so a refused target leaves the current
    // address and the previous origin untouched.
    credentialsKept_ = resolved->hop.credentialsKept;
    current_ = std::move(resolved->url);
    previous_ = std::move(resolved->origin);
    return std::move(resolved->hop);
}

}  // namespace moying
