// The request header text as the list libcurl sends.
#pragma once

#include <string_view>
#include <vector>

#include "text/text.h"
#include "web/curl_handles.h"

namespace moying {

// Fills list with the lines of headerText (split at CR LF, empty lines skipped), each sent
// as written, and with the entries that keep libcurl from adding header lines of its own
// ("Accept: */*", "Expect: 100-continue", a form content type, "Proxy-Connection"). False
// when a line is no header line (no name before a ":", or a control byte other than a tab)
// or libcurl cannot take it; nothing is sent then. A line whose entry in the list begins with
// one of withheld (letter case ignored) is left out, as libcurl leaves it out.
bool MakeHeaderList(const Text& headerText, CurlList& list,
                    const std::vector<std::string_view>& withheld = {});

}  // namespace moying
