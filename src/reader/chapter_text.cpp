#include "reader/chapter_text.h"

#include <algorithm>
#include <array>
#include <string>

#include "reader/chapter_markup.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "text/find_text.h"

namespace moying {
namespace {

// About 20 ms of laying out text on the GUI thread.
constexpr qsizetype kChapterPieceLength = 100'000;

}  // namespace

QString TextPiece(const QString& text, qsizetype from) {
    QString piece = text.mid(from, kChapterPieceLength);
    // Never half a character, nor half a line break: the box takes a CR that ends one piece
    // and the LF that starts the next for two line breaks.
    if (piece.size() > 1 && (piece.back().isHighSurrogate() || piece.back() == u'\r')) {
        piece.chop(1);
    }
    return piece;
}

void StartLoadChapterText(ReaderWindow& reader, bool fromSite) {
    const int chapter = reader.CurrentChapter();
    if (chapter < 0) {
        return;
    }
    // The chapter is taken once, so the name shown always belongs to the text shown.
    const std::shared_ptr<const Book> book = reader.BookOnScreen();
    const BookChapter& shown = book->chapters[static_cast<size_t>(chapter)];
    ChapterRequest request{GuiRef<ReaderWindow>(reader),
                           shown.address,
                           shown.name,
                           reader.ChapterLoads().Start(),
                           chapter,
                           reader.Library(),
                           book->indexAddress,
                           shown.link,
                           fromSite,
                           reader.ChapterEngine()};
    reader.BeginLoad(ReaderLoad::kChapter, Caption("正在加载 ") + ToQString(request.name));
    WorkerFailureReport report =
        LoadFailureReport(request.reader, ReaderLoad::kChapter, request.number);
    StartWorker(
        "loading a chapter", [request = std::move(request)] { LoadChapterText(request); },
        std::move(report));
}

void LoadChapterText(const ChapterRequest& request) {
    std::optional<Text> cleaned;
    if (!request.fromSite) {
        cleaned = CachedChapter(request.library, request.indexAddress, request.link);
    }
    if (!cleaned) {
        // After a failure the text shown before stays.
        const std::optional<Text> page = FetchForLoad(
            request.reader, ReaderLoad::kChapter, request.number, request.address, request.engine,
            request.fromSite ? DownloadPriority::kAfresh : DownloadPriority::kUrgent);
        if (!page) {
            return;
        }
        cleaned = ChapterTextOf(*page);
        // A page without the chapter's content is not kept: the next showing asks again.
        if (!cleaned->empty()) {
            RememberChapter(request.library, request.indexAddress, request.link, *cleaned,
                            LibraryWriteReport(request.reader));
        }
    }
    const QString text = ToQString(*cleaned);
    // A huge chapter goes into the box piece by piece, each piece one step of the GUI thread,
    // so that the windows keep repainting and taking input meanwhile.
    qsizetype shown = 0;
    do {
        const QString piece = TextPiece(text, shown);
        const bool first = shown == 0;
        const bool last = shown + piece.size() >= text.size();
        bool goOn = false;
        request.reader.Run([&](ReaderWindow& reader) {
            if (!reader.ChapterLoads().IsLatest(request.number)) {
                return;
            }
            if (first) {
                reader.ShowChapter(request.name, piece);
                reader.MarkChapterShown(request.chapter);
                goOn = true;
            } else {
                goOn = reader.AppendChapterText(piece);
            }
            // Packing may have taken the box over: the load ends there as well.
            if (last || !goOn) {
                reader.EndLoad(ReaderLoad::kChapter);
            }
            if (last && goOn) {
                reader.FinishChapterShown(request.chapter);
            }
        });
        if (!goOn) {
            return;
        }
        shown += piece.size();
    } while (shown < text.size());
}

Text CutChapterContent(const Text& page) {
    return TextBetween(page, "<div id=\"content\">", "</div>");
}

std::span<const Replacement> ChapterCleanup() {
    static const std::array<Replacement, 5> pairs = {{
        {"<p>", "\r\n"},
        {"</p>", "\r\n"},
        {"</br>", ""},
        {"<fontcolor=red><b></b></font>", ""},
        {"COM", ""},
    }};
    return pairs;
}

Text ChapterTextOf(const Text& page) {
    return DecodeChapterMarkup(ReplaceMany(CutChapterContent(page), ChapterCleanup()));
}

void OpenSelectedChapter(ReaderWindow& reader) {
    const int chapter = reader.SelectedChapter();
    if (chapter < 0) {
        return;
    }
    reader.SetCurrentChapter(chapter);
    StartLoadChapterText(reader);
}

void RefreshChapter(ReaderWindow& reader) {
    if (reader.ShownChapter() >= 0) {
        reader.SetCurrentChapter(reader.ShownChapter());
        reader.SelectChapter(reader.ShownChapter());
    }
    StartLoadChapterText(reader, /*fromSite=*/true);
}

void ChangeTypeSize(ReaderWindow& reader, int delta) {
    // Qt refuses sizes of 0 and below.
    const int size = std::max(1, reader.TypeSize() + delta);
    reader.SetTypeSize(size);
    RememberSetting(reader.Library(), kTypeSizeSetting, std::to_string(size),
                    LibraryWriteReport(GuiRef<ReaderWindow>(reader)));
}

}  // namespace moying
