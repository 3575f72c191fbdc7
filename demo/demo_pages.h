// The pages of the demo site: what each request target is answered with. Plain functions
// without a server, so that tests can call them directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/book_catalog.h"

namespace moying::demo {

// One answer of the site.
struct DemoReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string location;  // for a redirect
};

// The answer to a GET of target (the request line's target, exactly as received: path and
// query, percent escapes and raw bytes alike). host is the request's Host header, used for the
// absolute addresses the search page writes; it falls back to fallbackHost when it is empty or
// holds anything but a host name or address and a port.
DemoReply Respond(std::string_view target, std::string_view host, std::string_view fallbackHost);

// n when target (as Respond takes it) is the page of an existing chapter n of some book.
std::optional<int> ChapterNumberOf(std::string_view target);

// "%XX" escapes undone byte for byte (any other byte, raw or not, stays as it is); with
// plusIsSpace, "+" becomes a space as in a form's query.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// The decoded value of the first field name of the query part of target; nothing when the
// target has no such field.
std::optional<std::string> QueryField(std::string_view target, std::string_view name);

// The books whose title or author holds keyword (GBK bytes, matched character by character),
// or whose pinyin key starts with keyword (ASCII letters in any case); none for an empty
// keyword. In id order.
std::vector<const DemoBook*> MatchingBooks(const std::string& keywordGbk);

// The search result page (GBK) for keyword (GBK bytes), its book addresses on host.
std::string SearchPage(const std::string& keywordGbk, const std::string& host);

// The title-autocomplete reply (ASCII JSON) for query (UTF-8 bytes): each matching book's
// title and then its author, every character beyond ASCII written as a \u escape.
std::string SuggestionReply(const std::string& queryUtf8);

// A book's chapter index page and chapter n's page (n from 1), in the book's charset.
std::string IndexPage(const DemoBook& book);
std::string ChapterPage(const DemoBook& book, int n);

// The site's home page (GBK), listing every book.
std::string HomePage();

// The string as a JSON string literal, quotes included, "\uXXXX" for every non-ASCII
// character (surrogate pairs beyond the basic plane).
std::string JsonString(std::string_view utf8);

}  // namespace moying::demo
