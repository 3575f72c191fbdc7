#include "reader/pack_book.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "library/store_worker.h"
#include "reader/book_download.h"
#include "reader/book_file.h"
#include "reader/chapter_markup.h"
#include "reader/chapter_text.h"
#include "reader/epub_file.h"
#include "reader/load_outcome.h"
#include "reader/navigation.h"
#include "reader/pack_texts.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/desktop.h"
#include "runtime/file_write.h"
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
constexpr std::string_view kSeparator = "\r\n\r\n";

// A text file with characters GBK lacks is the same bytes, which are GB18030 then; the person is
// told which to open it as.
QString EncodingNote(bool beyondGbk) {
    return beyondGbk ? Caption("（书中有 GBK 以外的字，按 GB18030 保存）") : QString();
}

// What the status bar says once the book is written, or could not be.
QString CompletionText(const QString& path, bool written, const QString& error, int missing,
                       bool beyondGbk = false) {
    if (!written) {
        return Caption("保存失败：") + path + Caption("（") + error + Caption("）");
    }
    QString text = Caption("下载完成，请到桌面查看：") + path;
    if (missing > 0) {
        text += Caption("（") + QString::number(missing) + Caption(" 章未能下载）");
    }
    return text + EncodingNote(beyondGbk);
}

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

// Writes a packed book to path, false with the reason in error on failure. Any worker.
using BookWrite = std::function<bool(const QString& path, QString* error)>;

// GUI thread: chapters of the packed book could not be had and nothing was written; the person
// may save it all the same, with those chapters marked. note follows the path once it is saved.
void OfferIncompleteBook(ReaderWindow& reader, const QString& path, BookWrite write, int missing,
                         const QString& note = {}) {
    const QString count = QString::number(missing);
    reader.EndPacking(Caption("有 ") + count + Caption(" 章未能下载，书没有保存"));
    const Text question =
        ToText(count + Caption(" 章未能下载，书没有保存。已下载的章节都在缓存中，再按“打包”或“全部"
                               "缓存”只下载缺少的章节。\n\n仍然保存缺少这些章节的书吗？"));
    AskQuestion(question, &reader,
                [reader = GuiRef<ReaderWindow>(reader), path, write = std::move(write), count,
                 note](bool save) {
                    if (!save) {
                        return;
                    }
                    StartWorker("saving an incomplete book", [reader, path, write, count, note] {
                        QString error;
                        const QString status =
                            write(path, &error)
                                ? Caption("已保存，缺少 ") + count + Caption(" 章：") + path + note
                                : CompletionText(path, false, error, 0);
                        reader.Run([&](ReaderWindow& window) { window.ShowStatus(status); });
                    });
                },
                {}, {Utf8ToGbk("仍然保存"), Utf8ToGbk("不保存")});
}

// The book as a GBK text file (GB18030 where it holds characters GBK lacks), block by block from
// the texts, each block written to the file as it comes: the book is never held whole beside
// what the text box shows of it. The file appears only once it is complete, or once the person
// chooses to save it with chapters missing.
void PackAsText(const PackJob& job, PackTexts& texts) {
    const GuiRef<ReaderWindow>& reader = job.download.reader;
    const Book& book = *job.download.book;
    const size_t total = book.chapters.size();
    const QString path =
        BookFilePath(job.desktop, ToQString(book.title), PackFormatExtension(PackFormat::kText));
    QString directoryError;
    const bool directoryMade = MakeBookDirectory(path, &directoryError);
    auto draft = std::make_shared<FileDraft>(path);
    int missing = 0;
    bool beyondGbk = false;
    PackShowing showing(reader);
    for (size_t i = 0; i < total; ++i) {
        const std::optional<Text> text = texts.TextOf(i);
        if (!text) {
            ++missing;
        }
        const Text& name = book.chapters[i].name;
        const Text block = PackedBlock(name, text ? *text : MissingChapterMark());
        draft->Append(block);
        beyondGbk = beyondGbk || HoldsBeyondGbk(block);
        if (!showing.Add(block, name, static_cast<int>(total), i + 1 == total)) {
            return;  // the reader is gone
        }
    }
    // A directory that could not be made says why better than the file it could not hold.
    const auto commit = [draft, directoryMade, directoryError](QString* error) {
        if (!directoryMade) {
            *error = directoryError;
            return false;
        }
        return draft->Commit(error);
    };
    if (missing > 0) {
        // The draft waits for the answer; dropped unanswered, it leaves nothing behind.
        BookWrite write = [commit](const QString&, QString* error) { return commit(error); };
        reader.Run([&](ReaderWindow& window) {
            OfferIncompleteBook(window, path, std::move(write), missing, EncodingNote(beyondGbk));
        });
        return;
    }
    QString error;
    const bool written = commit(&error);
    const QString status = CompletionText(path, written, error, 0, beyondGbk);
    reader.Run([&](ReaderWindow& window) { window.EndPacking(status); });
}

// The author the book on screen knows, or else the one its shelf entry keeps: a book opened from
// the search results has it there only.
Text KnownAuthor(const BookDownload& download) {
    const Book& book = *download.book;
    if (!book.author.empty() || download.library == nullptr) {
        return book.author;
    }
    const auto found = download.library->Ask(
        [&](LibraryStore& store) { return store.FindBook(book.indexAddress); });
    return found && *found ? (*found)->author : Text();
}

// The book as an EPUB file, each chapter's text read when the file takes it. Whether chapters
// are missing is known before: a book that lacks some is only written when the person says so.
void PackAsEpub(const PackJob& job, const std::shared_ptr<HeldTexts>& held) {
    const BookDownload& download = job.download;
    const GuiRef<ReaderWindow>& reader = download.reader;
    const auto known = std::make_shared<Book>(*download.book);
    known->author = KnownAuthor(download);
    const std::shared_ptr<const Book> shared = known;
    const Book& book = *known;
    const size_t total = book.chapters.size();
    const QString path =
        BookFilePath(job.desktop, ToQString(book.title), PackFormatExtension(PackFormat::kEpub));
    const EpubStamp stamp = MakeEpubStamp(book.indexAddress, QDateTime::currentDateTimeUtc());
    const auto offer = [&](int missing) {
        BookWrite write = [book = shared, library = download.library, held, stamp](
                              const QString& to, QString* error) {
            PackTexts texts(book, library, held);
            return WriteEpubFile(
                to, *book, stamp,
                [&](size_t chapter) {
                    return texts.TextOf(chapter).value_or(MissingChapterMark());
                },
                error);
        };
        reader.Run([&](ReaderWindow& window) {
            OfferIncompleteBook(window, path, std::move(write), missing);
        });
    };
    if (const int missing = PackTexts(shared, download.library, held).CountMissing(); missing > 0) {
        offer(missing);
        return;
    }
    PackTexts texts(shared, download.library, held);
    PackShowing showing(reader);
    bool lost = false;
    bool stopped = false;
    QString error;
    const bool written = WriteEpubFile(
        path, book, stamp,
        [&](size_t chapter) -> std::optional<Text> {
            std::optional<Text> text = texts.TextOf(chapter);
            // Gone from the cache since it was counted (the book taken off the shelf meanwhile):
            // the writing stops, and the person is asked as for any missing chapter.
            lost = !text;
            if (lost) {
                return std::nullopt;
            }
            const Text& name = book.chapters[chapter].name;
            // A program that is ending, or a reader gone, leaves no book behind.
            stopped =
                IsProgramEnding() || !showing.Add(PackedBlock(name, *text), name,
                                                  static_cast<int>(total), chapter + 1 == total);
            return stopped ? std::nullopt : std::move(text);
        },
        &error);
    if (stopped) {
        return;
    }
    if (lost) {
        offer(std::max(1, PackTexts(shared, download.library, held).CountMissing()));
        return;
    }
    const QString status = CompletionText(path, written, error, 0);
    reader.Run([&](ReaderWindow& window) { window.EndPacking(status); });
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
    PackJob job{StartBookDownload(reader, reader.DownloadPolicyInUse()), DesktopDirectory(),
                reader.PackFormatInUse()};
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
    const size_t total = download.book->chapters.size();
    std::vector<int> uncached;
    if (const auto found = UncachedChapters(download)) {
        uncached = *found;
    } else {
        // The library cannot say what it holds: every chapter is fetched again.
        for (size_t i = 0; i < total; ++i) {
            uncached.push_back(static_cast<int>(i));
        }
    }
    // The chapters fetched now wait here for the file.
    const auto held = std::make_shared<HeldTexts>(total);
    const ChapterArrived arrived = [&held](int chapter, const Text& text) {
        held->Hold(static_cast<size_t>(chapter), text);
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
    if (job.format == PackFormat::kEpub) {
        PackAsEpub(job, held);
        return;
    }
    PackTexts texts(download.book, download.library, held);
    PackAsText(job, texts);
}

}  // namespace moying
