// A single-line edit box that reports getting and losing the keyboard focus.
#pragma once

#include <QLineEdit>

namespace moying {

class EditBox : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void gotFocus();
    void lostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace moying
