// Letting the windows repaint and react in the middle of long work.
#pragma once

namespace moying {

// On the GUI thread: handles the pending window events. On any other thread: nothing.
void ProcessGuiEvents();

}  // namespace moying
