#include "reader/chapter_index.h"

#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"
#include "text/find_text.h"
#include "text/regex_object.h"
#include "web/resolve_address.h"

namespace moying {

const Text& ChapterLinkPattern() {
    static const Text pattern = Utf8ToGbk("<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>");
    return pattern;
}

const Text& NoChaptersMessage() {
    static const Text message = Utf8ToGbk("未找到内容，请重试或更换关键词");
    return message;
}

void StartLoadChapterIndex(ReaderWindow& reader) {
    IndexRequest request{GuiRef<ReaderWindow>(reader), BookIndexUrl.Get(),
                         reader.IndexLoads().Start(), reader.BookOnScreen()};
    reader.BeginLoad(ReaderLoad::kIndex, Caption("正在打开 ") + reader.BookTitle());
    WorkerFailureReport report =
        LoadFailureReport(request.reader, ReaderLoad::kIndex, request.number);
    StartWorker(
        "loading a chapter index", [request = std::move(request)] { LoadChapterIndex(request); },
        std::move(report));
}

void LoadChapterIndex(const IndexRequest& request) {
    // After a failure the book stays without chapters.
    if (const std::optional<Text> page =
            FetchForLoad(request.reader, ReaderLoad::kIndex, request.number, request.address)) {
        FillChapterList(CutChapterIndex(*page), request);
    }
}

Text CutChapterIndex(const Text& page) {
    static const Text start = Utf8ToGbk("正文");
    return TextBetween(page, start, "</html>");
}

std::vector<ChapterLink> ChapterLinks(const Text& indexText) {
    RegexObject regex;
    std::vector<ChapterLink> links;
    if (!regex.Search(ChapterLinkPattern(), indexText, /*caseSensitive=*/false, /*multiline=*/false,
                      /*global=*/true, /*expandQuoteMarker=*/true)) {
        return links;
    }
    const int count = regex.MatchCount();
    links.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        links.push_back({regex.SubMatchText(i, 1), regex.SubMatchText(i, 2)});
    }
    return links;
}

Book BookWithChapters(const Text& indexText, const IndexRequest& request) {
    Book book;
    if (request.opening != nullptr) {
        book.title = request.opening->title;
        book.author = request.opening->author;
        book.siteName = request.opening->siteName;
    }
    book.indexAddress = request.address;
    std::vector<ChapterLink> links = ChapterLinks(indexText);
    book.chapters.reserve(links.size());
    for (ChapterLink& link : links) {
        Text address = ResolveAddress(request.address, link.address);
        book.chapters.push_back(
            {std::move(link.name), std::move(link.address), std::move(address)});
    }
    return book;
}

int FillChapterList(const Text& indexText, const IndexRequest& request) {
    Book book = BookWithChapters(indexText, request);
    const int count = static_cast<int>(book.chapters.size());
    MessageBoxHandle noChapters;
    bool listed = false;
    request.reader.Run([&](ReaderWindow& reader) {
        if (!reader.IndexLoads().IsLatest(request.number)) {
            return;
        }
        reader.EndLoad(ReaderLoad::kIndex);
        reader.SetBookChapters(std::move(book));
        listed = true;
        if (count == 0) {
            // Deciding and showing in one step keeps the message with its load.
            noChapters = OpenMessageBox(NoChaptersMessage(), MessageIcon::kError);
        }
    });
    noChapters.WaitUntilClosed();
    return listed ? count : 0;
}

}  // namespace moying
