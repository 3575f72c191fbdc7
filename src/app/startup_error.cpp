#include "app/startup_error.h"

#include <unistd.h>

#include <QEventLoop>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "runtime/gui_runtime.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

int startupExitCode = 0;

// Only the error matters now, and it has been printed. Qt's own messages about the display are
// no news to the user, and when none can be opened Qt would abort: the process ends as it would
// have without the box.
void EndOnFatalMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        std::_Exit(startupExitCode);
    }
}

// A platform or a display named in the environment; without one no window can open.
bool DisplayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ShowsStartupErrorBox(const StartupExit& exit, bool stderrIsTerminal) {
    return exit.code != 0 && !exit.standardError.empty() && !stderrIsTerminal;
}

void ShowStartupError(const StartupExit& exit) {
    QMessageBox box(QMessageBox::Critical, Caption("墨萤小说阅读器"),
                    QString::fromLocal8Bit(exit.standardError).trimmed(), QMessageBox::Ok);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
}

int EndStartup(const StartupExit& exit, int argc, char** argv) {
    std::fputs(exit.standardOutput.c_str(), stdout);
    std::fputs(exit.standardError.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    if (ShowsStartupErrorBox(exit, isatty(STDERR_FILENO) != 0) && DisplayNamed()) {
        startupExitCode = exit.code;
        qInstallMessageHandler(&EndOnFatalMessage);
        const GuiRuntime runtime(argc, argv);
        ShowStartupError(exit);
    }
    return exit.code;
}

}  // namespace moying
