#include "reader/pack_book.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "library/store_worker.h"
#include "reader/book_download.h"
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
// Chapters read back from the cache in one question to the library.
constexpr size_t kChaptersPerRead = 200;

constexpr std::string_view kSeparator = "\r\n\r\n";

// What the status bar says once the book is written, or could not be. A book with characters
// GBK lacks is the same bytes, which are GB18030 then; the person is told which to open it as.
QString CompletionText(const QString& path, bool written, const QString& error, int missing,
                       bool beyondGbk = false) {
    if (!written) {
        return Caption("保存失败：") + path + Caption("（") + error + Caption("）");
    }
    QString text = Caption("下载完成，请到桌面查看：") + path;
    if (missing > 0) {
        text += Caption("（") + QString::number(missing) + Caption(" 章未能下载）");
    }
    if (beyondGbk) {
        text += Caption("（书中有 GBK 以外的字，按 GB18030 保存）");
    }
    return text;
}

// The chapters' texts held for a run without a library, as they come from the engine's thread.
class HeldTexts {
public:
    explicit HeldTexts(size_t chapters) : texts_(chapters) {}
    void Hold(int chapter, const Text& text) {
        std::lock_guard lock(mutex_);
        texts_[static_cast<size_t>(chapter)] = text;
    }
    std::optional<Text> Take(size_t chapter) {
        std::lock_guard lock(mutex_);
        return std::exchange(texts_[chapter], std::nullopt);
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<Text>> texts_;
};

// A packed block as the text box shows it. The box keeps and lays out every paragraph at a cost
// of its own, which for a whole book of one paragraph per line is many times the book's text:
// here line breaks become line separators, and a paragraph ends only at the chapter's end or
// once it is long enough (a paragraph is laid out whole, so a huge one would be slow to show).
// It looks the same and reads back the same, a line separator being a line break in the box's
// plain text too.
QString BlockForTextBox(const Text& block) {
    constexpr qsizetype kLongParagraph = 4000;
    const QString text = ToQString(block);
    QString shown;
    shown.reserve(text.size());
    qsizetype paragraphStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            shown += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        if (i + 1 == text.size() || shown.size() - paragraphStart >= kLongParagraph) {
            shown += u'\n';
            paragraphStart = shown.size();
        } else {
            shown += QChar(QChar::LineSeparator);
        }
    }
    return shown;
}

// Shows blocks in the reader a few times a second (one GUI step per chapter would cost more
// than the chapter), a huge text in pieces as a chapter that is read goes.
class PackShowing {
public:
    explicit PackShowing(const GuiRef<ReaderWindow>& reader) : reader_(reader) {}
    // False once the reader is gone or the program ends.
    bool Add(const Text& block, const Text& name, int done, bool last) {
        pending_ += BlockForTextBox(block);
        const Clock::time_point now = Clock::now();
        if (now - shown_ < kShowEvery && !last) {
            return true;
        }
        shown_ = now;
        bool reached = true;
        qsizetype from = 0;
        do {
            const QString piece = TextPiece(pending_, from);
            reached = reader_.Run(
                [&](ReaderWindow& reader) { reader.ShowPackedChapters(piece, name, done); });
            from += piece.size();
        } while (reached && from < pending_.size());
        pending_.clear();
        return reached;
    }

private:
    const GuiRef<ReaderWindow>& reader_;
    QString pending_;
    Clock::time_point shown_;
};

// GUI thread: chapters of the packed book could not be had and nothing was written; the person
// may save it all the same, with those chapters marked.
void OfferIncompleteBook(ReaderWindow& reader, const QString& path,
                         std::shared_ptr<const Text> bytes, int missing) {
    const QString count = QString::number(missing);
    reader.EndPacking(Caption("有 ") + count + Caption(" 章未能下载，书没有保存"));
    const Text question =
        ToText(count + Caption(" 章未能下载，书没有保存。已下载的章节都在缓存中，再按“打包”或“全部"
                               "缓存”只下载缺少的章节。\n\n仍然保存缺少这些章节的书吗？"));
    AskQuestion(
        question, &reader,
        [reader = GuiRef<ReaderWindow>(reader), path, bytes = std::move(bytes), count](bool save) {
            if (!save) {
                return;
            }
            StartWorker("saving an incomplete book", [reader, path, bytes, count] {
                QString error;
                const QString status =
                    SaveBook(path, *bytes, &error)
                        ? Caption("已保存，缺少 ") + count + Caption(" 章：") + path
                        : CompletionText(path, false, error, 0);
                reader.Run([&](ReaderWindow& window) { window.ShowStatus(status); });
            });
        },
        {}, {Utf8ToGbk("仍然保存"), Utf8ToGbk("不保存")});
}

}  // namespace

Text PackedBlock(const Text& name, const Text& content) {
    Text block;
    block.reserve(name.size() + content.size() + 2 * kSeparator.size());
    block += name;
    block += kSeparator;
    block += content;
    block += kSeparator;
    return block;
}

const Text& MissingChapterMark() {
    static const Text mark = Utf8ToGbk("（本章未能下载）");
    return mark;
}

PackedBook PackChapters(const std::vector<PackChapter>& chapters, const PackProgress& progress,
                        const PackKeep& keep) {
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
        const Text block = PackedBlock(chapter.name, cleaned);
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
    if (reader.IsPacking() || reader.IsCaching()) {
        return;
    }
    // An empty file would stand for the book, or replace a good one.
    if (reader.BookOnScreen()->chapters.empty()) {
        reader.ShowStatus(Caption("没有可打包的章节"));
        return;
    }
    PackJob job{StartBookDownload(reader, reader.DownloadPolicyInUse()), DesktopDirectory()};
    const auto count = static_cast<int>(job.download.book->chapters.size());
    reader.ShowReversed(false);
    reader.BeginPacking(count);
    WorkerFailureReport report = [window = job.download.reader](const std::string& error) {
        window.Run([&](ReaderWindow& r) { r.EndPacking(WorkerFailureText("打包失败", error)); });
    };
    StartWorker(
        "packing a book", [job = std::move(job), routine = std::move(routine)] { routine(job); },
        std::move(report));
}

void RunPackBook(const PackJob& job) {
    const BookDownload& download = job.download;
    const GuiRef<ReaderWindow>& reader = download.reader;
    const Book& book = *download.book;
    const size_t total = book.chapters.size();
    StoreWorker* library = download.library;
    std::vector<int> uncached;
    if (const auto found = UncachedChapters(download)) {
        uncached = *found;
    } else {
        // The library cannot say what it holds: every chapter is fetched again.
        for (size_t i = 0; i < total; ++i) {
            uncached.push_back(static_cast<int>(i));
        }
    }
    // The chapters fetched now wait here for the file: the cache may not keep them (no
    // library, a write refused, the book taken off the shelf meanwhile).
    HeldTexts held(total);
    const ChapterArrived arrived = [&held](int chapter, const Text& text) {
        held.Hold(chapter, text);
    };
    const int alreadyCached = static_cast<int>(total - uncached.size());
    const DownloadedChapters fetched = DownloadChapters(
        download, uncached,
        [&](const Text& lastName, int done) {
            const QString status = Caption("正在加载 ") + ToQString(lastName);
            return reader.Run([&](ReaderWindow& window) {
                window.ShowDownloadProgress(status, alreadyCached + done);
            });
        },
        arrived);
    // A program that is ending writes nothing: no half-done book lands on the desktop.
    if (IsProgramEnding()) {
        return;
    }
    if (fetched.stopped) {
        reader.Run(
            [](ReaderWindow& window) { window.EndPacking(Caption("打包已停止，书没有保存")); });
        return;
    }

    // The file is put together in chapter order from what came and from the cache.
    Text bytes;
    int missing = 0;
    PackShowing showing(reader);
    for (size_t first = 0; first < total; first += kChaptersPerRead) {
        const size_t end = std::min(total, first + kChaptersPerRead);
        std::vector<std::optional<Text>> texts(end - first);
        std::vector<Text> links;
        for (size_t i = first; i < end; ++i) {
            texts[i - first] = held.Take(i);
            links.push_back(book.chapters[i].link);
        }
        const bool allHeld = std::all_of(texts.begin(), texts.end(),
                                         [](const std::optional<Text>& text) { return text; });
        if (library != nullptr && !allHeld) {
            if (auto cached = CachedChapters(library, book.indexAddress, links)) {
                for (size_t i = 0; i < texts.size(); ++i) {
                    if (!texts[i]) {
                        texts[i] = std::move((*cached)[i]);
                    }
                }
            }
        }
        for (size_t i = first; i < end; ++i) {
            std::optional<Text>& text = texts[i - first];
            if (!text) {
                ++missing;
            }
            const Text& name = book.chapters[i].name;
            const Text block = PackedBlock(name, text ? *text : MissingChapterMark());
            bytes += block;
            if (!showing.Add(block, name, static_cast<int>(total), i + 1 == total)) {
                return;  // the reader is gone
            }
        }
    }
    const QString path = BookFilePath(job.desktop, ToQString(book.title));
    if (missing > 0) {
        auto kept = std::make_shared<const Text>(std::move(bytes));
        reader.Run([&](ReaderWindow& window) {
            OfferIncompleteBook(window, path, std::move(kept), missing);
        });
        return;
    }
    QString error;
    const bool written = SaveBook(path, bytes, &error);
    const QString status = CompletionText(path, written, error, 0, HoldsBeyondGbk(bytes));
    reader.Run([&](ReaderWindow& window) { window.EndPacking(status); });
}

}  // namespace moying
