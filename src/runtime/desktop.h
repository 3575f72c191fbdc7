// Where the user's files go.
#pragma once

#include <QString>

namespace moying {

// The user's desktop directory as the desktop names it (XDG_DESKTOP_DIR), without a trailing
// separator; the home directory when there is none. It may not exist yet.
QString DesktopDirectory();

}  // namespace moying
