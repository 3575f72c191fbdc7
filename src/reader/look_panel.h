// The reader's settings panel (设置): the theme, the font and its size, the spacing of lines and
// paragraphs, the margins and the largest line length. A window of its own beside the reader
// that never blocks it; each change is told at once.
#pragma once

#include <QWidget>

#include "reader/reading_look.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace moying {

class LookPanel : public QWidget {
    Q_OBJECT

public:
    explicit LookPanel(QWidget* reader);

    // Shows look, typeSize being the size in use, without telling it back as a change.
    void ShowLook(const ReadingLook& look, int typeSize);

signals:
    // A control was changed: the look it makes.
    void lookChosen(const ReadingLook& look);

protected:
    // The lists the choices drop down are windows of their own: they take the panel's colours.
    void changeEvent(QEvent* event) override;

private:
    void TellLook();

    ReadingLook shown_;
    int shownSize_ = 0;
    QComboBox* theme_ = nullptr;
    QComboBox* font_ = nullptr;
    QSpinBox* typeSize_ = nullptr;
    QDoubleSpinBox* lineSpacing_ = nullptr;
    QSpinBox* paragraphSpacing_ = nullptr;
    QSpinBox* margin_ = nullptr;
    QSpinBox* lineLength_ = nullptr;
};

}  // namespace moying
