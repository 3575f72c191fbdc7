/*
 * Caches every chapter the book on screen lacks. CacheWholeBook runs on the GUI thread: it refuses
 * when a pack or caching already runs, when the book has no chapters or when the run has no
 * library. Otherwise it starts a book download and hands it to a worker running RunCacheBook. That
 * worker asks which chapters are uncached and downloads them while reporting progress. It always
 * ends the caching on the reader, with a count, a library-read failure or the worker's failure
 * text.
 */
#include "reader/cache_book.h"

#include <string>
#include <vector>

#include "library/store_worker.h"
#include "reader/book_download.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"

namespace moying {
namespace {

// With 40 cached and 3 failed, the text reports 40 chapters and adds that 3 could not be
// downloaded; with 0 failed, that note is left out.
QString CachedText(int cached, int failed) {
    QString text = Caption("缓存完成：") + QString::number(cached) + Caption(" 章");
    if (failed > 0) {
        text += Caption("（") + QString::number(failed) + Caption(" 章未能下载）");
    }
    return text;
}

}  // namespace

void CacheWholeBook(ReaderWindow& reader) {
    CacheWholeBook(reader, reader.DownloadPolicyInUse());
}

void CacheWholeBook(ReaderWindow& reader, const DownloadPolicy& policy) {
    if (reader.IsPacking() || reader.IsCaching()) {
        return;
    }
    if (reader.BookOnScreen()->chapters.empty()) {
        reader.ShowStatus(Caption("没有可缓存的章节"));
        return;
    }
    if (reader.Library() == nullptr || !reader.Library()->HasLibrary()) {
        reader.ShowStatus(Caption("本次运行没有书库，无法缓存"));
        return;
    }
    BookDownload job = StartBookDownload(reader, policy);
    // The progress range is the whole book, not just the missing chapters, matching the count
    // shown below.
    reader.BeginCaching(static_cast<int>(job.book->chapters.size()));
    WorkerFailureReport report = [window = job.reader](const std::string& error) {
        window.Run([&](ReaderWindow& r) { r.EndCaching(WorkerFailureText("缓存失败", error)); });
    };
    StartWorker(
        "caching a book", [job = std::move(job)] { RunCacheBook(job); }, std::move(report));
}

void RunCacheBook(const BookDownload& job) {
    const std::optional<std::vector<int>> missing = UncachedChapters(job);
    if (!missing) {
        job.reader.Run(
            [&](ReaderWindow& reader) { reader.EndCaching(Caption("无法读取书库，未能缓存")); });
        return;
    }
    // For a book of 100 chapters with 30 missing, this is 70, and progress shows 70 + done.
    const int alreadyCached = static_cast<int>(job.book->chapters.size() - missing->size());
    const DownloadedChapters fetched =
        DownloadChapters(job, *missing, [&](const Text& lastName, int done) {
            const QString status = Caption("正在缓存 ") + ToQString(lastName);
            // What Run returns is the progress answer, so a false result here stops the download.
            return job.reader.Run([&](ReaderWindow& reader) {
                reader.ShowDownloadProgress(status, alreadyCached + done);
            });
        });
    const int failed = static_cast<int>(fetched.missing.size());
    // Chapters that came are the missing ones minus those that failed: 30 missing with 2 failed
    // reports 28.
    const QString status = CachedText(static_cast<int>(missing->size()) - failed, failed);
    job.reader.Run([&](ReaderWindow& reader) { reader.EndCaching(status); });
}

}  // namespace moying
