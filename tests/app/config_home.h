// Every app test program keeps the program's files (moying.ini, state.ini, the library) in a
// temporary home, made before the first test, so that the user's own are never read or
// written.
#pragma once

#include <QString>

namespace moying::test {

// The directory that XDG_CONFIG_HOME names while the tests run.
QString ConfigHome();

// The directory that XDG_DATA_HOME names while the tests run: the library is in its "moying".
QString DataHome();

}  // namespace moying::test
