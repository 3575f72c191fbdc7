/*
 * Copies a palette onto a popup with every colour role marked as explicitly set.
 */
#include "runtime/popup_colours.h"

#include <QPalette>
#include <QWidget>

namespace moying {

void GivePopupColours(QWidget& popup, const QPalette& colours) {
    QPalette set = colours;
    set.setResolveMask(~QPalette::ResolveMask{0});
    popup.setPalette(set);
}

}  // namespace moying
