#include "reader/cache_book.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "library/store_worker.h"
#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/run_later.h"
#include "runtime/worker.h"
#include "text/code_page.h"
#include "web/download_engine.h"

namespace moying {
namespace {

constexpr auto kShowEvery = std::chrono::milliseconds(100);
constexpr size_t kChaptersPerWrite = 32;

// The chapters of the book the cache lacks, in chapter order; nothing when the library cannot
// say which it holds.
std::optional<std::vector<BookChapter>> MissingChapters(const CacheJob& job) {
    const auto links = job.library->Ask([&](LibraryStore& store) {
        const std::optional<std::int64_t> book = store.BookId(job.book->indexAddress);
        return book ? store.CachedLinks(*book) : std::optional(std::vector<std::string>());
    });
    if (!links || !*links) {
        return std::nullopt;
    }
    const std::set<std::string> cached((*links)->begin(), (*links)->end());
    std::vector<BookChapter> missing;
    for (const BookChapter& chapter : job.book->chapters) {
        if (cached.count(chapter.link) == 0) {
            missing.push_back(chapter);
        }
    }
    return missing;
}

QString CachedText(int cached, int failed) {
    QString text = Caption("缓存完成：") + QString::number(cached) + Caption(" 章");
    if (failed > 0) {
        text += Caption("（") + QString::number(failed) + Caption(" 章未能下载）");
    }
    return text;
}

// What the waiters of the download and the worker that waits for them share.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    int failed = 0;
    Text lastName;
    std::vector<ChapterText> unkept;
};

// The engine of a download that may be over by the time the person answers a question about it.
class EngineControl {
public:
    void Attach(DownloadEngine* engine) {
        std::lock_guard lock(mutex_);
        engine_ = engine;
    }
    void Answer(bool goOn) {
        std::lock_guard lock(mutex_);
        if (engine_ != nullptr) {
            goOn ? engine_->Resume() : engine_->Stop();
        }
    }

private:
    std::mutex mutex_;
    DownloadEngine* engine_ = nullptr;
};

}  // namespace

void CacheWholeBook(ReaderWindow& reader) {
    CacheWholeBook(reader, DownloadPolicy{});
}

void CacheWholeBook(ReaderWindow& reader, const DownloadPolicy& policy) {
    if (reader.IsPacking() || reader.IsCaching()) {
        return;
    }
    CacheJob job{GuiRef<ReaderWindow>(reader), reader.BookOnScreen(), reader.Library(), policy};
    if (job.book->chapters.empty()) {
        reader.ShowStatus(Caption("没有可缓存的章节"));
        return;
    }
    if (job.library == nullptr || !job.library->HasLibrary()) {
        reader.ShowStatus(Caption("本次运行没有书库，无法缓存"));
        return;
    }
    reader.BeginCaching(static_cast<int>(job.book->chapters.size()));
    WorkerFailureReport report = [window = job.reader](const std::string& error) {
        window.Run([&](ReaderWindow& r) { r.EndCaching(WorkerFailureText("缓存失败", error)); });
    };
    StartWorker(
        "caching a book", [job = std::move(job)] { RunCacheBook(job); }, std::move(report));
}

void RunCacheBook(const CacheJob& job) {
    const std::optional<std::vector<BookChapter>> missing = MissingChapters(job);
    if (!missing) {
        job.reader.Run(
            [&](ReaderWindow& reader) { reader.EndCaching(Caption("无法读取书库，未能缓存")); });
        return;
    }
    const int total = static_cast<int>(job.book->chapters.size());
    const int alreadyCached = total - static_cast<int>(missing->size());
    const LibraryWriteFailed failed = LibraryWriteReport(job.reader);
    Progress progress;
    {
        // A host that keeps failing pauses the download; the person decides whether it goes on.
        // The answer may come after the download is over: it then reaches no engine.
        auto control = std::make_shared<EngineControl>();
        auto onPaused = [&job, control](const std::string&, const FetchFailure& last) {
            RunLater<ReaderWindow>(job.reader, [control, last](ReaderWindow& reader) {
                const Text why = FetchFailureMessage(reader.SiteName(), last);
                AskQuestion(why + Utf8ToGbk("。下载已暂停，继续吗？"), &reader,
                            [control](bool goOn) { control->Answer(goOn); });
            });
        };
        DownloadEngine engine(job.policy, onPaused);
        control->Attach(&engine);
        const auto detach = [&control] { control->Attach(nullptr); };
        for (const BookChapter& chapter : *missing) {
            engine.Want(chapter.address, DownloadPriority::kQueued,
                        [&progress, chapter](const DownloadAnswer& answer) {
                            const Text content = answer.failure.Failed() || answer.stopped
                                                     ? Text()
                                                     : ChapterTextOf(answer.page);
                            std::lock_guard lock(progress.mutex);
                            ++progress.done;
                            progress.lastName = chapter.name;
                            if (content.empty()) {
                                ++progress.failed;
                            } else {
                                progress.unkept.push_back({chapter.link, content});
                            }
                            progress.changed.notify_all();
                        });
        }
        const int wanted = static_cast<int>(missing->size());
        std::unique_lock lock(progress.mutex);
        while (progress.done < wanted) {
            progress.changed.wait_for(lock, kShowEvery);
            std::vector<ChapterText> kept;
            if (progress.unkept.size() >= kChaptersPerWrite || progress.done == wanted) {
                kept.swap(progress.unkept);
            }
            const int done = progress.done;
            const QString status = Caption("正在缓存 ") + ToQString(progress.lastName);
            lock.unlock();
            RememberChapters(job.library, job.book->indexAddress, std::move(kept), failed);
            const bool reached = job.reader.Run([&](ReaderWindow& reader) {
                reader.ShowCachingProgress(status, alreadyCached + done);
            });
            lock.lock();
            if (!reached) {
                // The reader is gone or the program ends: what came is kept, the rest stops.
                lock.unlock();
                engine.Stop();
                lock.lock();
            }
        }
        lock.unlock();
        detach();
    }
    RememberChapters(job.library, job.book->indexAddress, std::move(progress.unkept), failed);
    const QString status =
        CachedText(static_cast<int>(missing->size()) - progress.failed, progress.failed);
    job.reader.Run([&](ReaderWindow& reader) { reader.EndCaching(status); });
}

}  // namespace moying
