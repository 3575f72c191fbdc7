// The end of a start that stops before any window opens (see command_line.h). Its texts go to
// stdout and stderr; an error is also shown in a message box when no terminal shows stderr, as
// when the program was started from the desktop's menu.
#pragma once

#include "app/site_settings.h"

namespace moying {

// Whether exit's error is also shown in a box: it is an error and stderr is no terminal.
bool ShowsStartupErrorBox(const StartupExit& exit, bool stderrIsTerminal);

// GUI thread, with the application object and no message loop running: shows exit's error in an
// error box and returns once the box is closed.
void ShowStartupError(const StartupExit& exit);

// Prints exit's texts and, when ShowsStartupErrorBox holds for the real stderr and a display
// can be opened, shows the error box too. Answers the process's exit code.
int EndStartup(const StartupExit& exit, int argc, char** argv);

}  // namespace moying
