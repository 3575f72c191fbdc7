/*
 * Maps a key press to a scroll-bar action for the reading text, going by the key and its exact
 * modifiers.
 */
#include "reader/paging_keys.h"

#include <QKeyEvent>

namespace moying {

QAbstractSlider::SliderAction PagingActionFor(const QKeyEvent& key) {
    // Dropping the keypad flag lets the number pad's Page Up, Home and End count as the plain
    // keys. Any other extra modifier, such as Ctrl with Page Down, gives no action.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        if (key.key() == Qt::Key_PageUp) {
            return QAbstractSlider::SliderPageStepSub;
        }
        if (key.key() == Qt::Key_PageDown || key.key() == Qt::Key_Space) {
            return QAbstractSlider::SliderPageStepAdd;
        }
    } else if (modifiers == Qt::ShiftModifier && key.key() == Qt::Key_Space) {
        return QAbstractSlider::SliderPageStepSub;
    } else if (modifiers == Qt::ControlModifier) {
        if (key.key() == Qt::Key_Home) {
            return QAbstractSlider::SliderToMinimum;
        }
        if (key.key() == Qt::Key_End) {
            return QAbstractSlider::SliderToMaximum;
        }
    }
    return QAbstractSlider::SliderNoAction;
}

}  // namespace moying
