// The keys that page through the chapter text wherever the focus is but the chapter list.
#pragma once

#include <QAbstractSlider>

class QKeyEvent;

namespace moying {

// What key does to the text's scroll bar: Page Up and Shift+Space a page back, Page Down and
// Space a page on, Ctrl+Home and Ctrl+End to the start and the end; SliderNoAction for any
// other key.
QAbstractSlider::SliderAction PagingActionFor(const QKeyEvent& key);

}  // namespace moying
