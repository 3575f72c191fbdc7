#include "reader/reader_window.h"

#include <QCloseEvent>

namespace moying {
namespace {

constexpr WindowForm kForm{50, 50, 912, 741};

}  // namespace

ReaderWindow::ReaderWindow(QWidget* owner) : Window(owner) {
    PlaceWindow(kForm);
    setWindowTitle(QString());
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (parentWidget() != nullptr) {
        parentWidget()->show();
    }
}

}  // namespace moying
