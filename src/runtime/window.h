// A top-level window of the program.
#pragma once

#include <QWidget>

#include "runtime/gui_thread.h"

namespace moying {

class Window : public QWidget {
    Q_OBJECT

public:
    // With an owner the window is still a top-level window of its own, destroyed with its owner.
    explicit Window(QWidget* owner = nullptr);

    // Places the window's frame at (left, top) and makes its client area width x height.
    void PlaceWindow(int left, int top, int width, int height);

    GuiAccess Access() const { return scope_.Access(); }

protected:
    // Enter that no control took clicks the window's enabled default push button, as dialog
    // windows do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    GuiScope scope_;
};

}  // namespace moying
