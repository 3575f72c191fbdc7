// The child side of a ProgramChild: the real program with a driver in its event loop that takes
// steps as a person would, each once what it waits for has come.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace moying {
class ListView;
class ReaderWindow;
class SearchWindow;
}  // namespace moying

namespace moying::test {

// A step of the driver: acts when what it waits for has come, then answers true. The driver
// tries it every few milliseconds until then.
struct DriverStep {
    const char* name;
    std::function<bool()> run;
};

// Runs the program with siteBase as its source site and title-suggestion service, on the
// offscreen platform unless the environment names one; the steps run in turn in its event loop.
[[noreturn]] void RunDrivenProgram(std::vector<DriverStep> steps, const std::string& siteBase);

SearchWindow* FindSearchWindow();
ReaderWindow* Reader();
// The search window's result list (the shelf when no search has been made).
ListView* Results();
// The last chapter the reader said it showed; -1 before the first.
int LastChapterShown();

// A control of window by its form name, among its own children only: the reader repeats the
// search window's names.
template <typename Control>
Control* Find(const QWidget& window, const char* name) {
    return window.findChild<Control*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

void DoubleClickRow(ListView& list, int row);

// Searching for keyword, then opening the one book found.
std::vector<DriverStep> SearchAndOpenSteps(const QString& keyword);
// Opening the one book of the shelf.
DriverStep OpenShelfBookStep();

// The reader shows chapter in full and nothing more is on its way.
bool ChapterSettled(int chapter);

}  // namespace moying::test
