// The whole program, run in a child process: it must end cleanly when the search window closes
// while workers still wait on the network or on a message box, and with every write to the
// library that the windows posted on disk.
#include "app/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/config_home.h"
#include "app/library_opening.h"
#include "app/search_window.h"
#include "app/search_window_fixture.h"
#include "app/single_instance.h"
#include "app/test_site.h"
#include "gbk.h"
#include "library/store_worker.h"
#include "runtime/edit_box.h"
#include "runtime/gui_test_support.h"
#include "runtime/worker.h"
#include "state/globals.h"

namespace moying::test {
namespace {

using namespace std::chrono_literals;

// What the child's window driver does; set before the program starts.
enum class Scenario { kFetchStalls, kMessageBoxOpen, kLibraryBusy, kAskedForward };
Scenario scenario;
TestSite* site = nullptr;

SearchWindow* FindSearchWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<SearchWindow*>(widget); window != nullptr) {
            return window;
        }
    }
    return nullptr;
}

bool MessageBoxOpen() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// A later start's request, made here as another process makes it: the minimised search window
// comes back, active, and is closed then.
void AskForTheWindow(SearchWindow* window) {
    window->showMinimized();
    if (SingleInstance(LibraryFolder()).role() != SingleInstance::Role::kForwarded) {
        std::fputs("the request was not sent\n", stderr);
        std::_Exit(3);
    }
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window, waited = 0]() mutable {
        if (!window->isMinimized() && window->isVisible() && window->isActiveWindow()) {
            std::fputs("came forward\n", stderr);
            window->close();
        } else if (++waited > 1000) {
            std::fputs("stayed back\n", stderr);
            std::_Exit(4);
        }
    });
    poll->start(10);
}

// Runs inside the child's message loop: search, wait until the search worker is blocked, close.
void DriveWindow() {
    SearchWindow* window = FindSearchWindow();
    if (window == nullptr) {
        std::fputs("no search window\n", stderr);
        std::_Exit(3);
    }
    if (scenario == Scenario::kLibraryBusy) {
        StoreWorker* library = window->Library();
        if (library == nullptr || !library->HasLibrary()) {
            std::fputs("no library\n", stderr);
            std::_Exit(3);
        }
        // The write waits behind a slow task, as a position saved on closing may.
        library->Post([](LibraryStore&) { std::this_thread::sleep_for(300ms); });
        library->Post([](LibraryStore& store) { store.SetSetting("last-write", "landed"); });
        window->close();
        return;
    }
    if (scenario == Scenario::kAskedForward) {
        AskForTheWindow(window);
        return;
    }
    auto* keyword = FindControl<EditBox>(*window, QStringLiteral("编辑框1"));
    keyword->setFocus();
    TypeText(keyword, QStringLiteral("慢"));
    QTest::mouseClick(FindControl<QPushButton>(*window, QStringLiteral("按钮1")), Qt::LeftButton);
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window] {
        const bool blocked = scenario == Scenario::kFetchStalls
                                 ? !site->Keywords("/modules/article/search.php").empty()
                                 : MessageBoxOpen();
        if (blocked && RunningWorkerCount() > 0) {
            window->close();
        }
    });
    poll->start(10);
}

void ScheduleDriver() {
    QTimer::singleShot(0, qApp, &DriveWindow);
}

void ReportReleasedGlobals() {
    if (BookIndexUrl.Get().empty() && SourceSiteBase.Get().empty()) {
        std::fputs("globals released\n", stderr);
    }
}

[[noreturn]] void RunAndClose(Scenario which) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/desktop.json",
           1);
    scenario = which;
    // Never destroyed: the program ends the process.
    static TestSite stalling;
    site = &stalling;
    if (which == Scenario::kFetchStalls) {
        site->Hold(Gbk("慢"));
    }
    std::at_quick_exit(&ReportReleasedGlobals);
    qAddPreRoutine(&ScheduleDriver);
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv, site->Addresses());
}

TEST(ProgramDeathTest, EndsCleanlyWhenClosedWhileASearchWaitsForTheSite) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndClose(Scenario::kFetchStalls), ::testing::ExitedWithCode(0),
                "globals released");
}

TEST(ProgramDeathTest, EndsCleanlyWhenClosedWhileASearchWaitsOnItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndClose(Scenario::kMessageBoxOpen), ::testing::ExitedWithCode(0),
                "globals released");
}

TEST(ProgramDeathTest, ALaterStartsRequestBringsTheWindowForward) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndClose(Scenario::kAskedForward), ::testing::ExitedWithCode(0), "came forward");
}

TEST(ProgramDeathTest, EndsWithEveryPostedWriteOnDisk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndClose(Scenario::kLibraryBusy), ::testing::ExitedWithCode(0),
                "globals released");
    // The child kept this program's data home; the library is in the program's own folder.
    LibraryOpening opening;
    const std::unique_ptr<LibraryStore> store =
        LibraryStore::Open(LibraryFile(DataHome() + QStringLiteral("/moying")), opening);
    ASSERT_NE(store, nullptr) << opening.error;
    EXPECT_EQ(opening.outcome, LibraryOpening::Outcome::kOpened);
    EXPECT_EQ(store->Setting("last-write"), "landed");
}

}  // namespace
}  // namespace moying::test
