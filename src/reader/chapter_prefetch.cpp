#include "reader/chapter_prefetch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/store_worker.h"
#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/worker.h"
#include "web/download_engine.h"

namespace moying {
namespace {

// The longest a whole-book download waits for the chapters fetched ahead: more than a fetch
// that times out takes.
constexpr auto kLongestWaitForAhead = std::chrono::seconds(40);

}  // namespace

void ChaptersAhead::Begin(int chapters) {
    std::lock_guard lock(mutex_);
    pending_ += chapters;
}

void ChaptersAhead::End(int chapters) {
    std::lock_guard lock(mutex_);
    pending_ -= chapters;
    ended_.notify_all();
}

void ChaptersAhead::WaitUntilNone() {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, kLongestWaitForAhead, [this] { return pending_ <= 0; });
}

void PrefetchAfter(ReaderWindow& reader, int chapter) {
    StoreWorker* library = reader.Library();
    if (library == nullptr || !library->HasLibrary() || chapter < 0) {
        return;
    }
    const std::shared_ptr<const Book> book = reader.BookOnScreen();
    const int last = std::min(chapter + kChaptersAhead, reader.ChapterCount() - 1);
    if (last <= chapter) {
        return;
    }
    std::shared_ptr<DownloadEngine> engine = reader.ChapterEngine();
    LibraryWriteFailed failed = LibraryWriteReport(GuiRef<ReaderWindow>(reader));
    // Counted from now, so that a whole-book download started next waits for them.
    std::shared_ptr<ChaptersAhead> ahead = reader.FetchesAhead();
    const int count = last - chapter;
    ahead->Begin(count);
    // Which chapters the cache holds is asked on a worker: the GUI thread never waits for the
    // library.
    StartWorker(
        "fetching the next chapters",
        [book, chapter, last, count, library, engine = std::move(engine), ahead,
         failed = std::move(failed)] {
            std::vector<Text> links;
            for (int i = chapter + 1; i <= last; ++i) {
                links.push_back(book->chapters[static_cast<size_t>(i)].link);
            }
            const auto cached = CachedChapters(library, book->indexAddress, links);
            if (!cached) {
                ahead->End(count);
                return;
            }
            for (size_t i = 0; i < links.size(); ++i) {
                if ((*cached)[i]) {
                    ahead->End();
                    continue;
                }
                const BookChapter& next = book->chapters[static_cast<size_t>(chapter + 1) + i];
                engine->Want(next.address, DownloadPriority::kQueued,
                             [library, indexAddress = book->indexAddress, link = next.link, ahead,
                              failed](const DownloadAnswer& answer) {
                                 if (!answer.stopped && !answer.failure.Failed()) {
                                     const Text text = ChapterTextOf(answer.page);
                                     if (!text.empty()) {
                                         // Posted before the count drops: a download that
                                         // waited for it asks the library after this write.
                                         RememberChapter(library, indexAddress, link, text, failed);
                                     }
                                 }
                                 ahead->End();
                             });
            }
        },
        [](const std::string& error) {
            // Fetching ahead is a convenience: a failure costs the person nothing but a wait.
            std::fprintf(stderr, "moying: fetching the next chapters failed: %s\n", error.c_str());
        });
}

}  // namespace moying
