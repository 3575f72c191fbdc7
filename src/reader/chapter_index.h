// The chapter index of the book opened last: its page cut into the chapter list.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "library/library_store.h"
#include "reader/book.h"
#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class ReaderWindow;
class StoreWorker;

struct IndexRequest {
    GuiRef<ReaderWindow> reader;
    Text address;    // the index page, taken from BookIndexUrl when the load starts
    int number = 0;  // from ReaderWindow::IndexLoads
    std::shared_ptr<const Book> opening;  // the book on screen when the load started
    StoreWorker* library = nullptr;
};

// One chapter link of an index page, as written there.
struct ChapterLink {
    Text address;
    Text name;
};

// GUI thread: numbers a new index load for the book at BookIndexUrl and starts
// LoadChapterIndex for it on a worker.
void StartLoadChapterIndex(ReaderWindow& reader);

// Worker: a book on the shelf shows at once with the chapter list the library kept, at the place
// it was left; then the index page is fetched and fills the chapter list (a shelf book's list is
// replaced, the chapter read staying current), and the library keeps the new list, counting the
// chapters it did not hold before ("新增 N 章"). With the site down, a shelf book stays open from
// the library and the status bar says why its site's list did not come.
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
// shelved: the chapters already listed from the library (empty: none were).
int FillChapterList(const Text& indexText, const IndexRequest& request,
                    const std::vector<StoredChapter>& shelved = {});

// "新增 N 章"
QString NewChaptersText(int count);

}  // namespace moying
