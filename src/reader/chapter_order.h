// The order of the chapter list: the column sort and the order toggle.
#pragma once

#include "text/text.h"

namespace moying {

class ListView;
class ReaderWindow;

// Flips sortAscending, then orders the rows by the integer value of column in that direction,
// each row with its cells and its selection; the column's header shows an up triangle after
// an ascending sort and a down one after a descending sort. An empty list only flips the
// direction.
void SortListByColumn(ListView& list, int column, bool& sortAscending);

// The order button's caption for a list whose row 0 holds chapter firstNumber: "倒序" (the
// list can be reversed) when that is chapter 1, "正序" (it can be restored) otherwise.
Text OrderCaptionFor(const Text& firstNumber);

// A click on a header of the chapter list: any of its three columns reverses the list.
void OnChapterHeaderClicked(ReaderWindow& reader, int column);

// The order button: reverses the list; the selected row becomes the current row.
void ToggleOrder(ReaderWindow& reader);

}  // namespace moying
