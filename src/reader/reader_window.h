// The reader window: one book at a time. Created hidden by its owner, the search window, and
// never destroyed before it.
#pragma once

#include "runtime/window.h"

namespace moying {

class ReaderWindow : public Window {
    Q_OBJECT

public:
    explicit ReaderWindow(QWidget* owner);

protected:
    // The close box only hides the reader and brings its owner back.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace moying
