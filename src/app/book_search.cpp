#include "app/book_search.h"

#include <algorithm>
#include <cstdint>

#include "app/bookshelf.h"
#include "app/search_window.h"
#include "reader/chapter_index.h"
#include "reader/reader_window.h"
#include "runtime/list_slices.h"
#include "runtime/message_box.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"
#include "web/fetch_failure.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

// The groups of the result-table pattern that fill columns 1 to 8, in column order.
constexpr std::array<int, 8> kGroupOfColumn = {2, 1, 5, 4, 3, 7, 6, 8};

// The rows as the result list shows them, each led by its number from 1.
std::vector<ListRow> ResultListRows(std::vector<BookCells> books) {
    std::vector<ListRow> rows;
    rows.reserve(books.size());
    std::array<Text, 9> cells;
    for (size_t i = 0; i < books.size(); ++i) {
        cells[0] = DecimalText(static_cast<std::int64_t>(i) + 1);
        std::move(books[i].begin(), books[i].end(), cells.begin() + 1);
        rows.push_back(ToListRow(cells));
    }
    return rows;
}

}  // namespace

const Text& ResultTablePattern() {
    // The site's table rows, lines joined by CR LF and the site's own indents.
    static const Text pattern =
        "<td class=\"odd\"><a href=\"(.*?)\">(.*?)</a></td>\r\n"
        "    <td class=\"even\"><a href=\"(.*?)\" target=\"_blank\">(.*?)</a></td>\r\n"
        "    <td class=\"odd\">(.*?)</td>\r\n"
        "\t<td class=\"even\">(.*?)</td>\r\n"
        "    <td class=\"odd\" align=\"center\">(.*?)</td>\r\n"
        "    <td class=\"even\" align=\"center\">(.*?)</td>";
    return pattern;
}

const Text& NoHitMessage() {
    static const Text message = Utf8ToGbk("未找到内容，请重试或更换关键词");
    return message;
}

void StartSearchBooks(SearchWindow& window) {
    StartSearchBooks(window, &SearchBooks);
}

void StartSearchBooks(SearchWindow& window, SearchRoutine routine) {
    window.CloseSuggestions();
    // Only the empty text counts as empty: blanks go out as typed, as every keyword does.
    Text keyword = window.KeywordText();
    if (keyword.empty()) {
        window.FocusKeyword();
        return;
    }
    window.ShowSearchBusy(keyword);
    SearchRequest request{GuiRef<SearchWindow>(window), window.ChosenSiteBase(),
                          window.ChosenSiteName(), std::move(keyword),
                          window.SearchRequests().Start()};
    WorkerFailureReport report = [request](const std::string& error) {
        const Text message = Utf8ToGbk("搜索出错：") + Utf8ToGbk(error);
        request.window.Run([&](SearchWindow& w) {
            if (w.SearchRequests().IsLatest(request.number)) {
                w.EndSearchBusy(message);
            }
        });
    };
    StartWorker(
        "searching books", [request, routine = std::move(routine)] { routine(request); },
        std::move(report));
}

void SearchBooks(const SearchRequest& request) {
    // The keyword goes into the address as GBK text, unencoded and untrimmed.
    FetchFailure failure;
    const Text page = FetchPage(
        request.siteBase + "/modules/article/search.php?searchkey=" + request.keyword, failure);
    // A page that never came is no page without hits.
    if (failure.Failed()) {
        ReportSearchFailure(failure, request);
        return;
    }
    FillResultList(page, request);
}

void ReportSearchFailure(const FetchFailure& failure, const SearchRequest& request) {
    const Text message = FetchFailureMessage(request.siteName, failure);
    MessageBoxHandle box;
    request.window.Run([&](SearchWindow& w) {
        // Deciding and showing in one step keeps the message with the search it belongs to.
        if (w.SearchRequests().IsLatest(request.number)) {
            w.EndSearchBusy(message);
            box = OpenMessageBox(message, MessageIcon::kError);
        }
    });
    box.WaitUntilClosed();
}

std::vector<BookCells> ResultRows(const Text& page) {
    RegexObject regex;
    std::vector<BookCells> rows;
    if (!regex.Search(ResultTablePattern(), page, /*caseSensitive=*/false, /*multiline=*/false,
                      /*global=*/true, /*expandQuoteMarker=*/true)) {
        return rows;
    }
    const int count = regex.MatchCount();
    for (int i = 1; i <= count; ++i) {
        BookCells& cells = rows.emplace_back();
        for (size_t column = 0; column < cells.size(); ++column) {
            cells[column] = regex.SubMatchText(i, kGroupOfColumn[column]);
        }
    }
    return rows;
}

int FillResultList(const Text& page, const SearchRequest& request) {
    // The rows are made here, so that the GUI thread only takes them over, slice by slice.
    std::vector<ListRow> rows = ResultListRows(ResultRows(page));
    const int count = static_cast<int>(rows.size());
    MessageBoxHandle noHit;
    const bool listed = RunInSlices<SearchWindow>(
        request.window, std::move(rows), [&](SearchWindow& w, ListSlice& slice) {
            if (!w.SearchRequests().IsLatest(request.number)) {
                return false;
            }
            if (slice.first) {
                w.ClearResults(request.siteName);
            }
            // Deciding and showing in one step keeps the message with the search it belongs to.
            if (count == 0) {
                w.EndSearchBusy();
                noHit = OpenMessageBox(NoHitMessage(), MessageIcon::kError);
                return true;
            }
            w.AppendResults(std::move(slice.rows));
            if (slice.last) {
                w.EndSearchBusy();
            }
            return true;
        });
    noHit.WaitUntilClosed();
    return listed ? count : 0;
}

void OpenSelectedBook(SearchWindow& window) {
    const int row = window.SelectedResultRow();
    if (row < 0) {
        return;
    }
    if (window.IsShowingShelf()) {
        const ShelfBook* book = window.ShelfBookAt(row);
        if (book == nullptr) {
            return;
        }
        // Copies: opening may list the shelf anew.
        const ShelfBook opened = *book;
        OpenBook(window, opened.indexAddress, opened.title, opened.site);
    } else {
        const Text address = window.ResultCell(row, 2);
        const Text title = window.ResultCell(row, 1);
        // Posted before the reader starts, so that everything it asks of the library finds the
        // book there.
        PutOnShelf(window, address, title, window.ResultCell(row, 3));
        OpenBook(window, address, title);
    }
    window.setVisible(false);
}

void OpenBook(SearchWindow& window, const Text& address, const Text& title) {
    // The site the listed books came from, even if another has been chosen since.
    OpenBook(window, address, title, window.ResultsSiteName());
}

void OpenBook(SearchWindow& window, const Text& address, const Text& title, const Text& siteName) {
    ReaderWindow* reader = window.Reader();
    if (reader == nullptr) {
        return;
    }
    reader->ShowBook(title, siteName);
    BookIndexUrl.Set(address);
    StartLoadChapterIndex(*reader);
}

}  // namespace moying
