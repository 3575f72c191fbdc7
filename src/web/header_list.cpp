#include "web/header_list.h"

#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace moying {
namespace {

bool IsControl(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

bool IsHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (IsControl(byte) || (i < colon && (byte == ' ' || byte == '\t'))) {
            return false;
        }
    }
    return true;
}

// libcurl drops a "Name:" line whose value is blank (that form only removes a header of
// its own); "Name;" is its way to send such a line as it stands.
std::string AsListEntry(std::string_view line) {
    const size_t colon = line.find(':');
    if (line.find_first_not_of(" \t", colon + 1) == std::string_view::npos) {
        return std::string(line.substr(0, colon)) + ";";
    }
    return std::string(line);
}

bool IsWithheld(const std::string& entry, const std::vector<std::string_view>& withheld) {
    for (const std::string_view prefix : withheld) {
        if (MatchesAt(entry, 0, prefix, true)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool MakeHeaderList(const Text& headerText, CurlList& list,
                    const std::vector<std::string_view>& withheld) {
    for (const Text& line : Split(headerText, "\r\n")) {
        if (line.empty()) {
            continue;
        }
        if (!IsHeaderLine(line)) {
            return false;
        }
        const std::string entry = AsListEntry(line);
        if (IsWithheld(entry, withheld)) {
            continue;
        }
        if (!AppendToList(list, entry.c_str())) {
            return false;
        }
    }
    // A line of the caller's with the same name still goes out; these only stop libcurl.
    for (const char* own : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
        if (!AppendToList(list, own)) {
            return false;
        }
    }
    return true;
}

}  // namespace moying
