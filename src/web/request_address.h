// Turning the caller's address into the one libcurl fetches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace moying {

// The address with each byte of 0x80 or above, each space and each control byte written
// as "%XX" (upper-case hexadecimal), so a GBK keyword reaches the site as its GBK bytes;
// every other byte stays as written.
Text EncodeAddressBytes(std::string_view url);

// The encoded address as libcurl should fetch it, or nothing when it is no http or https
// address with a host. User name and password written into the address are dropped (only
// WebFetch's own credentials are sent), and an address whose path is empty is fetched as
// "/" without its query.
std::optional<std::string> PrepareRequestAddress(const Text& url);

// The same answer, always through libcurl's URL parser. PrepareRequestAddress takes a plain
// address (a lower-case scheme, a host name or dotted address, perhaps a port, and a path of
// everyday characters without dot segments) as it stands, which is what the parser gives
// back for it.
std::optional<std::string> ParseRequestAddress(const Text& url);

}  // namespace moying
