// The whole program, run in a child process, closed while the reader's work is under way: it
// must end at once and cleanly, and leave no half-written book behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/book_search.h"
#include "app/program.h"
#include "app/search_window.h"
#include "gbk.h"
#include "reader/book_site.h"
#include "reader/reader_window.h"
#include "runtime/worker.h"
#include "state/globals.h"

namespace moying::test {
namespace {

// What the reader is doing when the search window closes.
enum class Moment { kIndexLoad, kChapterLoad, kPacking };
Moment moment;
BookSite* site = nullptr;

SearchWindow* FindSearchWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<SearchWindow*>(widget); window != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// The path whose reply never comes, so that the work waits on it.
const char* HeldPath() {
    switch (moment) {
        case Moment::kIndexLoad:
            return "/book/1/";
        case Moment::kChapterLoad:
            return "/book/1/1.html";
        case Moment::kPacking:
            break;
    }
    return "/book/1/2.html";
}

// Runs inside the child's message loop: open a book, start packing if asked, close when the
// work waits on the site.
void DriveWindows() {
    SearchWindow* window = FindSearchWindow();
    if (window == nullptr || window->Reader() == nullptr) {
        std::fputs("no windows\n", stderr);
        std::_Exit(3);
    }
    OpenBook(*window, site->Base() + "/book/1/", Gbk("斗破苍穹"));
    window->hide();
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window] {
        ReaderWindow* reader = window->Reader();
        if (moment == Moment::kPacking && site->RequestCount("/book/1/1.html") == 1 &&
            RunningWorkerCount() == 0) {
            reader->findChild<QPushButton*>(QStringLiteral("按钮2"))->click();
        }
        if (site->RequestCount(HeldPath()) > 0 && RunningWorkerCount() > 0) {
            window->close();
        }
    });
    poll->start(5);
}

void ScheduleDriver() {
    QTimer::singleShot(0, qApp, &DriveWindows);
}

void ReportReleasedGlobals() {
    if (BookIndexUrl.Get().empty()) {
        std::fputs("globals released\n", stderr);
    }
}

[[noreturn]] void RunAndClose(Moment which, const QString& config) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    moment = which;
    // Never destroyed: the program ends the process.
    static BookSite stalling;
    site = &stalling;
    ServeGbkBook(stalling, "/book/1/", NumberedChapters(3));
    stalling.Hold(HeldPath());
    std::at_quick_exit(&ReportReleasedGlobals);
    qAddPreRoutine(&ScheduleDriver);
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    const std::string base = stalling.Base();
    RunProgram(1, argv, SiteAddresses{base, base, base});
}

TEST(ReaderProgramDeathTest, EndsCleanlyWhenClosedDuringTheReadersWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Moment which : {Moment::kIndexLoad, Moment::kChapterLoad, Moment::kPacking}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString desktop = home.path() + QStringLiteral("/desktop");
        std::ofstream(home.filePath(QStringLiteral("user-dirs.dirs")).toStdString())
            << "XDG_DESKTOP_DIR=\"" << desktop.toStdString() << "\"\n";
        EXPECT_EXIT(RunAndClose(which, home.path()), ::testing::ExitedWithCode(0),
                    "globals released")
            << static_cast<int>(which);
        EXPECT_TRUE(QDir(desktop).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "no book, whole or half, after a close during packing";
    }
}

}  // namespace
}  // namespace moying::test
