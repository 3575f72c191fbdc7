#include "app/program.h"

#include "app/search_window.h"
#include "runtime/gui_runtime.h"
#include "state/globals.h"

namespace moying {

void RunProgram(int argc, char** argv, const SiteAddresses& sites) {
    GuiRuntime runtime(argc, argv);
    runtime.AddExitRoutine(&ReleaseGlobals);
    SearchWindow window(sites);
    QObject::connect(&window, &SearchWindow::closed, &window,
                     [&runtime] { runtime.EndEventLoop(); });
    window.show();
    const int code = runtime.Run();
    // Workers may still be blocked in a fetch; nothing they could reach is destroyed.
    GuiRuntime::EndProcess(code);
}

}  // namespace moying
