#include "app/bookshelf.h"

#include <QDateTime>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/search_window.h"
#include "library/store_worker.h"
#include "runtime/gui_ref.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/run_later.h"
#include "runtime/worker.h"
#include "text/code_page.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

// One listing of the shelf. It is numbered among the searches: whichever of the two the user
// asked for last fills the result list.
struct ShelfRequest {
    GuiRef<SearchWindow> window;
    StoreWorker* library = nullptr;
    int number = 0;
    ShelfShowing showing = ShelfShowing::kAsked;
};

Text Quoted(const char* before, const Text& title, const char* after) {
    return Utf8ToGbk(before) + title + Utf8ToGbk(after);
}

// Says message in the window's status bar from the library's thread, which must never wait on
// the windows.
void SayLater(const GuiRef<SearchWindow>& window, Text message) {
    RunLater<SearchWindow>(
        window, [message = std::move(message)](SearchWindow& w) { w.ShowStatus(message); });
}

// Runs on the GUI thread: numbers a listing for window.
ShelfRequest NewShelfRequest(SearchWindow& window, ShelfShowing showing) {
    // A search still on its way is overtaken and will not end its busy state itself.
    if (window.IsSearchBusy()) {
        window.EndSearchBusy();
    }
    return {GuiRef<SearchWindow>(window), window.Library(), window.SearchRequests().Start(),
            showing};
}

// Worker: reads the shelf and lists it, unless the list has been taken since.
void ListShelf(const ShelfRequest& request) {
    std::optional<std::optional<std::vector<ShelfRow>>> answer =
        request.library->Ask([](LibraryStore& store) { return store.ShelfRows(); });
    if (!answer || !*answer) {
        request.window.Run([&](SearchWindow& w) {
            if (w.SearchRequests().IsLatest(request.number)) {
                w.ShowStatus(Utf8ToGbk("无法读取书架"));
            }
        });
        return;
    }
    std::vector<ShelfRow>& rows = **answer;
    std::vector<ListRow> cells = ShelfListRows(rows);
    std::vector<ShelfBook> books;
    books.reserve(rows.size());
    for (ShelfRow& row : rows) {
        books.push_back(std::move(row.book));
    }
    request.window.Run([&](SearchWindow& w) {
        if (!w.SearchRequests().IsLatest(request.number)) {
            return;
        }
        if (books.empty() && request.showing == ShelfShowing::kAtStart) {
            return;
        }
        w.ShowShelf(std::move(books), std::move(cells));
    });
}

// A worker of the shelf that throws says so; the list keeps what it showed.
WorkerFailureReport ShelfFailureReport(const ShelfRequest& request) {
    return [window = request.window](const std::string& error) {
        const Text message = Utf8ToGbk("书架出错：") + Utf8ToGbk(error);
        window.Run([&](SearchWindow& w) { w.ShowStatus(message); });
    };
}

// Worker: takes the book off the shelf and lists the shelf again; a failed removal changes
// nothing and lists nothing.
void RemoveBook(const ShelfRequest& request, std::int64_t book, const Text& title) {
    const std::optional<bool> removed =
        request.library->Ask([book](LibraryStore& store) { return store.RemoveBook(book); });
    if (!removed || !*removed) {
        request.window.Run(
            [&](SearchWindow& w) { w.ShowStatus(Quoted("无法把《", title, "》移出书架")); });
        return;
    }
    ListShelf(request);
}

}  // namespace

void StartShowShelf(SearchWindow& window, ShelfShowing showing) {
    StoreWorker* library = window.Library();
    if (library == nullptr || !library->HasLibrary()) {
        if (showing == ShelfShowing::kAsked) {
            window.ShowStatus(Utf8ToGbk("本次运行没有书库，书架不可用"));
        }
        return;
    }
    const ShelfRequest request = NewShelfRequest(window, showing);
    StartWorker(
        "listing the shelf", [request] { ListShelf(request); }, ShelfFailureReport(request));
}

std::vector<ListRow> ShelfListRows(const std::vector<ShelfRow>& rows) {
    std::vector<ListRow> cells;
    cells.reserve(rows.size());
    for (const ShelfRow& row : rows) {
        const ShelfBook& book = row.book;
        Text cached = DecimalText(book.cachedChapters);
        if (book.chapterCount > 0) {
            cached += "/" + DecimalText(book.chapterCount);
        }
        ListRow cellsOfBook = ToListRow(std::array<Text, 5>{
            book.title, book.author, row.lastChapterName, book.latestChapter, cached});
        cellsOfBook.append(book.lastReadAt ? QDateTime::fromSecsSinceEpoch(*book.lastReadAt)
                                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                                           : QString());
        cells.push_back(std::move(cellsOfBook));
    }
    return cells;
}

void PutOnShelf(SearchWindow& window, const Text& address, const Text& title, const Text& author) {
    StoreWorker* library = window.Library();
    if (library == nullptr) {
        return;
    }
    library->Post([site = window.ResultsSiteName(), address, title, author,
                   ref = GuiRef<SearchWindow>(window)](LibraryStore& store) {
        if (!store.AddBook(site, address, title, author)) {
            SayLater(ref, Quoted("无法把《", title, "》放上书架"));
        }
    });
}

Text RemoveQuestion(const Text& title) {
    return Quoted("确定要把《", title, "》移出书架吗？");
}

void AskRemoveSelectedBook(SearchWindow& window) {
    const ShelfBook* book = window.ShelfBookAt(window.SelectedResultRow());
    if (book == nullptr) {
        return;
    }
    AskQuestion(RemoveQuestion(book->title), &window,
                [&window, id = book->id, title = book->title](bool yes) {
                    if (!yes || window.Library() == nullptr) {
                        return;
                    }
                    const ShelfRequest request = NewShelfRequest(window, ShelfShowing::kAsked);
                    StartWorker(
                        "taking a book off the shelf",
                        [request, id, title] { RemoveBook(request, id, title); },
                        ShelfFailureReport(request));
                });
}

}  // namespace moying
