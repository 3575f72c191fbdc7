// A push button with a drop-down arrow on its side: a click on the button does the button's work;
// a click on the arrow, or Alt+Down or F4 while the button has the focus, drops down a menu of
// choices for that work. The menu pops up and the call returns: no nested event loop runs, as
// one would for a menu given to QPushButton::setMenu.
#pragma once

#include <QPushButton>

class QMenu;

namespace moying {

class SplitButton : public QPushButton {
    Q_OBJECT

public:
    SplitButton(const QString& text, QWidget* parent);

    // The choices the arrow drops down; owned by the button.
    QMenu* DropDown() const { return dropDown_; }
    // Drops the choices down below the button.
    void ShowDropDown();
    // The arrow's part of the button, in the button's coordinates.
    QRect ArrowRect() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* dropDown_;
};

}  // namespace moying
