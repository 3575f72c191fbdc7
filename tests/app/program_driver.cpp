/*
 * Runs the real program in this process with a driver in its event loop. RunDrivenProgram stores
 * the steps and registers a pre-routine that queues DriveProgram once the application object
 * exists. DriveProgram records each chapter the reader reports and starts a 20 ms timer that tries
 * the current step. The timer moves to the next step and prints "step done: <name>" to stderr only
 * when the step answers true, so a parent can wait line by line. Steps find controls by form name,
 * and ChapterSettled lets a step wait until the reader is at rest.
 */
#include "app/program_driver.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "app/search_window.h"
#include "reader/reader_window.h"
#include "runtime/edit_box.h"
#include "runtime/list_view.h"
#include "runtime/worker.h"

namespace moying::test {
namespace {

// State shared by the timer lambdas, touched only from the GUI thread; nextStep indexes the step
// still to be tried.
std::vector<DriverStep> steps;
size_t nextStep = 0;
int lastChapterShown = -1;

// Runs once the program's event loop has started, when its windows exist.
void DriveProgram() {
    ReaderWindow* reader = Reader();
    if (reader == nullptr) {
        std::fputs("no reader window\n", stderr);
        // _Exit ends the process with code 3 without running destructors or exit handlers.
        std::_Exit(3);
    }
    QObject::connect(reader, &ReaderWindow::chapterShown, reader,
                     [](int chapter) { lastChapterShown = chapter; });
    // The timer is parented to the reader, so it goes when the reader does. A step is tried only
    // after every earlier step has answered true.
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
    // The pre-routine runs while the application object is being built; the zero-delay shot waits
    // until the event loop runs.
    QTimer::singleShot(0, qApp, &DriveProgram);
}

}  // namespace

void RunDrivenProgram(std::vector<DriverStep> driverSteps, const std::string& siteBase) {
    // An environment that already names a platform keeps it.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM",
               "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/desktop.json", 1);
    }
    steps = std::move(driverSteps);
    qAddPreRoutine(&ScheduleDriver);
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    // siteBase serves as both the source site and the title-suggestion service; the middle address
    // is left empty.
    RunProgram(1, argv, SiteAddresses{siteBase, {}, siteBase});
}

SearchWindow* FindSearchWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<SearchWindow*>(widget); window != nullptr) {
            return window;
        }
    }
    return nullptr;
}

ReaderWindow* Reader() {
    SearchWindow* window = FindSearchWindow();
    return window != nullptr ? window->Reader() : nullptr;
}

ListView* Results() {
    SearchWindow* window = FindSearchWindow();
    return window != nullptr ? Find<ListView>(*window, "超级列表框1") : nullptr;
}

int LastChapterShown() {
    return lastChapterShown;
}

// The row's centre comes from its visual rectangle; a single click selects the row before the
// double click opens it.
void DoubleClickRow(ListView& list, int row) {
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

std::vector<DriverStep> SearchAndOpenSteps(const QString& keyword) {
    return {
        {"search",
         [keyword] {
             SearchWindow* window = FindSearchWindow();
             if (window == nullptr || Results() == nullptr) {
                 return false;
             }
             auto* box = Find<EditBox>(*window, "编辑框1");
             box->setFocus();
             box->setText(keyword);
             Find<QPushButton>(*window, "按钮1")->click();
             return true;
         }},
        {"open the book found",
         [] {
             SearchWindow* window = FindSearchWindow();
             // Waits until the search has finished and left exactly one row of results rather than
             // the shelf.
             if (window->IsSearchBusy() || window->IsShowingShelf() || Results()->RowCount() != 1) {
                 return false;
             }
             DoubleClickRow(*Results(), 0);
             return true;
         }},
    };
}

DriverStep OpenShelfBookStep() {
    return {"open the shelf book", [] {
                SearchWindow* window = FindSearchWindow();
                if (window == nullptr || !window->IsShowingShelf() || Results()->RowCount() != 1) {
                    return false;
                }
                DoubleClickRow(*Results(), 0);
                return true;
            }};
}

// The reader must be visible, have signalled this chapter and show it, with no worker still
// running.
bool ChapterSettled(int chapter) {
    ReaderWindow* reader = Reader();
    return reader != nullptr && reader->isVisible() && lastChapterShown == chapter &&
           reader->ShownChapter() == chapter && RunningWorkerCount() == 0;
}

}  // namespace moying::test
