/*
 * Maps chapter indexes to list rows and back, captions the order button, and flips the reader's
 * order on a header click, which ToggleOrder reuses with column 0.
 */
#include "reader/chapter_order.h"

#include "reader/reader_window.h"
#include "text/code_page.h"

namespace moying {

int RowOfChapter(int chapter, int count, bool reversed) {
    if (chapter < 0 || chapter >= count) {
        return -1;
    }
    // With count 5 reversed, chapter 0 lands in row 4 and chapter 4 in row 0.
    return reversed ? count - 1 - chapter : chapter;
}

int ChapterOfRow(int row, int count, bool reversed) {
    // The mapping is its own inverse.
    return RowOfChapter(row, count, reversed);
}

Text OrderCaptionFor(bool reversed) {
    static const Text reverse = Utf8ToGbk("倒序");
    static const Text restore = Utf8ToGbk("正序");
    return reversed ? restore : reverse;
}

void OnChapterHeaderClicked(ReaderWindow& reader, int column) {
    if (column >= 0 && column <= 2) {
        reader.ShowReversed(!reader.IsReversed());
    }
}

void ToggleOrder(ReaderWindow& reader) {
    OnChapterHeaderClicked(reader, 0);
}

}  // namespace moying
