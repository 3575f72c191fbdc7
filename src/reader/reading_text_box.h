// The box the chapter text is read in: a read-only plain-text box whose text stands in a column
// no wider than a largest line length, centred, with margins at either side, and whose lines
// and paragraphs can be spaced apart.
#pragma once

#include <QPlainTextEdit>

namespace moying {

class SpacedTextLayout;

class ReadingTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ReadingTextBox(QWidget* parent = nullptr);

    // margin: pixels free at either side; lineLength: the widest the column may be, in
    // characters of the box's font (0: no limit). Kept as the box is resized or the font changes.
    void SetColumn(int margin, int lineLength);
    void SetSpacing(double lineSpacing, int paragraphSpacing);
    // Where the text column stands in the box.
    QRect ColumnRect() const { return viewport()->geometry(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceColumn();

    SpacedTextLayout* layout_ = nullptr;
    int margin_ = 0;
    int lineLength_ = 0;
};

}  // namespace moying
