/*
 * Builds the text of each file of an EPUB 3 book from a Book: the container, the package, the
 * navigation document, the NCX, the stylesheet and one XHTML document per chapter. Names and
 * content come as GBK Text, go to UTF-16, pass through AppendXml for escaping and dropping what
 * XML cannot hold, and leave as UTF-8. EpubChapterName gives the one file name per chapter that
 * the manifest, spine, navigation and NCX all point to, so their links agree. MakeEpubStamp
 * supplies the identifier shared by the package and the NCX, and the modification time.
 */
#include "reader/epub_book.h"

#include <QByteArray>
#include <QUuid>
#include <cstdio>

#include "text/code_page.h"

namespace moying {
namespace {

// The namespace of name-based UUIDs made from URLs.
constexpr QUuid kUrlNamespace(0x6ba7b811, 0x9dad, 0x11d1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30,
                              0xc8);

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kLanguage = "zh-CN";

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// XML 1.0 holds no C0 control but tab and the line ends, and no U+FFFE or U+FFFF; the C1
// controls and DEL it holds, yet they are no text.
bool IsDropped(char16_t unit) {
    // Tab, CR and LF fall below 0x20 as well: AppendXml turns a tab into a space before this test,
    // and line ends are dropped, so EpubChapter splits on them beforehand.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0xFFFE || unit == 0xFFFF;
}

void AppendAscii(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

void AppendXml(std::u16string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // A pair stays whole; half of one is no character.
            if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                out += unit;
                // The pre-increment takes the low half too, so the loop never sees it alone.
                out += text[++i];
            }
            continue;
        }
        switch (unit) {
            case u'&':
                AppendAscii(out, "&amp;");
                break;
            case u'<':
                AppendAscii(out, "&lt;");
                break;
            case u'>':
                AppendAscii(out, "&gt;");
                break;
            // The quote is escaped so the text could also stand in a double-quoted attribute;
            // every attribute here uses double quotes, so the apostrophe stays as it is.
            case u'"':
                AppendAscii(out, "&quot;");
                break;
            case u'\t':
                out += u' ';
                break;
            default:
                if (!IsDropped(unit)) {
                    out += unit;
                }
        }
    }
}

// What a name shows; a name that would show nothing gets a stand-in, as an empty heading or
// link has no place in the contents.
std::string ShownName(const Text& name, std::string_view standIn) {
    std::string text = XmlText(name);
    if (text.find_first_not_of(' ') == std::string::npos) {
        return std::string(standIn);
    }
    return text;
}

std::string ChapterName(const Book& book, size_t chapter) {
    return ShownName(book.chapters[chapter].name, "第" + std::to_string(chapter + 1) + "章");
}

std::string BookTitle(const Book& book) {
    return ShownName(book.title, "未命名");
}

bool IsIndent(char16_t unit) {
    // The ideographic space and the no-break space count as indent too; they are stripped because
    // the stylesheet indents every paragraph by 2em.
    return unit == u' ' || unit == u'\t' || unit == u'\u3000' || unit == u'\u00A0';
}

// The head every XHTML document of the book starts with.
std::string XhtmlHead(std::string_view title, std::string_view htmlAttributes = {}) {
    std::string head(kXmlDeclaration);
    head += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    // Appended right after the namespace, so any attributes given must begin with a space, as the
    // navigation's do.
    head += htmlAttributes;
    head += " xml:lang=\"zh-CN\" lang=\"zh-CN\">\n<head>\n<title>";
    head += title;
    head += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"";
    head += kEpubStyleName;
    head += "\"/>\n</head>\n";
    return head;
}

std::string ChapterId(size_t chapter) {
    const std::string name = EpubChapterName(chapter);
    // "chapter-0001.xhtml" gives "chapter-0001", the id that the manifest item and the spine
    // itemref both use.
    return name.substr(0, name.find('.'));
}

}  // namespace

EpubStamp MakeEpubStamp(const Text& indexAddress, const QDateTime& now) {
    // A name-based UUID, so exporting the same index address again yields the same identifier, and
    // different addresses yield different ones.
    const QUuid uuid = QUuid::createUuidV5(kUrlNamespace, QByteArray::fromStdString(indexAddress));
    return {"urn:uuid:" + uuid.toString(QUuid::WithoutBraces).toStdString(),
            now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString()};
}

std::string EpubChapterName(size_t chapter) {
    char name[32];
    // The index counts from 0 and the name from 1, so chapter 0 becomes "chapter-0001.xhtml"; with
    // four digits, names sort in chapter order up to 9999 chapters.
    std::snprintf(name, sizeof name, "chapter-%04zu.xhtml", chapter + 1);
    return name;
}

std::string XmlText(std::u16string_view text) {
    std::u16string out;
    // Only a first guess: escapes make the output longer, dropped units make it shorter.
    out.reserve(text.size());
    AppendXml(out, text);
    return U16ToUtf8(out);
}

std::string XmlText(const Text& text) {
    // The bytes are read as GBK and converted before escaping.
    return XmlText(GbkToU16(text));
}

std::string EpubContainer() {
    std::string xml(kXmlDeclaration);
    xml +=
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "<rootfiles>\n<rootfile full-path=\"";
    // The path must match where the package file is written in the archive.
    xml += kEpubFolder;
    xml += kEpubPackageName;
    xml += "\" media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";
    return xml;
}

std::string EpubPackage(const Book& book, const EpubStamp& stamp) {
    std::string opf(kXmlDeclaration);
    opf +=
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"book-id\" xml:lang=\"zh-CN\">\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    // The id matches unique-identifier above; the NCX's dtb:uid uses the same stamp.identifier.
    opf += "<dc:identifier id=\"book-id\">" + stamp.identifier + "</dc:identifier>\n";
    opf += "<dc:title>" + BookTitle(book) + "</dc:title>\n";
    // An empty author or source gets no element, unlike the title, which falls back to "未命名".
    if (const std::string author = XmlText(book.author); !author.empty()) {
        opf += "<dc:creator>" + author + "</dc:creator>\n";
    }
    opf += "<dc:language>" + std::string(kLanguage) + "</dc:language>\n";
    if (const std::string source = XmlText(book.indexAddress); !source.empty()) {
        opf += "<dc:source>" + source + "</dc:source>\n";
    }
    opf += "<meta property=\"dcterms:modified\">" + stamp.modified + "</meta>\n";
    opf += "</metadata>\n<manifest>\n";
    opf += "<item id=\"nav\" href=\"" + std::string(kEpubNavigationName) +
           "\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
    opf += "<item id=\"ncx\" href=\"" + std::string(kEpubNcxName) +
           "\" media-type=\"application/x-dtbncx+xml\"/>\n";
    opf += "<item id=\"style\" href=\"" + std::string(kEpubStyleName) +
           "\" media-type=\"text/css\"/>\n";
    // The manifest lists every chapter, and the spine below lists them again in the same order,
    // which sets the reading order.
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        opf += "<item id=\"" + ChapterId(i) + "\" href=\"" + EpubChapterName(i) +
               "\" media-type=\"application/xhtml+xml\"/>\n";
    }
    opf += "</manifest>\n<spine toc=\"ncx\">\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        opf += "<itemref idref=\"" + ChapterId(i) + "\"/>\n";
    }
    opf += "</spine>\n</package>\n";
    return opf;
}

std::string EpubNavigation(const Book& book) {
    // The epub namespace is declared because the nav element uses epub:type.
    std::string nav = XhtmlHead("目录", " xmlns:epub=\"http://www.idpf.org/2007/ops\"");
    nav += "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>目录</h1>\n<ol>\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        nav += "<li><a href=\"" + EpubChapterName(i) + "\">" + ChapterName(book, i) + "</a></li>\n";
    }
    nav += "</ol>\n</nav>\n</body>\n</html>\n";
    return nav;
}

std::string EpubNcx(const Book& book, const EpubStamp& stamp) {
    std::string ncx(kXmlDeclaration);
    ncx +=
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" "
        "xml:lang=\"zh-CN\">\n<head>\n";
    ncx += "<meta name=\"dtb:uid\" content=\"" + stamp.identifier + "\"/>\n";
    ncx +=
        "<meta name=\"dtb:depth\" content=\"1\"/>\n"
        "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
        "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n";
    ncx += "<docTitle><text>" + BookTitle(book) + "</text></docTitle>\n";
    if (const std::string author = XmlText(book.author); !author.empty()) {
        ncx += "<docAuthor><text>" + author + "</text></docAuthor>\n";
    }
    ncx += "<navMap>\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const std::string order = std::to_string(i + 1);
        // playOrder counts from 1, in the same order as the spine.
        ncx += "<navPoint id=\"nav-" + order + "\" playOrder=\"" + order + "\"><navLabel><text>" +
               ChapterName(book, i) + "</text></navLabel><content src=\"" + EpubChapterName(i) +
               "\"/></navPoint>\n";
    }
    ncx += "</navMap>\n</ncx>\n";
    return ncx;
}

std::string EpubStyleSheet() {
    return "body { margin: 0 5%; line-height: 1.6; }\n"
           "h1 { font-size: 1.4em; font-weight: bold; text-align: center; margin: 1.5em 0 1em; }\n"
           "p { text-indent: 2em; margin: 0 0 0.4em; }\n"
           "nav ol { list-style-type: none; padding-left: 0; }\n"
           "nav li { margin: 0.3em 0; }\n";
}

std::string EpubChapter(const Text& name, const Text& content, size_t chapter) {
    const std::string shownName = ShownName(name, "第" + std::to_string(chapter + 1) + "章");
    std::string xhtml = XhtmlHead(shownName);
    xhtml += "<body>\n<h1>" + shownName + "</h1>\n";
    // The paragraphs go to UTF-8 in one conversion.
    const std::u16string text = GbkToU16(content);
    std::u16string body;
    // Room for about one eighth more, for the added tags and escapes.
    body.reserve(text.size() + text.size() / 8);
    size_t start = 0;
    // "<=" also handles the text after the last line break, and an empty content: "a\r\nb" gives
    // "a" then "b", and "" gives one empty line, which is dropped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        size_t first = start;
        // Leading indent is removed because the stylesheet's text-indent supplies it.
        while (first < end && IsIndent(text[first])) {
            ++first;
        }
        const size_t paragraphStart = body.size();
        AppendAscii(body, "<p>");
        const size_t textStart = body.size();
        AppendXml(body, std::u16string_view(text).substr(first, end - first));
        // Checked after escaping, so a line that held only tabs or dropped control characters also
        // yields nothing.
        if (body.find_first_not_of(u' ', textStart) == std::u16string::npos) {
            body.resize(paragraphStart);  // a line of nothing makes no paragraph
        } else {
            AppendAscii(body, "</p>\n");
        }
        // "\r\n" is one line break.
        start =
            end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    xhtml += U16ToUtf8(body);
    xhtml += "</body>\n</html>\n";
    return xhtml;
}

}  // namespace moying
