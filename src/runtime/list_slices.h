// Filling a long list without holding the GUI thread: rows go over in slices, each slice one
// step of the GUI thread, so that the windows repaint and take input between slices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

#include "runtime/gui_ref.h"
#include "runtime/list_view.h"

namespace moying {

// Rows per slice: a few milliseconds of GUI work even for long cells.
inline constexpr std::size_t kListSliceRows = 2000;

// What one step receives: its rows, and whether it is the first and the last slice.
struct ListSlice {
    std::vector<ListRow> rows;
    bool first = false;
    bool last = false;
};

// Worker side: runs step with the window on the GUI thread once per slice of rows, in order;
// no rows still make one step (first and last). Stops when a step answers false or the window
// is gone. Answers true when the last slice's step ran and answered true.
template <typename WindowType>
bool RunInSlices(const GuiRef<WindowType>& window, std::vector<ListRow> rows,
                 const std::function<bool(WindowType&, ListSlice&)>& step) {
    std::size_t done = 0;
    do {
        const std::size_t count = std::min(kListSliceRows, rows.size() - done);
        const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(done);
        ListSlice slice;
        slice.rows.assign(std::make_move_iterator(begin),
                          std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count)));
        slice.first = done == 0;
        done += count;
        slice.last = done == rows.size();
        bool goOn = false;
        if (!window.Run([&](WindowType& w) { goOn = step(w, slice); }) || !goOn) {
            return false;
        }
    } while (done < rows.size());
    return true;
}

}  // namespace moying
