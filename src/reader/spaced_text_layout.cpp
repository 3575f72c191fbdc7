#include "reader/spaced_text_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace moying {

SpacedTextLayout::SpacedTextLayout(QTextDocument* document) : ChapterTextLayout(document) {}

void SpacedTextLayout::SetSpacing(double lineSpacing, int paragraphSpacing) {
    if (lineSpacing == lineSpacing_ && paragraphSpacing == paragraphSpacing_) {
        return;
    }
    lineSpacing_ = lineSpacing;
    paragraphSpacing_ = paragraphSpacing;
    // Every block is laid out afresh, and measured (and spaced) again as it comes into sight.
    documentChanged(0, 0, document()->characterCount());
    // The box measures its scroll range again: the lines are as many, the page holds fewer.
    emit documentSizeChanged(documentSize());
    requestUpdate();
}

qreal SpacedTextLayout::SpaceLines(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    qreal y = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal extra = line.height() * (lineSpacing_ - 1.0);
        line.setPosition(QPointF(line.position().x(), y + extra / 2));
        y += line.height() + extra;
    }
    return y;
}

QRectF SpacedTextLayout::blockBoundingRect(const QTextBlock& block) const {
    QRectF bounds = ChapterTextLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible()) {
        return bounds;
    }
    if (lineSpacing_ != 1.0 && block.layout() != nullptr) {
        // The base lays a block out when it is first measured; the lines are placed again each
        // time, which costs a few assignments and finds them wherever a new layout put them.
        // The room under the last line counts, which the lines' own bounds leave out.
        qreal height = SpaceLines(block);
        if (!block.next().isValid()) {
            height += document()->documentMargin();
        }
        bounds.setHeight(std::max(bounds.height(), height));
    }
    // An empty line between paragraphs, as many chapters bring, is no paragraph of its own.
    if (block.length() > 1) {
        bounds.setHeight(bounds.height() + paragraphSpacing_);
    }
    return bounds;
}

}  // namespace moying
