/*
 * A tool window of boxes for the reading look: theme, font, type size, line and paragraph spacing,
 * margin and line length. ShowLook fills the boxes with their signals blocked and remembers what
 * it showed in shown_ and shownSize_. Each edit made in a box then calls TellLook. TellLook starts
 * from shown_, takes every box's value, stores the result as the new shown_ and emits lookChosen.
 * So each edit builds on the look last shown or chosen, and filling the boxes never reports a
 * choice back.
 */
#include "reader/look_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <iterator>

#include "runtime/fonts.h"
#include "runtime/popup_colours.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

// The font the box reads in when no family was chosen.
const QString kDefaultFamily = QStringLiteral("Noto Sans CJK SC");

// The range starts at 0; the type size box raises its own minimum after this.
QSpinBox* NumberBox(QWidget* parent, const char* name, int largest, std::string_view suffix) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setRange(0, largest);
    box->setSuffix(Caption(suffix));
    // Typing a number changes the look once it is typed, not at each digit.
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

LookPanel::LookPanel(QWidget* reader) : QWidget(reader, Qt::Tool) {
    setWindowTitle(Caption("设置"));
    setObjectName(QStringLiteral("设置面板"));
    auto* form = new QFormLayout(this);

    theme_ = new QComboBox(this);
    theme_->setObjectName(QStringLiteral("主题"));
    // Items go in kReadingThemes order, and ShowLook picks an item by the theme's numeric value,
    // so the two must agree.
    for (ReadingTheme theme : kReadingThemes) {
        theme_->addItem(ThemeCaption(theme));
    }
    form->addRow(Caption("主题"), theme_);

    font_ = new QComboBox(this);
    font_->setObjectName(QStringLiteral("字体"));
    font_->addItems(ChineseFontFamilies());
    // The default family heads the list even when it is not installed, so a look without a chosen
    // family can still be shown.
    if (font_->findText(kDefaultFamily) < 0) {
        font_->insertItem(0, kDefaultFamily);
    }
    form->addRow(Caption("字体"), font_);

    typeSize_ = NumberBox(this, "字号", ReadingLook::kLargestType, " 磅");
    typeSize_->setMinimum(ReadingLook::kSmallestType);
    form->addRow(Caption("字号"), typeSize_);

    lineSpacing_ = new QDoubleSpinBox(this);
    lineSpacing_->setObjectName(QStringLiteral("行距"));
    lineSpacing_->setRange(ReadingLook::kSmallestLineSpacing, ReadingLook::kLargestLineSpacing);
    lineSpacing_->setDecimals(1);
    lineSpacing_->setSingleStep(0.1);
    lineSpacing_->setSuffix(Caption(" 倍"));
    lineSpacing_->setKeyboardTracking(false);
    form->addRow(Caption("行距"), lineSpacing_);

    paragraphSpacing_ = NumberBox(this, "段距", ReadingLook::kLargestParagraphSpacing, " 像素");
    form->addRow(Caption("段距"), paragraphSpacing_);
    margin_ = NumberBox(this, "边距", ReadingLook::kLargestMargin, " 像素");
    form->addRow(Caption("边距"), margin_);
    lineLength_ = NumberBox(this, "每行字数", ReadingLook::kLargestLineLength, " 字");
    // The value 0 shows as "不限" rather than as a number.
    lineLength_->setSpecialValueText(Caption("不限"));
    form->addRow(Caption("每行字数"), lineLength_);

    connect(theme_, &QComboBox::currentIndexChanged, this, [this] { TellLook(); });
    connect(font_, &QComboBox::currentIndexChanged, this, [this] { TellLook(); });
    // Keyboard tracking is off in every box, so each of these fires once for each finished value.
    for (QSpinBox* box : {typeSize_, paragraphSpacing_, margin_, lineLength_}) {
        connect(box, &QSpinBox::valueChanged, this, [this] { TellLook(); });
    }
    connect(lineSpacing_, &QDoubleSpinBox::valueChanged, this, [this] { TellLook(); });
}

void LookPanel::ShowLook(const ReadingLook& look, int typeSize) {
    // The blockers last until ShowLook returns, so setting the boxes emits nothing and TellLook is
    // not called.
    const QSignalBlocker themeBlock(theme_);
    const QSignalBlocker fontBlock(font_);
    const QSignalBlocker sizeBlock(typeSize_);
    const QSignalBlocker lineBlock(lineSpacing_);
    const QSignalBlocker paragraphBlock(paragraphSpacing_);
    const QSignalBlocker marginBlock(margin_);
    const QSignalBlocker lengthBlock(lineLength_);
    shown_ = look;
    // TellLook compares the size box with this to tell whether the size was changed in the panel.
    shownSize_ = typeSize;
    theme_->setCurrentIndex(static_cast<int>(look.theme));
    const QString family = look.fontFamily.isEmpty() ? kDefaultFamily : look.fontFamily;
    if (font_->findText(family) < 0) {
        // A family remembered from a font since removed still shows for what it is.
        font_->addItem(family);
    }
    font_->setCurrentText(family);
    typeSize_->setValue(typeSize);
    lineSpacing_->setValue(look.lineSpacing);
    paragraphSpacing_->setValue(look.paragraphSpacing);
    margin_->setValue(look.margin);
    lineLength_->setValue(look.lineLength);
}

void LookPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Both the popup's list and the window that holds it take the panel's new palette.
        for (QComboBox* choices : {theme_, font_}) {
            GivePopupColours(*choices->view(), palette());
            GivePopupColours(*choices->view()->window(), palette());
        }
    }
}

void LookPanel::TellLook() {
    ReadingLook look = shown_;
    // The clamp maps an index of -1, from a combo box with no current item, to the first theme,
    // and any larger index to the last.
    look.theme = kReadingThemes[std::clamp<int>(theme_->currentIndex(), 0,
                                                static_cast<int>(std::size(kReadingThemes)) - 1)];
    // The default family stays "none chosen", so the look of a person who never chose one
    // follows the program's.
    const QString family = font_->currentText();
    // If the shown look had no family and the box still shows the default, the family stays empty.
    // A look that named the default family explicitly keeps it.
    look.fontFamily = family == kDefaultFamily && shown_.fontFamily.isEmpty() ? QString() : family;
    // The box's own size stays unchosen until the size is changed here.
    if (typeSize_->value() != shownSize_) {
        look.typeSize = typeSize_->value();
        shownSize_ = typeSize_->value();
    }
    look.lineSpacing = lineSpacing_->value();
    look.paragraphSpacing = paragraphSpacing_->value();
    look.margin = margin_->value();
    look.lineLength = lineLength_->value();
    // The next edit then starts from this look, not from the one ShowLook gave.
    shown_ = look;
    emit lookChosen(look);
}

}  // namespace moying
