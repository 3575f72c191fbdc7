// The pages a hostile site serves, in the markup its well-behaved twin uses: result tables,
// chapter indexes and chapter pages (all GBK), gzip bodies and deeply nested JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moying::test {

// One book of a result table: the address of its index page and its title (GBK).
struct ListedBook {
    std::string address;
    std::string title;
};

// A search page whose result table lists books, one row each, in the site's markup: six cells
// a row, lines joined by CR LF and the site's indents.
std::string ResultPage(const std::vector<ListedBook>& books);

// A result table of count books, book i being "Book i" at "/book/i/"; its rows are built
// without a vector of books, as the long tables are many MiB.
std::string NumberedResultPage(int count);

// One chapter link of an index page: its target and its name (GBK).
struct IndexLink {
    std::string address;
    std::string name;
};

// An index page listing links after "正文", each "<dd><a href="…">name</a></dd>" on a line.
std::string IndexPage(const std::vector<IndexLink>& links);

// A chapter page with content (GBK markup) inside <div id="content">, a footer division after.
std::string ChapterPage(const std::string& content);

// bytes compressed in the gzip format.
std::string Gzip(std::string_view bytes);

// The request target ("/path?query") of a raw HTTP request, or empty text.
std::string RequestTarget(std::string_view request);

}  // namespace moying::test
