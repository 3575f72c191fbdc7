/*
 * Loads a book's chapter index on a worker. A list the library keeps is shown first, opened at the
 * saved place. The index page is then fetched, and the part from the 正文 marker to </html> is cut
 * out. A regex pulls link and name pairs out of it, and they are compared with the kept list. A
 * new or changed list is stored in the library and handed to the reader in slices, while an
 * unchanged or empty one leaves the kept list on screen. Every step that touches the reader first
 * checks that its load number is still the latest, so an older load never overwrites a newer one.
 */
#include "reader/chapter_index.h"

#include <functional>

#include "reader/chapter_text.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "runtime/list_slices.h"
#include "runtime/message_box.h"
#include "runtime/qt_text.h"
#include "runtime/run_later.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"
#include "text/find_text.h"
#include "text/regex_object.h"
#include "web/resolve_address.h"
#include "web/web_fetch.h"

namespace moying {

const Text& ChapterLinkPattern() {
    // Group 1 captures the href and group 2 the text of each dd entry. The quote marks are written
    // as a marker, which ChapterLinks has the regex expand.
    static const Text pattern = Utf8ToGbk("<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>");
    return pattern;
}

const Text& NoChaptersMessage() {
    static const Text message = Utf8ToGbk("未找到内容，请重试或更换关键词");
    return message;
}

void StartLoadChapterIndex(ReaderWindow& reader) {
    // The load number from IndexLoads().Start() travels with the request, and every later GUI step
    // compares against it.
    IndexRequest request{GuiRef<ReaderWindow>(reader), BookIndexUrl.Get(),
                         reader.IndexLoads().Start(), reader.BookOnScreen(), reader.Library()};
    reader.BeginLoad(ReaderLoad::kIndex, Caption("正在打开 ") + reader.BookTitle());
    WorkerFailureReport report =
        LoadFailureReport(request.reader, ReaderLoad::kIndex, request.number);
    StartWorker(
        "loading a chapter index", [request = std::move(request)] { LoadChapterIndex(request); },
        std::move(report));
}

namespace {

// Title and site name come from the book being opened, when there is one. The author comes from
// what the library stored, and each stored link is resolved again against the request's address.
Book BookOfStoredIndex(const StoredIndex& stored, const IndexRequest& request) {
    Book book;
    if (request.opening != nullptr) {
        book.title = request.opening->title;
        book.siteName = request.opening->siteName;
    }
    book.author = stored.author;
    book.indexAddress = request.address;
    book.chapters.reserve(stored.chapters.size());
    for (const StoredChapter& chapter : stored.chapters) {
        book.chapters.push_back(
            {chapter.name, chapter.link, ResolveAddress(request.address, chapter.link)});
    }
    return book;
}

// Worker: hands book to the reader, its rows going over in slices so that a long list never
// holds the GUI thread; around each slice's step, before(reader, first, last) runs first. False
// when a newer index load overtook this one.
bool ListBook(const IndexRequest& request, Book book, ChapterListing how,
              const std::function<void(ReaderWindow&, bool first, bool last)>& before) {
    // The rows are built once from the whole book, then handed over piece by piece.
    std::vector<ListRow> rows = ReaderWindow::ChapterRows(book);
    return RunInSlices<ReaderWindow>(request.reader, std::move(rows),
                                     [&](ReaderWindow& reader, ListSlice& slice) {
                                         // Returning false here is what makes ListBook answer
                                         // false when a newer load began between slices.
                                         if (!reader.IndexLoads().IsLatest(request.number)) {
                                             return false;
                                         }
                                         before(reader, slice.first, slice.last);
                                         if (slice.first) {
                                             // The book is moved only on the first slice. The
                                             // lambda runs once per slice and holds book by
                                             // reference, so a later move would hand over an
                                             // emptied book.
                                             reader.BeginBookChapters(std::move(book), how);
                                         }
                                         reader.AppendChapterRows(std::move(slice.rows));
                                         if (slice.last) {
                                             reader.EndBookChapters();
                                         }
                                         return true;
                                     });
}

// Lists the book the library keeps, opened at its saved place; the chapters listed, none when
// the library has no list of it.
std::vector<StoredChapter> ShowShelvedIndex(const IndexRequest& request) {
    // When nothing is stored, the empty result makes LoadChapterIndex treat the book as having no
    // kept list.
    std::optional<ShelvedBook> stored = StoredBook(request.library, request.address);
    if (!stored) {
        return {};
    }
    const std::optional<ReadingPlace>& place = stored->place;
    const bool shown = ListBook(request, BookOfStoredIndex(stored->index, request),
                                ChapterListing::kOpen, [&](ReaderWindow& reader, bool first, bool) {
                                    // The saved place is set once, before the first rows arrive,
                                    // so the reader can open at it.
                                    if (first && place) {
                                        reader.SetResumePlace(place->chapterLink, place->offset);
                                    }
                                });
    // If the listing was overtaken, the empty list makes the fetched index be treated as a fresh
    // open rather than compared with a list never shown.
    return shown ? std::move(stored->index.chapters) : std::vector<StoredChapter>();
}

std::vector<StoredChapter> StoredChaptersOf(const Book& book) {
    std::vector<StoredChapter> chapters;
    chapters.reserve(book.chapters.size());
    for (const BookChapter& chapter : book.chapters) {
        chapters.push_back({chapter.name, chapter.link});
    }
    return chapters;
}

// The library keeps the list the site gave; the reader hears how many chapters are new.
void RememberListed(const StoredIndex& index, const IndexRequest& request) {
    // Only a positive count of new chapters reaches the status line, later on the GUI thread.
    auto counted = [reader = request.reader](int added) {
        if (added > 0) {
            RunLater<ReaderWindow>(reader, [added](ReaderWindow& window) {
                window.ShowStatus(NewChaptersText(added));
            });
        }
    };
    RememberIndex(request.library, index, request.address, std::move(counted),
                  LibraryWriteReport(request.reader));
}

}  // namespace

void LoadChapterIndex(const IndexRequest& request) {
    // The kept list is shown before the network fetch, so reading can start while the page loads.
    const std::vector<StoredChapter> shelved = ShowShelvedIndex(request);
    FetchFailure failure;
    const Text page = FetchPage(request.address, failure);
    if (!failure.Failed()) {
        FillChapterList(CutChapterIndex(page), request, shelved);
    } else if (shelved.empty()) {
        // After a failure the book stays without chapters.
        ReportFetchFailure(request.reader, ReaderLoad::kIndex, request.number, request.address,
                           failure);
    } else {
        // The list the library kept stays open; no box stands in the way of reading it.
        request.reader.Run([&](ReaderWindow& reader) {
            // A failure belonging to an overtaken load says nothing.
            if (reader.IndexLoads().IsLatest(request.number)) {
                const Text why = FetchFailureMessage(SiteNameFor(reader, request.address), failure);
                reader.EndLoad(ReaderLoad::kIndex,
                               ToQString(why) + Caption("；已打开书架中保存的目录"));
            }
        });
    }
}

QString NewChaptersText(int count) {
    return Caption("新增 ") + QString::number(count) + Caption(" 章");
}

Text CutChapterIndex(const Text& page) {
    static const Text start = Utf8ToGbk("正文");
    // Only the text TextBetween finds between the 正文 marker and </html> is searched for chapter
    // links.
    return TextBetween(page, start, "</html>");
}

std::vector<ChapterLink> ChapterLinks(const Text& indexText) {
    RegexObject regex;
    std::vector<ChapterLink> links;
    // The global search collects every match. No match at all gives an empty list.
    if (!regex.Search(ChapterLinkPattern(), indexText, /*caseSensitive=*/false, /*multiline=*/false,
                      /*global=*/true, /*expandQuoteMarker=*/true)) {
        return links;
    }
    const int count = regex.MatchCount();
    links.reserve(static_cast<size_t>(count));
    // Matches are numbered from 1. Sub-match 1 is the href and sub-match 2 the link text, by the
    // pattern's groups.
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
        // The address is resolved before link.address is moved into the chapter, which keeps the
        // raw link as written.
        Text address = ResolveAddress(request.address, link.address);
        book.chapters.push_back(
            {std::move(link.name), std::move(link.address), std::move(address)});
    }
    return book;
}

int FillChapterList(const Text& indexText, const IndexRequest& request,
                    const std::vector<StoredChapter>& shelved) {
    Book book = BookWithChapters(indexText, request);
    const int count = static_cast<int>(book.chapters.size());
    std::vector<StoredChapter> listed = StoredChaptersOf(book);
    // With 120 kept chapters, a page listing none keeps the list, shows the no-chapters message
    // and returns 0. A page listing the same 120 redraws nothing and returns 120. A page listing
    // 121 is stored and listed as an update.
    if (!shelved.empty() && (count == 0 || listed == shelved)) {
        // The list on screen stands: the site's is the same, or it lists nothing this time.
        request.reader.Run([&](ReaderWindow& reader) {
            if (reader.IndexLoads().IsLatest(request.number)) {
                reader.EndLoad(ReaderLoad::kIndex,
                               count == 0 ? ToQString(NoChaptersMessage()) : QString());
            }
        });
        return count == 0 ? 0 : static_cast<int>(shelved.size());
    }
    if (count > 0) {
        // Kept before the reader has the book, so the chapters it shows next find it there.
        RememberListed({book.title, book.author, book.siteName, std::move(listed)}, request);
    }
    MessageBoxHandle noChapters;
    const bool done = ListBook(
        request, std::move(book), shelved.empty() ? ChapterListing::kOpen : ChapterListing::kUpdate,
        [&](ReaderWindow& reader, bool, bool last) {
            if (!last) {
                return;
            }
            reader.EndLoad(ReaderLoad::kIndex);
            if (count == 0) {
                // Deciding and showing in one step keeps the message with its load.
                noChapters = OpenMessageBox(NoChaptersMessage(), MessageIcon::kError);
            }
        });
    // The worker does not return until the box the last slice may have opened has closed.
    noChapters.WaitUntilClosed();
    // An overtaken listing counts as 0 chapters, even when the page had some.
    return done ? count : 0;
}

}  // namespace moying
