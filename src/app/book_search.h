// The book search: the source site's result table cut into the result list, and the opening
// of a listed book in the reader window.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class SearchWindow;

struct FetchFailure;

// One search, as the Search button started it.
struct SearchRequest {
    GuiRef<SearchWindow> window;
    Text siteBase;   // the source site chosen in the site list
    Text siteName;   // its name there, to name it when it fails
    Text keyword;    // the keyword box text, never empty
    int number = 0;  // from SearchWindow::SearchRequests
};

// What runs on the search's worker: SearchBooks, or a stand-in in tests.
using SearchRoutine = std::function<void(const SearchRequest&)>;

// Columns 1 to 8 of one result row: title, index address, author, latest chapter, its
// address, update time, word count, status.
using BookCells = std::array<Text, 8>;

// GUI thread: the Search button was clicked (or Enter pressed). Hides the suggestion list. With
// an empty keyword box nothing goes out and the box keeps the focus; otherwise numbers a new
// search, shows the window busy and starts SearchBooks for it on a worker. A worker that throws
// ends the busy state and says so in the status bar.
void StartSearchBooks(SearchWindow& window);
void StartSearchBooks(SearchWindow& window, SearchRoutine routine);

// Worker: searches the chosen source site for the keyword and fills the result list, or, when
// no page came, says why (ReportSearchFailure).
void SearchBooks(const SearchRequest& request);

// Worker: the search fetch failed. Unless a newer search has started, ends the busy state and
// tells why in the status bar and in an error box, and waits while that box is open; the result
// list keeps what it showed.
void ReportSearchFailure(const FetchFailure& failure, const SearchRequest& request);

// Replaces the rows of the result list with the rows of page's result table, numbered from 1, or
// empties it and shows the no-hit message when there are none; waits while that message is
// open. The list starts again at its top. A long list goes over in slices, and a search
// overtaken by a newer one stops at the next slice. The busy state ends with the last slice or
// the message. Answers the number of rows listed, 0 when overtaken.
int FillResultList(const Text& page, const SearchRequest& request);

// The rows that the result-table pattern finds in page, in match order.
std::vector<BookCells> ResultRows(const Text& page);

// The pattern of one row of the source site's result table.
const Text& ResultTablePattern();

// "未找到内容，请重试或更换关键词"
const Text& NoHitMessage();

// GUI thread: the result list was double-clicked, or Enter was pressed on it. Opens the
// selected row's book, if any, and hides the search window. A book found by a search goes on
// the shelf first; a shelf row opens its book under the site it was shelved from.
void OpenSelectedBook(SearchWindow& window);

// GUI thread: shows the reader window titled with the book's title, naming the site that the
// listed books came from (or siteName), and starts loading the book's chapter index from
// address.
void OpenBook(SearchWindow& window, const Text& address, const Text& title);
void OpenBook(SearchWindow& window, const Text& address, const Text& title, const Text& siteName);

}  // namespace moying
