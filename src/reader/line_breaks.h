// Chinese line breaking in the chapter text box: no line starts with a closing mark (，。」…)
// nor ends with an opening one (“《…).
#pragma once

#include <QPlainTextDocumentLayout>

namespace moying {

// Qt's own breaking already keeps the marks with their words, save where it breaks after a
// space, or breaks a run of text wider than the line just anywhere. Where a line laid out so
// ends badly, the break moves back to the nearest place before it where a line may end, by
// laying that line out narrower; the text itself stays as it is, and with it every offset into
// it. A break with no such place before it in its line stays where it is.
class ChapterTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit ChapterTextLayout(QTextDocument* document);

    // Every view lays a block out through this before it paints or measures it.
    QRectF blockBoundingRect(const QTextBlock& block) const override;
};

}  // namespace moying
