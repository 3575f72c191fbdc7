// The books of the demo novel site: their plain text, how a chapter's content is served inside
// its content division, and what the reader's packing must make of each book.
//
// All text here is UTF-8 unless a name says GBK. The catalog is built once, on first use, and
// never changes afterwards, so any thread may read it.
#pragma once

#include <string>
#include <vector>

namespace moying::demo {

// The character set a book's own pages (index and chapters) are served in. Search pages are
// always GBK.
enum class PageCharset { kGbk, kUtf8 };

struct DemoChapter {
    std::string name;
    // Each paragraph is one or more lines; the lines of a paragraph are served joined by the
    // site's "</br>" line breaks.
    std::vector<std::vector<std::string>> paragraphs;
    // The site's empty red-font marker, "<fontcolor=red><b></b></font>", stands after the
    // first paragraph (the reader's cleanup removes it).
    bool adMarker = false;
};

struct DemoBook {
    int id = 0;
    std::string key;  // ASCII pinyin of the title, lower case: what a test can type
    std::string title;
    std::string author;
    std::string category;
    std::string status;   // "连载" or "完本"
    std::string updated;  // "YY-MM-DD"
    std::string intro;
    PageCharset charset = PageCharset::kGbk;
    std::vector<DemoChapter> chapters;  // chapter n is chapters[n - 1]
    long characterCount = 0;            // characters of all chapter texts, for the word count
};

// Every book, in id order (ids from 1, without gaps).
const std::vector<DemoBook>& DemoBooks();

// The book with this id, or nullptr.
const DemoBook* FindDemoBook(int id);

// What stands between "<div id="content">" and "</div>" on the chapter's page (UTF-8): each
// paragraph as "<p>" + its lines, each led by two ideographic spaces and joined by
// "</br>" CR LF, + "</p>"; the red-font marker, when the chapter has one, after the first.
std::string ServedContent(const DemoChapter& chapter);

// The same content as the reader's five cleanup replacements leave it (UTF-8), stated
// directly: each paragraph as CR LF + its lines, each led by two ideographic spaces and
// joined by CR LF, + CR LF.
std::string CleanedContent(const DemoChapter& chapter);

// The word count the search page shows: thousands of characters, rounded up, then "K".
std::string WordCount(const DemoBook& book);

// The bytes that packing book id must write: for each chapter in order, its name, CR LF CR LF,
// its cleaned content, CR LF CR LF; GBK, with GB18030's bytes for any character GBK lacks.
// Empty for an unknown id.
std::string ExpectedPackedBook(int id);

// Chinese numerals for 1 to 9999 ("一", "十二", "一百零五", "三千二百一十"); decimal digits
// beyond that.
std::string ChineseNumber(int n);

}  // namespace moying::demo
