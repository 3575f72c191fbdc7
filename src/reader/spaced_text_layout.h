// The plain-text layout with room between lines and after paragraphs. The plain-text box lays
// its lines out one under the other and ignores block formats; this layout moves the lines of a
// block apart when the block is measured, which the box does before it draws or scrolls over
// the block. So only the blocks looked at are touched, however long the text, and a new text
// (setPlainText) needs nothing done to it.
#pragma once

#include "reader/line_breaks.h"

namespace moying {

// Built on the chapter text's line breaking: a block's lines are broken well first, then spaced.
class SpacedTextLayout : public ChapterTextLayout {
    Q_OBJECT

public:
    explicit SpacedTextLayout(QTextDocument* document);

    // lineSpacing: the height each line takes as a multiple of its own (1: as laid out);
    // paragraphSpacing: pixels after each block that holds text. The document is laid out again.
    void SetSpacing(double lineSpacing, int paragraphSpacing);
    double LineSpacing() const { return lineSpacing_; }
    int ParagraphSpacing() const { return paragraphSpacing_; }

    QRectF blockBoundingRect(const QTextBlock& block) const override;

private:
    // Puts the block's lines lineSpacing apart, the extra room shared above and below each;
    // the height they take.
    qreal SpaceLines(const QTextBlock& block) const;

    double lineSpacing_ = 1.0;
    int paragraphSpacing_ = 0;
};

}  // namespace moying
