// A top-level window of the program.
#pragma once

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
};

class Window : public QWidget {
    Q_OBJECT

public:
    // With an owner the window is still a top-level window of its own, destroyed with its owner.
    explicit Window(QWidget* owner = nullptr);

    // Places the window's frame where the form says and gives it the form's client area.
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
