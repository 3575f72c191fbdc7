#include "reader/chapter_order.h"

#include "reader/reader_window.h"
#include "runtime/list_view.h"
#include "text/code_page.h"

namespace moying {

void SortListByColumn(ListView& list, int column, bool& sortAscending) {
    sortAscending = !sortAscending;
    if (list.RowCount() == 0) {
        return;
    }
    list.SortByColumnValue(column, sortAscending);
    // The header's image flips with every sort rather than following the direction, so a
    // sort of an empty list in between leaves it pointing the other way.
    switch (list.HeaderImageOf(column)) {
        case HeaderImage::kNone:
        case HeaderImage::kDownTriangle:
            list.SetHeaderImage(column, HeaderImage::kUpTriangle);
            break;
        case HeaderImage::kUpTriangle:
            list.SetHeaderImage(column, HeaderImage::kDownTriangle);
            break;
    }
}

Text OrderCaptionFor(const Text& firstNumber) {
    static const Text reverse = Utf8ToGbk("倒序");
    static const Text restore = Utf8ToGbk("正序");
    return firstNumber == "1" ? reverse : restore;
}

void OnChapterHeaderClicked(ReaderWindow& reader, int column) {
    if (column >= 0 && column <= 2) {
        reader.SortChapterList();
    }
}

void ToggleOrder(ReaderWindow& reader) {
    OnChapterHeaderClicked(reader, 0);
    reader.SetCurrentRow(reader.SelectedChapterRow());
}

}  // namespace moying
