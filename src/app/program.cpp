#include "app/program.h"

#include <QCoreApplication>
#include <QSettings>
#include <cstdio>
#include <memory>
#include <string>

#include "app/download_settings.h"
#include "app/library_opening.h"
#include "app/remembered_look.h"
#include "app/search_window.h"
#include "app/single_instance.h"
#include "app/site_settings.h"
#include "library/store_worker.h"
#include "reader/reader_window.h"
#include "runtime/gui_runtime.h"
#include "state/globals.h"

namespace moying {
namespace {

// Exit codes of a start that finds the program already running.
constexpr int kForwardedExitCode = 0;
constexpr int kUnansweredExitCode = 1;

void BringForward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

// Another start asked for the program: the reader when it shows, else the search window.
void ComeForward(SearchWindow& window) {
    ReaderWindow* reader = window.Reader();
    if (reader == nullptr) {
        return;  // the search window has closed and the program is ending
    }
    BringForward(reader->isVisible() ? static_cast<QWidget&>(*reader) : window);
}

}  // namespace

void RunProgram(int argc, char** argv, const SiteAddresses& sites) {
    // Names the data folder: $XDG_DATA_HOME/moying.
    QCoreApplication::setApplicationName(QStringLiteral("moying"));
    GuiRuntime runtime(argc, argv);
    const QString folder = LibraryFolder();
    // Decided before the library opens, so that two programs never write it at once.
    SingleInstance instance(folder);
    switch (instance.role()) {
        case SingleInstance::Role::kForwarded:
            GuiRuntime::EndProcess(kForwardedExitCode);
        case SingleInstance::Role::kUnanswered:
            std::fputs("moying: the program already runs but does not answer\n", stderr);
            GuiRuntime::EndProcess(kUnansweredExitCode);
        case SingleInstance::Role::kFirst:
        case SingleInstance::Role::kUnguarded:
            break;
    }
    runtime.AddExitRoutine(&ReleaseGlobals);

    // Opened before any window shows, so no window waits for it. Never destroyed: workers may
    // still hold it when the process ends.
    LibraryOpening opening;
    std::unique_ptr<LibraryStore> store = OpenLibrary(folder, opening);
    const RememberedLook look = ReadRememberedLook(store.get());
    StoreWorker library(std::move(store));
    // Newest first: later starts stop asking this program, then every write posted so far,
    // the positions saved as the windows closed among them, reaches the disk.
    runtime.AddExitRoutine([&library] { library.Drain(); });
    runtime.AddExitRoutine([&instance] { instance.StopAnswering(); });

    SearchWindow window(sites, &library);
    ApplyRememberedLook(window, look);
    const std::unique_ptr<QSettings> settings = OpenSiteSettings();
    const DownloadSettings download = ReadDownloadSettings(*settings);
    for (const std::string& warning : download.warnings) {
        std::fprintf(stderr, "moying: %s: %s\n", settings->fileName().toLocal8Bit().constData(),
                     warning.c_str());
    }
    window.Reader()->SetDownloadPolicy(download.policy);
    QObject::connect(&window, &SearchWindow::closed, &window, [&runtime, &window, &library] {
        RememberSearchWindowPlace(window, &library);
        runtime.EndEventLoop();
    });
    QObject::connect(&instance, &SingleInstance::windowRequested, &window,
                     [&window] { ComeForward(window); });
    window.show();
    TellLibraryOpening(opening, LibraryFile(folder));
    const int code = runtime.Run();
    // Workers may still be blocked in a fetch; nothing they could reach is destroyed.
    GuiRuntime::EndProcess(code);
}

}  // namespace moying
