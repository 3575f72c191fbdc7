// The book search: the source site's result table cut into the result list, and the opening
// of a listed book in the reader window.
#pragma once

#include <array>
#include <vector>

#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class SearchWindow;

struct SearchRequest {
    GuiRef<SearchWindow> window;
    Text siteBase;   // source site 1
    int number = 0;  // from SearchWindow::SearchRequests
};

// Columns 1 to 8 of one result row: title, index address, author, latest chapter, its
// address, update time, word count, status.
using BookCells = std::array<Text, 8>;

// GUI thread: the Search button was clicked. Hides the suggestion list, numbers a new search
// and starts SearchBooks for it on a worker.
void StartSearchBooks(SearchWindow& window);

// Worker: searches source site 1 for the keyword box text and fills the result list.
void SearchBooks(const SearchRequest& request);

// Replaces the rows of the result list with the rows of page's result table, numbered from 1, or
// empties it and shows the no-hit message when there are none; waits while that message is
// open. The list starts again at its top. A long list goes over in slices, and a search
// overtaken by a newer one stops at the next slice. Answers the number of rows listed, 0 when
// overtaken.
int FillResultList(const Text& page, const SearchRequest& request);

// The rows that the result-table pattern finds in page, in match order.
std::vector<BookCells> ResultRows(const Text& page);

// The pattern of one row of the source site's result table.
const Text& ResultTablePattern();

// "未找到内容，请重试或更换关键词"
const Text& NoHitMessage();

// GUI thread: the result list was double-clicked, or Enter was pressed on it. Opens the
// selected row's book, if any, and hides the search window.
void OpenSelectedBook(SearchWindow& window);

// GUI thread: shows the reader window titled with the book's title and starts loading the
// book's chapter index from address.
void OpenBook(SearchWindow& window, const Text& address, const Text& title);

}  // namespace moying
