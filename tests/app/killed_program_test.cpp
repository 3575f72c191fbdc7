// The whole program killed while reading: started again on the same home, it opens the book from
// the shelf at the chapter and the line where it was killed. The program runs in children that
// are this test program itself, started in a child mode; the test kills them with SIGKILL, so
// nothing of the program's own ending runs.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_child.h"
#include "app/program_driver.h"
#include "app/test_site.h"
#include "gbk.h"
#include "library/sqlite_handles.h"
#include "reader/book_site.h"
#include "reader/reader_window.h"
#include "runtime/worker.h"

namespace moying::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set in the environment of a child: which run it is, and the test site's address.
constexpr char kRunVariable[] = "MOYING_KILLED_PROGRAM_RUN";
constexpr char kSiteVariable[] = "MOYING_KILLED_PROGRAM_SITE";
constexpr char kReadingRun[] = "reading";
constexpr char kResumingRun[] = "resuming";

// What a child says of the place on screen, on a line of its own.
constexpr char kPlacePrefix[] = "place ";

// Where a run stands: the chapter shown (its index and its link) and the first line in sight.
struct Place {
    int chapter = -1;
    qint64 offset = -1;
    std::string link;

    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << "chapter " << place.chapter << " (" << place.link << ") at offset "
               << place.offset;
}

// ---- The child: the program with a driver in its event loop. ----

QPlainTextEdit* TextBox() {
    return Find<QPlainTextEdit>(*Reader(), "编辑框1");
}

std::optional<Place> PlaceOnScreen() {
    ReaderWindow* reader = Reader();
    const int chapter = reader->ShownChapter();
    if (chapter < 0 || chapter >= reader->ChapterCount()) {
        return std::nullopt;
    }
    return Place{chapter, reader->FirstVisibleOffset(),
                 reader->BookOnScreen()->chapters[static_cast<size_t>(chapter)].link};
}

void Report(const Place& place) {
    std::fprintf(stderr, "%s%d %lld %s\n", kPlacePrefix, place.chapter,
                 static_cast<long long>(place.offset), place.link.c_str());
    std::fflush(stderr);
}

// Scrolls the text box to a line well down the chapter that does not begin its paragraph, so
// that the place is neither the top nor a paragraph's start.
void ScrollWellInside() {
    QScrollBar* bar = TextBox()->verticalScrollBar();
    int line = bar->maximum() * 3 / 5;
    const QTextDocument* document = TextBox()->document();
    while (line < bar->maximum() &&
           document->findBlockByLineNumber(line).firstLineNumber() == line) {
        ++line;
    }
    bar->setValue(line);
}

// First run: search, open the book found, go two chapters on and scroll into the third.
std::vector<DriverStep> ReadingSteps() {
    const std::vector<DriverStep> reading = {
        {"next chapter",
         [] {
             if (!ChapterSettled(0)) {
                 return false;
             }
             Find<QPushButton>(*Reader(), "按钮6")->click();
             return true;
         }},
        {"next chapter again",
         [] {
             if (!ChapterSettled(1)) {
                 return false;
             }
             Find<QPushButton>(*Reader(), "按钮6")->click();
             return true;
         }},
        {"scroll",
         [] {
             if (!ChapterSettled(2)) {
                 return false;
             }
             ScrollWellInside();
             return true;
         }},
        {"report",
         [] {
             const std::optional<Place> place = PlaceOnScreen();
             if (place) {
                 Report(*place);
             }
             return place.has_value();
         }},
    };
    std::vector<DriverStep> steps = SearchAndOpenSteps(QStringLiteral("斗罗"));
    steps.insert(steps.end(), reading.begin(), reading.end());
    return steps;
}

// Second run: open the book from the shelf and report where it shows once all has settled.
std::vector<DriverStep> ResumingSteps() {
    return {
        OpenShelfBookStep(),
        {"report",
         [settled = 0, last = std::optional<Place>()]() mutable {
             ReaderWindow* reader = Reader();
             if (reader == nullptr || !reader->isVisible() || LastChapterShown() < 0 ||
                 RunningWorkerCount() > 0) {
                 settled = 0;
                 return false;
             }
             // The same place over a few turns of the loop: nothing scrolls it any more.
             const std::optional<Place> place = PlaceOnScreen();
             settled = place && place == last ? settled + 1 : 0;
             last = place;
             if (settled < 10) {
                 return false;
             }
             Report(*place);
             return true;
         }},
    };
}

[[noreturn]] void RunChild(const std::string& run) {
    const char* site = std::getenv(kSiteVariable);
    RunDrivenProgram(run == kReadingRun ? ReadingSteps() : ResumingSteps(),
                     site != nullptr ? site : "");
}

// ---- The parent: starts the children, reads what they say and kills them. ----

// The program in a child on the test's home, running the steps of run.
class Child : public ProgramChild {
public:
    Child(const char* run, const std::string& site)
        : ProgramChild(
              {std::string(kRunVariable) + "=" + run, std::string(kSiteVariable) + "=" + site}) {}

    // The place the child reports, waiting up to timeout; nothing when it says none in time or
    // ends first.
    std::optional<Place> WaitForPlace(std::chrono::milliseconds timeout) {
        const std::optional<std::string> line = WaitForLine(kPlacePrefix, timeout);
        Place place;
        long long offset = -1;
        char link[512] = {};
        if (!line ||
            std::sscanf(line->c_str(), "%d %lld %511s", &place.chapter, &offset, link) != 3) {
            return std::nullopt;
        }
        place.offset = offset;
        place.link = link;
        return place;
    }
};

// The place the library holds for its one book; nothing when it holds none or cannot be read.
std::optional<Place> StoredPlace() {
    const SqliteDatabase db = OpenLibraryToRead();
    if (db == nullptr) {
        return std::nullopt;
    }
    SqliteStatement query(db.get(), "SELECT last_chapter_link, last_offset FROM books");
    if (!query.ok() || query.Step() != SQLITE_ROW || query.ColumnIsNull(0)) {
        return std::nullopt;
    }
    return Place{-1, query.ColumnInt(1), query.ColumnBytes(0)};
}

// Waits until the library on disk holds place; false when it still does not after timeout.
bool WaitUntilStored(const Place& place, std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const std::optional<Place> stored = StoredPlace();
        if (stored && stored->link == place.link && stored->offset == place.offset) {
            return true;
        }
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Chapters long enough to scroll, their paragraphs long enough to wrap over several lines.
std::vector<TestChapter> LongChapters() {
    std::vector<TestChapter> chapters = NumberedChapters(4);
    for (TestChapter& chapter : chapters) {
        for (int i = 1; i <= 60; ++i) {
            chapter.content += "<p>" + chapter.name + "第" + std::to_string(i) + "段：";
            for (int j = 0; j < 12; ++j) {
                chapter.content += "长夜漫漫，灯下读书，窗外细雨。";
            }
            chapter.content += "</p>";
        }
    }
    return chapters;
}

TEST(KilledProgramTest, StartedAgainItOpensTheBookAtTheLineItWasKilledAt) {
    if (const char* run = std::getenv(kRunVariable); run != nullptr) {
        RunChild(run);
    }
    TestSite site;
    BookSite books;
    ServeGbkBook(books, "/book/1/", LongChapters());
    site.SetSearchPage(Gbk("斗罗"), OneBookSearchPage(books.Base() + "/book/1/"));

    Place left;
    {
        Child reading(kReadingRun, site.Base());
        ASSERT_TRUE(reading.Started());
        const std::optional<Place> place = reading.WaitForPlace(40s);
        ASSERT_TRUE(place) << reading.Log();
        left = *place;
        EXPECT_EQ(left.chapter, 2);
        EXPECT_EQ(left.link, "/book/1/3.html");
        EXPECT_GT(left.offset, 0);
        ASSERT_TRUE(WaitUntilStored(left, 20s))
            << "reported " << left << ", the library holds "
            << (StoredPlace() ? ::testing::PrintToString(*StoredPlace()) : "nothing") << "\n"
            << reading.Log();
        ASSERT_TRUE(reading.Kill()) << reading.Log();
    }

    Child resuming(kResumingRun, site.Base());
    ASSERT_TRUE(resuming.Started());
    const std::optional<Place> found = resuming.WaitForPlace(40s);
    ASSERT_TRUE(found) << resuming.Log();
    EXPECT_EQ(*found, left) << resuming.Log();
    EXPECT_TRUE(resuming.Kill());
}

}  // namespace
}  // namespace moying::test
