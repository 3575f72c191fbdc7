#include "runtime/gui_runtime.h"

#include <QLibraryInfo>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/fonts.h"
#include "runtime/gui_dispatcher.h"
#include "web/fetch_thread.h"

namespace moying {
namespace {

// The default type of the program's controls: 9 points on the reference desktop.
constexpr int kDefaultFontPixels = 12;

}  // namespace

GuiRuntime::GuiRuntime(int argc, char** argv)
    : argc_(argc), application_(argc_, argv), dispatcher_(std::make_unique<GuiDispatcher>()) {
    // The message loop ends when the search window closes, also while message boxes that
    // workers opened are still on screen.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(CjkFont(kDefaultFontPixels));
    // Every text of the program is Chinese, so Qt's own (the buttons of message boxes, for one)
    // are too. Without the translations installed, Qt's English stays.
    if (qtTranslator_.load(QStringLiteral("qtbase_zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator_);
    }
    // From now on a fetch on this thread fails at once instead of freezing the windows.
    SetWindowThread(std::this_thread::get_id());
}

GuiRuntime::~GuiRuntime() {
    SetWindowThread({});
}

void GuiRuntime::AddExitRoutine(std::function<void()> routine) {
    exitRoutines_.push_back(std::move(routine));
}

int GuiRuntime::Run() {
    const int code = QApplication::exec();
    GuiDispatcher::BeginProgramEnd();
    for (auto routine = exitRoutines_.rbegin(); routine != exitRoutines_.rend(); ++routine) {
        (*routine)();
    }
    exitRoutines_.clear();
    return code;
}

void GuiRuntime::EndEventLoop() {
    GuiDispatcher::BeginProgramEnd();
    QApplication::exit(0);
}

void GuiRuntime::EndProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(code);
}

}  // namespace moying
