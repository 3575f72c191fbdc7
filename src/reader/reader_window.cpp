#include "reader/reader_window.h"

#include <QCloseEvent>

namespace moying {
namespace {

// The frame stands at 50,50 and measures 912 x 741 on a desktop whose frame takes 3 pixels at
// either side and 31 in height.
constexpr int kLeft = 50;
constexpr int kTop = 50;
constexpr int kClientWidth = 906;
constexpr int kClientHeight = 710;

}  // namespace

ReaderWindow::ReaderWindow(QWidget* owner) : Window(owner) {
    PlaceWindow(kLeft, kTop, kClientWidth, kClientHeight);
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
