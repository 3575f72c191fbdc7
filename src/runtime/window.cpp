#include "runtime/window.h"

#include <QKeyEvent>
#include <QPushButton>

namespace moying {

Window::Window(QWidget* owner) : QWidget(owner, Qt::Window) {}

void Window::PlaceWindow(const WindowForm& form) {
    resize(form.ClientSize());
    move(form.left, form.top);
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
