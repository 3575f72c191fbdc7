// The bookshelf in the search window: every book opened from the result list, listed from the
// library in that list, opened again from there and taken off. The window never waits on the
// library: writes are posted to it, and reads run on a worker that hands the shelf over.
#pragma once

#include <cstdint>
#include <vector>

#include "library/library_store.h"
#include "runtime/list_view.h"
#include "text/text.h"

namespace moying {

class SearchWindow;

// Why the shelf is listed: at start an empty shelf (or none) leaves the list as it is; asked for,
// even an empty one is listed, and a run without a library says so.
enum class ShelfShowing { kAtStart, kAsked };

// GUI thread: reads the shelf on a worker and lists it, unless a search or another listing
// asked for since has taken the list. A shelf that cannot be read is said in the status bar and
// the list keeps what it showed.
void StartShowShelf(SearchWindow& window, ShelfShowing showing);

// The shelf's cells, book by book: 书名, 作者, 读到 (the chapter last read), 最新章节,
// 已缓存 ("cached/count", or the cached number while no chapter list is stored), 上次阅读
// (local time, "yyyy-MM-dd hh:mm"; empty when never read).
std::vector<ListRow> ShelfListRows(const std::vector<ShelfRow>& rows);

// GUI thread: a book opened from the results goes on the shelf, under the site its row came from.
// The write is posted; one that fails is said in the status bar.
void PutOnShelf(SearchWindow& window, const Text& address, const Text& title, const Text& author);

// GUI thread: asks whether the book of the selected shelf row is to leave the shelf, without
// waiting for the answer. Yes takes it off with its chapter list and cached chapters and lists
// the shelf again; a removal that fails is said in the status bar.
void AskRemoveSelectedBook(SearchWindow& window);

// "确定要把《title》移出书架吗？"
Text RemoveQuestion(const Text& title);

}  // namespace moying
