// Every app test program keeps the program's files (moying.ini, state.ini) in a temporary
// configuration home, made before the first test, so that the user's own are never read or
// written.
#pragma once

#include <QString>

namespace moying::test {

// The directory that XDG_CONFIG_HOME names while the tests run.
QString ConfigHome();

}  // namespace moying::test
