// The documents of a book packed as EPUB 3: the container record, the package document, the
// navigation document with the NCX that older readers use, one XHTML document per chapter and
// the style sheet. Names and texts come in as the program's Text; every document is UTF-8, its
// text escaped for XML and without control characters.
#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

#include "reader/book.h"
#include "text/text.h"

namespace moying {

inline constexpr std::string_view kEpubMimeType = "application/epub+zip";
inline constexpr std::string_view kEpubContainerPath = "META-INF/container.xml";
// The folder of the book's own documents inside the file, and the documents' names in it.
inline constexpr std::string_view kEpubFolder = "OEBPS/";
inline constexpr std::string_view kEpubPackageName = "content.opf";
inline constexpr std::string_view kEpubNavigationName = "nav.xhtml";
inline constexpr std::string_view kEpubNcxName = "toc.ncx";
inline constexpr std::string_view kEpubStyleName = "style.css";

// What makes one packing of a book a version of that book: the identifier, the same for every
// packing of the book, and when this one was made.
struct EpubStamp {
    std::string identifier;  // "urn:uuid:" and a name-based UUID of the index address
    std::string modified;    // UTC, "CCYY-MM-DDThh:mm:ssZ"
};
EpubStamp MakeEpubStamp(const Text& indexAddress, const QDateTime& now);

// The document name of chapter (0-based) inside the book's folder: "chapter-0001.xhtml".
std::string EpubChapterName(size_t chapter);

// The text as XML character data (UTF-8): "&", "<", ">" and the double quote escaped, control
// characters dropped (a tab becomes a space) and so are the code points XML cannot hold.
std::string XmlText(std::u16string_view text);
std::string XmlText(const Text& text);

std::string EpubContainer();
std::string EpubPackage(const Book& book, const EpubStamp& stamp);
std::string EpubNavigation(const Book& book);
std::string EpubNcx(const Book& book, const EpubStamp& stamp);
std::string EpubStyleSheet();

// Chapter (0-based) of a packed book: its name as the heading, then each line of content that
// holds anything as a paragraph, without the indent that leads it (the style sheet indents).
std::string EpubChapter(const Text& name, const Text& content, size_t chapter);

}  // namespace moying
