/*
 * Pumps pending Qt events, but only when called on the GUI thread.
 */
#include "runtime/process_events.h"

#include <QCoreApplication>

#include "runtime/gui_thread.h"

namespace moying {

void ProcessGuiEvents() {
    if (IsGuiThread()) {
        QCoreApplication::processEvents();
    }
}

}  // namespace moying
