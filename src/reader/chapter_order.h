// The order the chapter list is shown in: chapter order (chapter 1 in row 0) or reversed (the
// last chapter in row 0). Rows and chapters map onto each other by arithmetic alone.
#pragma once

#include "text/text.h"

namespace moying {

class ReaderWindow;

// The row that shows chapter (an index in chapter order) in a list of count rows; -1 for a
// chapter outside the list.
int RowOfChapter(int chapter, int count, bool reversed);
// The chapter that row shows; -1 for a row outside the list.
int ChapterOfRow(int row, int count, bool reversed);

// The order button's caption: "倒序" (the list can be reversed) in chapter order, "正序" (it can
// be restored) when reversed.
Text OrderCaptionFor(bool reversed);

// A click on a header of the chapter list: any of its three columns reverses the list.
void OnChapterHeaderClicked(ReaderWindow& reader, int column);

// The order button: reverses the list; the current chapter stays current.
void ToggleOrder(ReaderWindow& reader);

}  // namespace moying
