// Colours for a popup: a menu or a drop-down list is a window of its own and takes no colours
// from the widget it drops from, so a dark window would drop down a light one.
#pragma once

class QPalette;
class QWidget;

namespace moying {

// Gives popup the colours, every one counting as set: a window resolves the colours that were
// only inherited where they came from against the program's palette instead. GUI thread.
void GivePopupColours(QWidget& popup, const QPalette& colours);

}  // namespace moying
