#include "reader/chapter_prefetch.h"

#include <algorithm>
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
    // Which chapters the cache holds is asked on a worker: the GUI thread never waits for the
    // library.
    StartWorker(
        "fetching the next chapters",
        [book, chapter, last, library, engine = std::move(engine), failed = std::move(failed)] {
            std::vector<Text> links;
            for (int i = chapter + 1; i <= last; ++i) {
                links.push_back(book->chapters[static_cast<size_t>(i)].link);
            }
            const auto cached = CachedChapters(library, book->indexAddress, links);
            if (!cached) {
                return;
            }
            for (size_t i = 0; i < links.size(); ++i) {
                if ((*cached)[i]) {
                    continue;
                }
                const BookChapter& next = book->chapters[static_cast<size_t>(chapter + 1) + i];
                engine->Want(next.address, DownloadPriority::kQueued,
                             [library, indexAddress = book->indexAddress, link = next.link,
                              failed](const DownloadAnswer& answer) {
                                 if (answer.stopped || answer.failure.Failed()) {
                                     return;
                                 }
                                 const Text text = ChapterTextOf(answer.page);
                                 if (!text.empty()) {
                                     RememberChapter(library, indexAddress, link, text, failed);
                                 }
                             });
            }
        },
        [](const std::string& error) {
            // Fetching ahead is a convenience: a failure costs the person nothing but a wait.
            std::fprintf(stderr, "moying: fetching the next chapters failed: %s\n", error.c_str());
        });
}

}  // namespace moying
