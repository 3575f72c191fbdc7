/*
 * Draws a QPushButton with the style's menu arrow and splits its area. hitButton leaves out
 * ArrowRect, so a press there opens the owned QMenu through ShowDropDown instead of clicking the
 * button. The menu pops up without blocking and takes the button's palette whenever that changes.
 */
#include "runtime/split_button.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "runtime/popup_colours.h"

namespace moying {
namespace {

// Wide enough to hit, whatever the style draws.
constexpr int kLeastArrowWidth = 16;

}  // namespace

SplitButton::SplitButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), dropDown_(new QMenu(this)) {}

void SplitButton::ShowDropDown() {
    // A disabled button or an empty menu drops down nothing.
    if (!isEnabled() || dropDown_->isEmpty()) {
        return;
    }
    dropDown_->popup(mapToGlobal(rect().bottomLeft()));
}

QRect SplitButton::ArrowRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // A style that asks for 12 pixels still gets 16.
    const int width = std::max(kLeastArrowWidth,
                               style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this));
    // On a button 100 wide, the arrow spans x 84 to 99; visualRect mirrors it to the left edge in
    // a right-to-left layout.
    const QRect arrow(rect().right() - width + 1, 0, width, height());
    return QStyle::visualRect(layoutDirection(), rect(), arrow);
}

void SplitButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The menu drops down in the button's colours, a dark window's dark.
    if (event->type() == QEvent::PaletteChange) {
        GivePopupColours(*dropDown_, palette());
    }
}

void SplitButton::paintEvent(QPaintEvent*) {
    // The style draws the arrow, and keeps the caption clear of it, for a button with a menu.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::HasMenu;
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool SplitButton::hitButton(const QPoint& pos) const {
    return QPushButton::hitButton(pos) && !ArrowRect().contains(pos);
}

void SplitButton::mousePressEvent(QMouseEvent* event) {
    // The press never reaches QPushButton, so the button neither goes down nor clicks.
    if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
        event->accept();
        ShowDropDown();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void SplitButton::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    // Alt+Down counts only with Alt alone, and F4 only with no modifier.
    if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        event->accept();
        ShowDropDown();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace moying
