// A request as a raw test server received it, taken apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moying::test {

struct CapturedRequest {
    std::string requestLine;
    std::vector<std::string> headerLines;
    std::string body;

    // Splits raw at the first blank line: the head is everything before it and the body everything
    // after. When there is no blank line, all of raw is head and the body is empty. For "GET /
    // HTTP/1.1\r\nHost: h\r\n\r\nx", requestLine is "GET / HTTP/1.1", headerLines holds "Host: h"
    // and body is "x".
    explicit CapturedRequest(std::string_view raw) {
        const size_t headEnd = raw.find("\r\n\r\n");
        std::string_view head = raw.substr(0, headEnd);
        body = headEnd == std::string_view::npos ? "" : std::string(raw.substr(headEnd + 4));
        size_t lineEnd = head.find("\r\n");
        requestLine = std::string(head.substr(0, lineEnd));
        while (lineEnd != std::string_view::npos) {
            head.remove_prefix(lineEnd + 2);
            lineEnd = head.find("\r\n");
            headerLines.emplace_back(head.substr(0, lineEnd));
        }
    }

    // The header lines without those every request carries (Host, Content-Length).
    std::vector<std::string> OwnLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : headerLines) {
            // Both prefixes are compared case-sensitively, with the space after the colon
            // included.
            if (!line.starts_with("Host: ") && !line.starts_with("Content-Length: ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // True only when some header line equals line exactly, letter case included.
    bool Has(std::string_view line) const {
        for (const std::string& header : headerLines) {
            if (header == line) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace moying::test
