// The whole program killed while reading: started again on the same home, it opens the book from
// the shelf at the chapter and the line where it was killed. The program runs in children that
// are this test program itself, started in a child mode; the test kills them with SIGKILL, so
// nothing of the program's own ending runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/config_home.h"
#include "app/library_opening.h"
#include "app/program.h"
#include "app/search_window.h"
#include "app/test_site.h"
#include "gbk.h"
#include "library/sqlite_handles.h"
#include "reader/book_site.h"
#include "reader/reader_window.h"
#include "runtime/edit_box.h"
#include "runtime/list_view.h"
#include "runtime/worker.h"

extern char** environ;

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

// A step of the driver: acts when what it waits for has come, then answers true.
struct Step {
    const char* name;
    std::function<bool()> run;
};

std::vector<Step> steps;
size_t nextStep = 0;
int lastChapterShown = -1;

SearchWindow* FindSearchWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<SearchWindow*>(widget); window != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// A control of window by its form name, among its own children only: the reader repeats the
// search window's names.
template <typename Control>
Control* Find(const QWidget& window, const char* name) {
    return window.findChild<Control*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

ReaderWindow* Reader() {
    SearchWindow* window = FindSearchWindow();
    return window != nullptr ? window->Reader() : nullptr;
}

ListView* Results() {
    SearchWindow* window = FindSearchWindow();
    return window != nullptr ? Find<ListView>(*window, "超级列表框1") : nullptr;
}

QPlainTextEdit* TextBox() {
    return Find<QPlainTextEdit>(*Reader(), "编辑框1");
}

void DoubleClickRow(ListView& list, int row) {
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// The reader shows chapter in full and nothing more is on its way.
bool ChapterSettled(int chapter) {
    ReaderWindow* reader = Reader();
    return reader != nullptr && reader->isVisible() && lastChapterShown == chapter &&
           reader->ShownChapter() == chapter && RunningWorkerCount() == 0;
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
std::vector<Step> ReadingSteps() {
    return {
        {"search",
         [] {
             SearchWindow* window = FindSearchWindow();
             if (window == nullptr || Results() == nullptr) {
                 return false;
             }
             auto* keyword = Find<EditBox>(*window, "编辑框1");
             keyword->setFocus();
             keyword->setText(QStringLiteral("斗罗"));
             Find<QPushButton>(*window, "按钮1")->click();
             return true;
         }},
        {"open the book found",
         [] {
             SearchWindow* window = FindSearchWindow();
             if (window->IsSearchBusy() || window->IsShowingShelf() || Results()->RowCount() != 1) {
                 return false;
             }
             DoubleClickRow(*Results(), 0);
             return true;
         }},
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
}

// Second run: open the book from the shelf and report where it shows once all has settled.
std::vector<Step> ResumingSteps() {
    return {
        {"open the shelf book",
         [] {
             SearchWindow* window = FindSearchWindow();
             if (window == nullptr || !window->IsShowingShelf() || Results()->RowCount() != 1) {
                 return false;
             }
             DoubleClickRow(*Results(), 0);
             return true;
         }},
        {"report",
         [settled = 0, last = std::optional<Place>()]() mutable {
             ReaderWindow* reader = Reader();
             if (reader == nullptr || !reader->isVisible() || lastChapterShown < 0 ||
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

// Runs once the program's event loop has started, when its windows exist.
void DriveProgram() {
    ReaderWindow* reader = Reader();
    if (reader == nullptr) {
        std::fputs("no reader window\n", stderr);
        std::_Exit(3);
    }
    QObject::connect(reader, &ReaderWindow::chapterShown, reader,
                     [](int chapter) { lastChapterShown = chapter; });
    auto* poll = new QTimer(reader);
    QObject::connect(poll, &QTimer::timeout, reader, [] {
        if (nextStep < steps.size() && steps[nextStep].run()) {
            std::fprintf(stderr, "step done: %s\n", steps[nextStep].name);
            ++nextStep;
        }
    });
    poll->start(20);
}

void ScheduleDriver() {
    QTimer::singleShot(0, qApp, &DriveProgram);
}

[[noreturn]] void RunChild(const std::string& run) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM",
               "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/desktop.json", 1);
    }
    steps = run == kReadingRun ? ReadingSteps() : ResumingSteps();
    qAddPreRoutine(&ScheduleDriver);
    const char* site = std::getenv(kSiteVariable);
    const Text base = site != nullptr ? site : "";
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv, SiteAddresses{base, {}, base});
}

// ---- The parent: starts the children, reads what they say and kills them. ----

// This test program run again in a child mode, its stderr on a pipe.
class Child {
public:
    Child(const char* run, const std::string& site) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            variables.emplace_back(*entry);
        }
        variables.push_back(std::string(kRunVariable) + "=" + run);
        variables.push_back(std::string(kSiteVariable) + "=" + site);
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        std::string filter = "--gtest_filter=";
        filter += ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        filter += ".";
        filter += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter.data(), nullptr};

        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
        // Not the test's servers nor anything else of the parent's.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        if (posix_spawn(&pid_, self, &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        output_ = pipe[0];
    }

    ~Child() {
        if (pid_ > 0) {
            Kill();
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0 && output_ >= 0; }

    // The place the child reports, waiting up to timeout; nothing when it says none in time or
    // ends first.
    std::optional<Place> WaitForPlace(std::chrono::milliseconds timeout) {
        const Clock::time_point end = Clock::now() + timeout;
        for (;;) {
            if (std::optional<Place> place = ReportedPlace()) {
                return place;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms || !ReadSome(static_cast<int>(left.count()))) {
                return ReportedPlace();
            }
        }
    }

    // SIGKILL, then the end of the process; true when that signal ended it.
    bool Kill() {
        if (pid_ <= 0) {
            return false;  // never kill(-1, …): that would reach every process of the user
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        const bool waited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Everything the child has written to stderr so far.
    const std::string& Log() {
        while (ReadSome(0)) {
        }
        return log_;
    }

private:
    // Reads what has come within timeoutMs; false when nothing came or the child closed its end.
    bool ReadSome(int timeoutMs) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t count = ::read(output_, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        log_.append(buffer, static_cast<size_t>(count));
        return true;
    }

    // The first place line in the log.
    std::optional<Place> ReportedPlace() const {
        size_t end = 0;
        for (size_t start = 0; (end = log_.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = log_.substr(start, end - start);
            if (!line.starts_with(kPlacePrefix)) {
                continue;
            }
            Place place;
            long long offset = -1;
            char link[512] = {};
            if (std::sscanf(line.c_str() + sizeof kPlacePrefix - 1, "%d %lld %511s", &place.chapter,
                            &offset, link) == 3) {
                place.offset = offset;
                place.link = link;
                return place;
            }
        }
        return std::nullopt;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string log_;
};

// The place the library holds for its one book; nothing when it holds none or cannot be read.
std::optional<Place> StoredPlace() {
    const std::string file = LibraryFile(DataHome() + QStringLiteral("/moying")).string();
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const SqliteDatabase db(opened);
    if (result != SQLITE_OK) {
        return std::nullopt;
    }
    sqlite3_busy_timeout(db.get(), 1000);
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

// The site's result page with one row, whose book is at indexAddress.
std::string SearchPage(const std::string& indexAddress) {
    std::string page = Fixture("search_one_row.html");
    const std::string listed = "href=\"/book/9/\"";
    const size_t at = page.find(listed);
    if (at != std::string::npos) {
        page.replace(at, listed.size(), "href=\"" + indexAddress + "\"");
    }
    return page;
}

TEST(KilledProgramTest, StartedAgainItOpensTheBookAtTheLineItWasKilledAt) {
    if (const char* run = std::getenv(kRunVariable); run != nullptr) {
        RunChild(run);
    }
    TestSite site;
    BookSite books;
    ServeGbkBook(books, "/book/1/", LongChapters());
    site.SetSearchPage(Gbk("斗罗"), SearchPage(books.Base() + "/book/1/"));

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
