// Reading what a fetch reports from the final response's header block.
#pragma once

#include <optional>

#include "text/text.h"

namespace moying {

// The status code and reason of the block's status line: from its 10th byte up to the
// first CR LF after it (the protocol word and its blank are taken to be nine bytes long).
Text StatusTextOf(const Text& headers);

// Walks the block's lines (split at CR LF; nothing after the last CR LF counts): collects
// each line's cookie into responseCookies, remembers the value of the last "Location: "
// line (letter case ignored, the value as written), and finishes the cookie text at the end.
// Returns the location, or nothing when no line names one.
std::optional<Text> WalkResponseHeaders(const Text& headers, Text& responseCookies);

}  // namespace moying
