/*
 * Asserts that a fetch runs off the GUI thread; Q_ASSERT_X is compiled out in release builds.
 */
#include "runtime/fetch_guard.h"

#include <QtGlobal>

#include "runtime/gui_thread.h"

namespace moying {

void CheckFetchOffGuiThread() {
    Q_ASSERT_X(!IsGuiThread(), "WebFetch", "no network call runs on the GUI thread");
}

}  // namespace moying
