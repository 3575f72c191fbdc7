#include "reader/line_breaks.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace moying {
namespace {

// A narrowed line is this much wider than the text it is to hold, so that rounding never
// pushes the text's last character out; far less than any character's width.
constexpr qreal kSlack = 0.5;

// The full-width marks of Chinese text, the brackets of a system's notice (【叮！】) among them.
bool IsClosingMark(QChar c) {
    return QStringView(u"，。、：；？！”’）》」』】〕〉").contains(c);
}

bool IsOpeningMark(QChar c) {
    return QStringView(u"“‘（《「『【〔〈").contains(c);
}

// Whether a line from start that ends before end ends badly: the next one would start with a
// closing mark, or this one (its hanging spaces aside) ends with an opening mark. The end of
// the text always ends a line well.
bool IsBadBreak(const QString& text, int start, int end) {
    if (end <= start || end >= text.size()) {
        return false;
    }
    if (IsClosingMark(text[end])) {
        return true;
    }
    int last = end - 1;
    while (last > start && text[last].isSpace()) {
        --last;
    }
    return IsOpeningMark(text[last]);
}

// A letter or digit of a script written with spaces between words: a line breaks inside a
// word of them only when the word is wider than the line.
bool IsWordCharacter(QChar c) {
    return c.unicode() < 0x2E80 && c.isLetterOrNumber();
}

// The last place before end, after start, where a line from start may end well, one between
// two letters of a word only when there is no other; -1 for none. Never inside a character nor
// before a combining mark or a space (spaces hang at the end of the line before them).
int GoodBreakBefore(const QString& text, int start, int end) {
    int inWord = -1;
    for (int at = end - 1; at > start; --at) {
        const QChar c = text[at];
        if (c.isLowSurrogate() || c.isMark() || c.isSpace() || IsBadBreak(text, start, at)) {
            continue;
        }
        if (!IsWordCharacter(c) || !IsWordCharacter(text[at - 1])) {
            return at;
        }
        if (inWord < 0) {
            inWord = at;
        }
    }
    return inWord;
}

bool NeedsMending(const QTextLayout& layout, const QString& text) {
    for (int i = 0; i + 1 < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (IsBadBreak(text, start, end) && GoodBreakBefore(text, start, end) >= 0) {
            return true;
        }
    }
    return false;
}

// Lays line out again at width, breaking it anywhere that fits or at Qt's places only.
void SetLineWidth(QTextLayout& layout, QTextLine& line, qreal width, bool anywhere) {
    QTextOption option = layout.textOption();
    const QTextOption::WrapMode mode = option.wrapMode();
    if (anywhere) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
    }
    line.setLineWidth(width);
    if (anywhere) {
        option.setWrapMode(mode);
        layout.setTextOption(option);
    }
}

// Moves the break of line, laid out at width, back to the nearest place where the line ends
// well: the line laid out anew as wide as its text up to there, broken anywhere (Qt breaks
// only at its own places otherwise, and not between a full stop and an opening quote). With
// no such place, Qt's own break stands.
void MendLine(QTextLayout& layout, QTextLine& line, const QString& text, qreal width) {
    const int start = line.textStart();
    int end = start + line.textLength();
    int below = end;
    while (IsBadBreak(text, start, end)) {
        const int better = GoodBreakBefore(text, start, std::min(end, below));
        if (better < 0) {
            SetLineWidth(layout, line, width, /*anywhere=*/false);
            return;
        }
        SetLineWidth(layout, line, line.cursorToX(better) - line.cursorToX(start) + kSlack,
                     /*anywhere=*/true);
        below = better;
        end = start + line.textLength();
    }
}

// The lines of layout, which holds text, laid out again with their breaks mended when one of
// them needs it; false when none did. The lines keep the first line's width and left edge.
bool MendLineBreaks(QTextLayout& layout, const QString& text) {
    if (layout.lineCount() < 2 || !NeedsMending(layout, text)) {
        return false;
    }
    // As the plain text layout places its lines: each under the one before, at one left edge.
    const QTextLine first = layout.lineAt(0);
    const qreal width = first.width();
    const qreal left = first.x();
    qreal height = first.y();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        MendLine(layout, line, text, width);
        line.setPosition(QPointF(left, height));
        height += line.height();
        if (line.leading() < 0) {
            height += qCeil(line.leading());
        }
    }
    layout.endLayout();
    return true;
}

}  // namespace

ChapterTextLayout::ChapterTextLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {}

QRectF ChapterTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (block.isValid()) {
        // Qt lays the block out first, if it has no lines yet.
        ensureBlockLayout(block);
        QTextLayout& layout = *block.layout();
        if (layout.lineCount() > 1 && MendLineBreaks(layout, block.text()) && block.isVisible()) {
            const int lines = document()->lineCount();
            const_cast<QTextBlock&>(block).setLineCount(block.layout()->lineCount());
            if (document()->lineCount() != lines) {
                emit const_cast<ChapterTextLayout*>(this)->documentSizeChanged(documentSize());
            }
        }
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

}  // namespace moying
