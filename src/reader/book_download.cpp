#include "reader/book_download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "library/store_worker.h"
#include "reader/chapter_prefetch.h"
#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/message_box.h"
#include "runtime/run_later.h"
#include "text/code_page.h"
#include "web/download_engine.h"

namespace moying {
namespace {

constexpr auto kShowEvery = std::chrono::milliseconds(100);

// What the waiters of the download and the worker that waits for them share.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool stopped = false;
    Text lastName;
    std::vector<int> missing;
    std::vector<ChapterText> unkept;
};

}  // namespace

// The engine of a download, for the answer to a pause, which may come after the download is
// over: it then reaches no engine.
class PauseAnswer {
public:
    void Attach(const std::shared_ptr<DownloadEngine>& engine) { engine_ = engine; }
    void Answer(bool goOn) const {
        if (const std::shared_ptr<DownloadEngine> engine = engine_.lock()) {
            goOn ? engine->Resume() : engine->Stop();
        }
    }

private:
    std::weak_ptr<DownloadEngine> engine_;
};

BookDownload StartBookDownload(ReaderWindow& reader, const DownloadPolicy& policy) {
    BookDownload job{
        GuiRef<ReaderWindow>(reader),    reader.BookOnScreen(), reader.Library(), nullptr,
        std::make_shared<PauseAnswer>(), reader.FetchesAhead()};
    if (job.library != nullptr && !job.library->HasLibrary()) {
        job.library = nullptr;
    }
    auto onPaused = [reader = job.reader, pause = job.pause](const std::string&,
                                                             const FetchFailure& last) {
        RunLater<ReaderWindow>(reader, [pause, last](ReaderWindow& window) {
            const Text why = FetchFailureMessage(window.SiteName(), last);
            AskQuestion(why + Utf8ToGbk("。下载已暂停，继续吗？"), &window,
                        [pause](bool goOn) { pause->Answer(goOn); }, {},
                        {Utf8ToGbk("继续"), Utf8ToGbk("停止")});
        });
    };
    job.engine = std::make_shared<DownloadEngine>(policy, onPaused);
    job.pause->Attach(job.engine);
    reader.LendDownloadEngine(job.engine);
    return job;
}

std::optional<std::vector<int>> UncachedChapters(const BookDownload& job) {
    // What the reader fetched ahead before the job began is in the cache by then, or failed.
    job.ahead->WaitUntilNone();
    const Book& book = *job.book;
    StoreWorker* library = job.library;
    std::set<std::string> cached;
    if (library != nullptr) {
        const auto links = library->Ask([&](LibraryStore& store) {
            const std::optional<std::int64_t> id = store.BookId(book.indexAddress);
            return id ? store.CachedLinks(*id) : std::optional(std::vector<std::string>());
        });
        if (!links || !*links) {
            return std::nullopt;
        }
        cached.insert((*links)->begin(), (*links)->end());
    }
    std::vector<int> missing;
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        if (cached.count(book.chapters[i].link) == 0) {
            missing.push_back(static_cast<int>(i));
        }
    }
    return missing;
}

DownloadedChapters DownloadChapters(const BookDownload& job, const std::vector<int>& chapters,
                                    const DownloadProgress& progress,
                                    const ChapterArrived& arrived) {
    const LibraryWriteFailed failed = LibraryWriteReport(job.reader);
    const auto keep = [&](std::vector<ChapterText> texts) {
        if (job.library != nullptr && !texts.empty()) {
            RememberChapters(job.library, job.book->indexAddress, std::move(texts), failed);
        }
    };
    Progress state;
    DownloadEngine* engine = job.engine.get();
    const int wanted = static_cast<int>(chapters.size());
    for (const int chapter : chapters) {
        const BookChapter& asked = job.book->chapters[static_cast<size_t>(chapter)];
        engine->Want(asked.address, DownloadPriority::kQueued,
                     [&state, &arrived, &asked, wanted, chapter](const DownloadAnswer& answer) {
                         const Text text = answer.failure.Failed() || answer.stopped
                                               ? Text()
                                               : ChapterTextOf(answer.page);
                         if (!text.empty() && arrived) {
                             arrived(chapter, text);
                         }
                         std::lock_guard lock(state.mutex);
                         ++state.done;
                         state.lastName = asked.name;
                         state.stopped = state.stopped || answer.stopped;
                         if (text.empty()) {
                             state.missing.push_back(chapter);
                         } else {
                             state.unkept.push_back({asked.link, text});
                         }
                         if (state.done == wanted) {
                             state.changed.notify_all();
                         }
                     });
    }
    std::unique_lock lock(state.mutex);
    while (state.done < wanted) {
        // Woken by the last answer or by the clock, never by each chapter.
        state.changed.wait_for(lock, kShowEvery, [&] { return state.done == wanted; });
        // What came is written a few times a second, in one write: a program killed meanwhile
        // loses hardly more than the chapters in flight, and no commit per chapter slows the
        // download.
        std::vector<ChapterText> kept;
        kept.swap(state.unkept);
        const int done = state.done;
        const Text lastName = state.lastName;
        lock.unlock();
        keep(std::move(kept));
        if (!progress(lastName, done)) {
            // The reader is gone or the program ends: what came is kept, the rest stops.
            engine->Stop();
        }
        lock.lock();
    }
    lock.unlock();
    keep(std::move(state.unkept));
    std::sort(state.missing.begin(), state.missing.end());
    return {std::move(state.missing), state.stopped};
}

}  // namespace moying
