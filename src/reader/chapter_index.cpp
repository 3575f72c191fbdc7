#include "reader/chapter_index.h"

#include "app/globals.h"
#include "reader/reader_window.h"

namespace moying {

void LoadChapterIndex(const GuiRef<ReaderWindow>& reader) {
    // The reader has no chapter list yet: the load takes its address and ends there.
    const Text address = BookIndexUrl.Get();
    static_cast<void>(address);
    static_cast<void>(reader);
}

}  // namespace moying
