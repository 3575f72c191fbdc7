// A top-level window of the program.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include "runtime/gui_thread.h"

namespace moying {

// Where a window's frame stands and how large it is, as the window's form gives them.
struct WindowForm {
    int left;
    int top;
    int outerWidth;
    int outerHeight;

    // The client area inside the frame; the reference desktop's frame takes 3 pixels at either
    // side and 31 in height.
    constexpr QSize ClientSize() const { return QSize(outerWidth - 6, outerHeight - 31); }
    // What the frame adds to the client area.
    constexpr QSize FrameSize() const {
        return QSize(outerWidth - ClientSize().width(), outerHeight - ClientSize().height());
    }
};

// frame (a window's outer rectangle) shrunk to no more than available's size and then moved, as
// little as it takes, to lie inside available. A frame that fits stays as it is.
QRect FitToScreen(const QRect& frame, const QRect& available);

class Window : public QWidget {
    Q_OBJECT

public:
    // With an owner the window is still a top-level window of its own, destroyed with its owner.
    explicit Window(QWidget* owner = nullptr);

    // Places the window's frame where the form says and gives it the form's client area; on a
    // screen whose available area is too small for that, the frame is shrunk to fit and moved
    // onto it (FitToScreen).
    void PlaceWindow(const WindowForm& form);

    GuiAccess Access() const { return scope_.Access(); }

protected:
    // Enter that no control took clicks the window's enabled default push button, as dialog
    // windows do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    GuiScope scope_;
};

}  // namespace moying
