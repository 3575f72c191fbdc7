/*
 * Builds the byte strings a hostile test site serves. Result tables, chapter indexes and chapter
 * pages all start from one shared head whose title is GBK, and the addresses, titles and names
 * they take are pasted in as given, without escaping. Gzip wraps zlib's deflate in a single call
 * into a buffer sized by deflateBound. RequestTarget picks the target out of a raw request line so
 * a raw server can answer by path.
 */
#include "hostile/hostile_pages.h"

#include <zlib.h>

#include <stdexcept>

#include "gbk.h"

namespace moying::test {
namespace {

// Six cells a row. The second cell links to address + "1.html", so an address like "/book/3/"
// gives "/book/3/1.html".
void AppendResultRow(std::string& page, const std::string& address, const std::string& title) {
    page += "  <tr>\r\n    <td class=\"odd\"><a href=\"";
    page += address;
    page += "\">";
    page += title;
    page += "</a></td>\r\n    <td class=\"even\"><a href=\"";
    page += address;
    page +=
        "1.html\" target=\"_blank\">one</a></td>\r\n"
        "    <td class=\"odd\">author</td>\r\n"
        "\t<td class=\"even\">1K</td>\r\n"
        "    <td class=\"odd\" align=\"center\">24-01-01</td>\r\n"
        "    <td class=\"even\" align=\"center\">done</td>\r\n  </tr>\r\n";
}

// A function-local static, built on the first call and shared by every page after, so the title is
// converted to GBK once.
const std::string& PageHead() {
    static const std::string head =
        "<html><head><title>" + Gbk("书页") + "</title></head><body>\r\n";
    return head;
}

}  // namespace

std::string ResultPage(const std::vector<ListedBook>& books) {
    std::string page = PageHead() + "<table class=\"grid\">\r\n";
    for (const ListedBook& book : books) {
        AppendResultRow(page, book.address, book.title);
    }
    return page + "</table>\r\n</body></html>\r\n";
}

std::string NumberedResultPage(int count) {
    std::string page = PageHead() + "<table class=\"grid\">\r\n";
    // Reserving room for all rows up front keeps a table of many MiB from being regrown again and
    // again as rows are appended.
    page.reserve(page.size() + static_cast<size_t>(count) * 330);
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        AppendResultRow(page, "/book/" + n + "/", "Book " + n);
    }
    return page + "</table>\r\n</body></html>\r\n";
}

std::string IndexPage(const std::vector<IndexLink>& links) {
    std::string page = PageHead() + Gbk("<dl><dt>正文</dt>\r\n");
    for (const IndexLink& link : links) {
        page += "<dd><a href=\"" + link.address + "\">" + link.name + "</a></dd>\r\n";
    }
    return page + "</dl></body></html>";
}

std::string ChapterPage(const std::string& content) {
    return PageHead() + "<div id=\"content\">" + content + "</div><div>footer</div></body></html>";
}

std::string Gzip(std::string_view bytes) {
    z_stream stream{};
    // 15 window bits, plus 16 for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound is an upper bound for this stream's settings, so the single Z_FINISH call below
    // has room to finish. The string is then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    // zlib's next_in is not const, though deflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // The stream is freed before the result is checked, so it is released on failure as well.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

std::string RequestTarget(std::string_view request) {
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, giving substr(4, 4) = "/a?b". With no
    // space, start + 1 wraps to 0, and the check below then returns empty text.
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start == std::string_view::npos || end == std::string_view::npos) {
        return {};
    }
    return std::string(request.substr(start + 1, end - start - 1));
}

}  // namespace moying::test
