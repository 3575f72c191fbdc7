/*
 * Ends the reader's loads when a page could not be had or a worker threw, and passes on the
 * library's write failures. FetchForLoad asks the download engine for the page when there is one
 * and falls back to FetchPage when the engine stopped before answering. Either failure goes to
 * ReportFetchFailure, which runs on the window. There it checks that the load is still the latest
 * of its kind, ends it with the message and opens an error box, which the worker then waits on.
 * The other functions build the callbacks that workers and the library call later.
 */
#include "reader/load_outcome.h"

#include <QUrl>
#include <cstdio>

#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/run_later.h"
#include "web/download_engine.h"
#include "web/fetch_failure.h"
#include "web/web_fetch.h"

namespace moying {

Text SiteNameFor(const ReaderWindow& reader, const Text& address) {
    if (!reader.SiteName().empty()) {
        return reader.SiteName();
    }
    // The host part of the address parsed as a URL; empty when the address has none.
    return ToText(QUrl(ToQString(address)).host());
}

void ReportFetchFailure(const GuiRef<ReaderWindow>& reader, ReaderLoad load, int number,
                        const Text& address, const FetchFailure& failure) {
    // Filled inside Run only for a load still the latest, and waited on only after Run has
    // returned.
    MessageBoxHandle box;
    reader.Run([&](ReaderWindow& window) {
        // Deciding and showing in one step keeps the message with its load.
        if (!window.Loads(load).IsLatest(number)) {
            return;
        }
        const Text message = FetchFailureMessage(SiteNameFor(window, address), failure);
        if (load == ReaderLoad::kChapter) {
            // The text shown stays, so the chapter current is the one it belongs to: the next
            // "下一章" goes on from there, not from the chapter that could not be had.
            window.ReturnToShownChapter();
        }
        window.EndLoad(load, ToQString(message));
        box = OpenMessageBox(message, MessageIcon::kError);
    });
    box.WaitUntilClosed();
}

std::optional<Text> FetchForLoad(const GuiRef<ReaderWindow>& reader, ReaderLoad load, int number,
                                 const Text& address, const std::shared_ptr<DownloadEngine>& engine,
                                 DownloadPriority priority) {
    FetchFailure failure;
    Text page;
    bool fetched = false;
    // A stopped engine leaves fetched false, so the page is fetched directly instead.
    if (engine) {
        DownloadAnswer answer = WantAndWait(*engine, address, priority);
        if (!answer.stopped) {
            page = std::move(answer.page);
            failure = answer.failure;
            fetched = true;
        }
    }
    if (!fetched) {
        page = FetchPage(address, failure);
    }
    if (failure.Failed()) {
        ReportFetchFailure(reader, load, number, address, failure);
        return std::nullopt;
    }
    return page;
}

WorkerFailureReport LoadFailureReport(const GuiRef<ReaderWindow>& reader, ReaderLoad load,
                                      int number) {
    // Reader, load and number are captured by value, since the report is called after this
    // function has returned.
    return [reader, load, number](const std::string& error) {
        reader.Run([&](ReaderWindow& window) {
            if (window.Loads(load).IsLatest(number)) {
                window.EndLoad(
                    load, WorkerFailureText(
                              load == ReaderLoad::kIndex ? "打开书失败" : "加载章节失败", error));
            }
        });
    };
}

std::function<void(const std::string& reason)> LibraryWriteReport(GuiRef<ReaderWindow> reader) {
    // The reason goes to stderr as well, and the status is posted with RunLater, so the library's
    // thread goes on at once.
    return [reader = std::move(reader)](const std::string& reason) {
        std::fprintf(stderr, "moying: a library write failed: %s\n", reason.c_str());
        const QString status = Caption("书库写入失败：") + QString::fromUtf8(reason);
        RunLater<ReaderWindow>(reader,
                               [status](ReaderWindow& window) { window.ShowStatus(status); });
    };
}

QString WorkerFailureText(std::string_view whatUtf8, const std::string& error) {
    return Caption(whatUtf8) + Caption("：") + QString::fromLocal8Bit(error);
}

}  // namespace moying
