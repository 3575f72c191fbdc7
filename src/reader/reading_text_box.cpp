#include "reader/reading_text_box.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "reader/spaced_text_layout.h"

namespace moying {

ReadingTextBox::ReadingTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // The box takes a document laid out by the spacing layout in place of its own.
    auto* document = new QTextDocument(this);
    layout_ = new SpacedTextLayout(document);
    document->setDocumentLayout(layout_);
    setDocument(document);
    // The margins beside the column show the page's colour, not the window's.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ReadingTextBox::SetColumn(int margin, int lineLength) {
    margin_ = margin;
    lineLength_ = lineLength;
    PlaceColumn();
}

void ReadingTextBox::SetSpacing(double lineSpacing, int paragraphSpacing) {
    layout_->SetSpacing(lineSpacing, paragraphSpacing);
    viewport()->update();
}

void ReadingTextBox::PlaceColumn() {
    // The room for text: the box less its frame and the scroll bar, which stays at the edge;
    // counted whether it shows or not, so that the column stays put as a chapter grows.
    const int room = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    int left = std::min(margin_, room / 2);
    int right = left;
    if (lineLength_ > 0) {
        // A line of lineLength ideographs, and the document's margin on either side of it.
        const double perCharacter = QFontMetricsF(font()).horizontalAdvance(QChar(0x4E00));
        const int widest = static_cast<int>(std::ceil(perCharacter * lineLength_)) +
                           static_cast<int>(2 * document()->documentMargin());
        const int spare = room - left - right - widest;
        if (spare > 0) {
            left += spare / 2;
            right += spare - spare / 2;
        }
    }
    if (viewportMargins() != QMargins(left, 0, right, 0)) {
        setViewportMargins(left, 0, right, 0);
    }
}

void ReadingTextBox::resizeEvent(QResizeEvent* event) {
    PlaceColumn();
    QPlainTextEdit::resizeEvent(event);
}

void ReadingTextBox::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        PlaceColumn();
    }
}

}  // namespace moying
