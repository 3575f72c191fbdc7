#include "reader/pack_book.h"

#include <chrono>

#include "reader/book_file.h"
#include "reader/chapter_markup.h"
#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/navigation.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/desktop.h"
#include "runtime/gui_thread.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "text/code_page.h"
#include "text/text_primitives.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kShowEvery = std::chrono::milliseconds(100);
constexpr size_t kChaptersPerWrite = 32;

// What the status bar says once the book is written, or could not be.
QString CompletionText(const QString& path, bool written, const QString& error, int failed) {
    if (!written) {
        return Caption("保存失败：") + path + Caption("（") + error + Caption("）");
    }
    QString text = Caption("下载完成，请到桌面查看：") + path;
    if (failed > 0) {
        text += Caption("（") + QString::number(failed) + Caption(" 章未能下载）");
    }
    return text;
}

}  // namespace

PackedBook PackChapters(const std::vector<PackChapter>& chapters, const PackProgress& progress,
                        const PackKeep& keep) {
    static const Text kSeparator = "\r\n\r\n";
    PackedBook book;
    int done = 0;
    for (const PackChapter& chapter : chapters) {
        const Text content = CutChapterContent(WebFetch(chapter.address));
        if (content.empty()) {
            ++book.failed;
        }
        const Text cleaned = DecodeChapterMarkup(ReplaceMany(content, ChapterCleanup()));
        if (!content.empty() && keep) {
            keep(chapter, cleaned);
        }
        Text block;
        block.reserve(chapter.name.size() + cleaned.size() + 2 * kSeparator.size());
        block += chapter.name;
        block += kSeparator;
        block += cleaned;
        block += kSeparator;
        book.bytes += block;
        if (!progress(chapter, block, ++done)) {
            book.stopped = true;
            break;
        }
    }
    return book;
}

void PackBook(ReaderWindow& reader) {
    PackBook(reader, &RunPackBook);
}

void PackBook(ReaderWindow& reader, PackRoutine routine) {
    if (reader.IsPacking()) {
        return;
    }
    PackJob job{GuiRef<ReaderWindow>(reader), reader.BookOnScreen(), DesktopDirectory(),
                reader.Library()};
    const auto count = static_cast<int>(job.book->chapters.size());
    // An empty file would stand for the book, or replace a good one.
    if (count == 0) {
        reader.ShowStatus(Caption("没有可打包的章节"));
        return;
    }
    reader.ShowReversed(false);
    reader.BeginPacking(count);
    WorkerFailureReport report = [window = job.reader](const std::string& error) {
        window.Run([&](ReaderWindow& r) { r.EndPacking(WorkerFailureText("打包失败", error)); });
    };
    StartWorker(
        "packing a book", [job = std::move(job), routine = std::move(routine)] { routine(job); },
        std::move(report));
}

void RunPackBook(const PackJob& job) {
    // Chapters reach the window in batches a few times a second: one GUI step per chapter
    // would cost more than the chapter's download.
    QString pending;
    Clock::time_point shown;
    std::vector<PackChapter> chapters;
    chapters.reserve(job.book->chapters.size());
    for (const BookChapter& chapter : job.book->chapters) {
        chapters.push_back({chapter.name, chapter.address, chapter.link});
    }
    // Every chapter packed is kept in the chapter cache, as a chapter shown is, a few dozen to
    // a write: one commit per chapter would cost as much as packing it.
    const LibraryWriteFailed failed = LibraryWriteReport(job.reader);
    std::vector<ChapterText> unkept;
    const auto keepUnkept = [&] {
        RememberChapters(job.library, job.book->indexAddress, std::move(unkept), failed);
        unkept.clear();
    };
    const PackKeep keep = [&](const PackChapter& chapter, const Text& content) {
        if (job.library == nullptr) {
            return;
        }
        unkept.push_back({chapter.link, content});
        if (unkept.size() >= kChaptersPerWrite) {
            keepUnkept();
        }
    };
    const int total = static_cast<int>(chapters.size());
    const PackedBook book = PackChapters(
        chapters,
        [&](const PackChapter& chapter, const Text& block, int done) {
            pending += ToQString(block);
            const Clock::time_point now = Clock::now();
            if (now - shown < kShowEvery && done < total) {
                return true;
            }
            shown = now;
            // A huge chapter goes over in pieces, as a chapter that is read does.
            bool reached = true;
            qsizetype from = 0;
            do {
                const QString piece = TextPiece(pending, from);
                reached = job.reader.Run([&](ReaderWindow& reader) {
                    reader.ShowPackedChapters(piece, chapter.name, done);
                });
                from += piece.size();
            } while (reached && from < pending.size());
            pending.clear();
            return reached;
        },
        keep);
    keepUnkept();
    // A program that is ending writes nothing: no half-done book lands on the desktop.
    if (book.stopped || IsProgramEnding()) {
        return;
    }
    const QString path = BookFilePath(job.desktop, ToQString(job.book->title));
    QString error;
    const bool written = SaveBook(path, book.bytes, &error);
    const QString status = CompletionText(path, written, error, book.failed);
    job.reader.Run([&](ReaderWindow& reader) { reader.EndPacking(status); });
}

}  // namespace moying
