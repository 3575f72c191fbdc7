#include "app/book_search.h"

#include <QListWidget>

#include "app/globals.h"
#include "app/search_window.h"
#include "reader/chapter_index.h"
#include "reader/reader_window.h"
#include "runtime/edit_box.h"
#include "runtime/list_view.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

// The groups of the result-table pattern that fill columns 1 to 8, in column order.
constexpr std::array<int, 8> kGroupOfColumn = {2, 1, 5, 4, 3, 7, 6, 8};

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
    window.SuggestionList()->hide();
    SearchRequest request{GuiRef<SearchWindow>(window), window.Sites().sourceSite1,
                          window.SearchRequests().Start()};
    StartWorker([request = std::move(request)] { SearchBooks(request); });
}

void SearchBooks(const SearchRequest& request) {
    Text keyword;
    if (!request.window.Run([&](SearchWindow& w) { keyword = ToText(w.KeywordBox()->text()); })) {
        return;
    }
    // The keyword goes into the address as GBK text, unencoded and untrimmed.
    const Text page =
        WebFetch(request.siteBase + "/modules/article/search.php?searchkey=" + keyword);
    FillResultList(page, request);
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
    const std::vector<BookCells> rows = ResultRows(page);
    bool applied = false;
    MessageBoxHandle noHit;
    // Deciding and showing in one step keeps the message with the search it belongs to.
    request.window.Run([&](SearchWindow& w) {
        if (!w.SearchRequests().IsLatest(request.number)) {
            return;
        }
        applied = true;
        ListView* list = w.ResultList();
        list->DeleteAllRows();
        if (rows.empty()) {
            noHit = OpenMessageBox(NoHitMessage(), MessageIcon::kError);
            return;
        }
        for (const BookCells& cells : rows) {
            const int row = list->AppendRow();
            list->SetCellText(row, 0, DecimalText(row + 1));
            for (size_t i = 0; i < cells.size(); ++i) {
                list->SetCellText(row, static_cast<int>(i) + 1, cells[i]);
            }
        }
    });
    noHit.WaitUntilClosed();
    return applied ? static_cast<int>(rows.size()) : 0;
}

void OpenSelectedBook(SearchWindow& window) {
    const ListView* list = window.ResultList();
    const int row = list->SelectedRow();
    if (row < 0) {
        return;
    }
    OpenBook(window, list->CellText(row, 2), list->CellText(row, 1));
    window.setVisible(false);
}

void OpenBook(SearchWindow& window, const Text& address, const Text& title) {
    ReaderWindow* reader = window.Reader();
    if (reader == nullptr) {
        return;
    }
    reader->setVisible(true);
    reader->setWindowTitle(ToQString(title));
    BookIndexUrl.Set(address);
    StartWorker([ref = GuiRef<ReaderWindow>(*reader)] { LoadChapterIndex(ref); });
}

}  // namespace moying
