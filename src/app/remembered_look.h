// What the windows look like from one run to the next: their size and place, the reader's page
// (ReadingLook) and what its "打包" writes, kept in the library's settings.
#pragma once

#include <QByteArray>
#include <optional>

#include "reader/pack_format.h"
#include "reader/reading_look.h"

namespace moying {

class LibraryStore;
class SearchWindow;
class StoreWorker;

struct RememberedLook {
    std::optional<QByteArray> searchGeometry;
    std::optional<QByteArray> readerGeometry;
    ReadingLook reading;
    PackFormat packFormat = PackFormat::kText;
};

// Read at start-up, before the windows show and before the store worker takes the library
// over; nothing without a library. A value that makes no sense is left out, a number beyond its
// limits brought into them.
RememberedLook ReadRememberedLook(LibraryStore* store);

// Gives the windows what was remembered; before they show.
void ApplyRememberedLook(SearchWindow& window, const RememberedLook& look);

// GUI thread: keeps the search window's size and place (the reader keeps its own when it hides).
void RememberSearchWindowPlace(SearchWindow& window, StoreWorker* library);

}  // namespace moying
