// Fetching the chapters of a book that the chapter cache lacks, for "全部缓存" and "打包": through
// a download engine of the job's own, several at once and politely. The reader borrows the
// engine for the chapters read or fetched ahead while the job runs, so that a chapter wanted by
// both is fetched once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reader/book.h"
#include "runtime/gui_ref.h"
#include "text/text.h"
#include "web/download_policy.h"

namespace moying {

class ChaptersAhead;
class DownloadEngine;
class PauseAnswer;
class ReaderWindow;
class StoreWorker;

struct BookDownload {
    GuiRef<ReaderWindow> reader;
    std::shared_ptr<const Book> book;  // the book on screen when the job began
    StoreWorker* library = nullptr;    // keeps each chapter fetched; null: the run has none
    std::shared_ptr<DownloadEngine> engine;
    std::shared_ptr<PauseAnswer> pause;  // what the person answers when the engine pauses
    std::shared_ptr<ChaptersAhead> ahead;
};

// GUI thread: the download of the book on screen, its engine lent to the reader at once (the
// reader takes it back when the job ends).
BookDownload StartBookDownload(ReaderWindow& reader, const DownloadPolicy& policy);

// Worker: the chapters of the book (indices in chapter order) the cache lacks, once the chapters
// fetched ahead of the reading before the job began have come; every chapter when the run has
// no library; nothing when the library could not say.
std::optional<std::vector<int>> UncachedChapters(const BookDownload& job);

struct DownloadedChapters {
    std::vector<int> missing;  // the chapters that could not be had, in chapter order
    bool stopped = false;      // by the person, the reader's going or the program's end
};

// Told a few times a second the name of the chapter that came last and how many came so far
// (those that could not be had included); false stops the download.
using DownloadProgress = std::function<bool(const Text& lastName, int done)>;
// Told on the engine's thread each chapter's cleaned text as it comes.
using ChapterArrived = std::function<void(int chapter, const Text& text)>;

// Worker: fetches the chapters, keeping those that came in the library a few times a second. A page
// without the chapter's content counts as not had. A host that keeps failing pauses the download
// and the reader asks whether it goes on ("继续") or stops ("停止").
DownloadedChapters DownloadChapters(const BookDownload& job, const std::vector<int>& chapters,
                                    const DownloadProgress& progress,
                                    const ChapterArrived& arrived = {});

}  // namespace moying
