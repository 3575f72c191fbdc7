// The chapter index of the book opened last: its page cut into the chapter list.
#pragma once

#include <memory>
#include <vector>

#include "reader/book.h"
#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class ReaderWindow;

struct IndexRequest {
    GuiRef<ReaderWindow> reader;
    Text address;    // the index page, taken from BookIndexUrl when the load starts
    int number = 0;  // from ReaderWindow::IndexLoads
    std::shared_ptr<const Book> opening;  // the book on screen when the load started
};

// One chapter link of an index page, as written there.
struct ChapterLink {
    Text address;
    Text name;
};

// GUI thread: numbers a new index load for the book at BookIndexUrl and starts
// LoadChapterIndex for it on a worker.
void StartLoadChapterIndex(ReaderWindow& reader);

// Worker: fetches the index page and fills the chapter list from it.
void LoadChapterIndex(const IndexRequest& request);

// The part of an index page that lists the book's chapters: after the first "正文" up to the
// next "</html>"; empty when either is missing.
Text CutChapterIndex(const Text& page);

// The chapter links of the cut index text, in page order.
std::vector<ChapterLink> ChapterLinks(const Text& indexText);

// The pattern of one chapter link, "#引号" standing for a double quote.
const Text& ChapterLinkPattern();

// "未找到内容，请重试或更换关键词"
const Text& NoChaptersMessage();

// The book being opened with the chapters of indexText, their links resolved against the
// index page's address.
Book BookWithChapters(const Text& indexText, const IndexRequest& request);

// Hands the book with the chapters of indexText to the reader, which lists them and opens one;
// with no chapters, the book stays without any and the no-chapters message shows, the worker
// waiting while it is open. An index load overtaken by a newer one changes nothing. Answers
// the number of chapters listed.
int FillChapterList(const Text& indexText, const IndexRequest& request);

}  // namespace moying
