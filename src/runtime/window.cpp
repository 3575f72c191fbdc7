/*
 * Fits a form's frame onto the screen under its top-left corner, sizes the client area from that
 * frame, and lets a plain Enter click the window's own default button.
 */
#include "runtime/window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace moying {

Window::Window(QWidget* owner) : QWidget(owner, Qt::Window) {}

QRect FitToScreen(const QRect& frame, const QRect& available) {
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // The size is bounded first, so the clamp range never inverts: a 400x300 frame at x 1800 on a
    // 1920-wide area moves to x 1520.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(),
                               available.left() + available.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(),
                              available.top() + available.height() - fitted.height()));
    return fitted;
}

void Window::PlaceWindow(const WindowForm& form) {
    QRect frame(form.left, form.top, form.outerWidth, form.outerHeight);
    // With no screen at all, the frame is used without fitting.
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        frame = FitToScreen(frame, screen->availableGeometry());
    }
    // The controls that grow with the window take the change; the others keep their places.
    resize((frame.size() - form.FrameSize()).expandedTo(QSize(0, 0)));
    move(frame.topLeft());
}

void Window::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            for (QPushButton* button : findChildren<QPushButton*>()) {
                if (button->isDefault() && button->isEnabled() && button->isVisible() &&
                    button->window() == this) {
                    button->click();
                    event->accept();
                    return;
                }
            }
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace moying
