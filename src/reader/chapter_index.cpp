#include "reader/chapter_index.h"

#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "runtime/list_slices.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"
#include "text/find_text.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"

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
                         reader.IndexLoads().Start()};
    reader.BeginLoad(ReaderLoad::kIndex, Caption("正在打开 ") + reader.BookTitle());
    WorkerFailureReport report =
        LoadFailureReport(request.reader, ReaderLoad::kIndex, request.number);
    StartWorker(
        "loading a chapter index", [request = std::move(request)] { LoadChapterIndex(request); },
        std::move(report));
}

void LoadChapterIndex(const IndexRequest& request) {
    // After a failure the list of the book shown before stays.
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

int FillChapterList(const Text& indexText, const IndexRequest& request) {
    const std::vector<ChapterLink> links = ChapterLinks(indexText);
    std::vector<ListRow> rows;
    rows.reserve(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const Text cells[] = {DecimalText(static_cast<std::int64_t>(i) + 1), links[i].name,
                              links[i].address};
        rows.push_back(ToListRow(cells));
    }
    MessageBoxHandle noChapters;
    const bool filled = RunInSlices<ReaderWindow>(
        request.reader, std::move(rows), [&](ReaderWindow& reader, ListSlice& slice) {
            if (!reader.IndexLoads().IsLatest(request.number)) {
                return false;
            }
            if (slice.first) {
                reader.ClearChapters(request.address);
            }
            reader.AppendChapters(std::move(slice.rows));
            if (slice.last) {
                reader.EndLoad(ReaderLoad::kIndex);
                if (links.empty()) {
                    // Deciding and showing in one step keeps the message with its load.
                    noChapters = OpenMessageBox(NoChaptersMessage(), MessageIcon::kError);
                    return false;
                }
                reader.SortChapterList();
                reader.SelectChapterRow(0);
                reader.SetCurrentRow(0);
                StartLoadChapterText(reader);
            }
            return true;
        });
    noChapters.WaitUntilClosed();
    return filled ? static_cast<int>(links.size()) : 0;
}

}  // namespace moying
