/*
 * Lets QLineEdit handle focus first, then emits the matching signal with the focus state already
 * updated.
 */
#include "runtime/edit_box.h"

namespace moying {

void EditBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit gotFocus();
}

void EditBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}

}  // namespace moying
