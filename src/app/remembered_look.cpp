/*
 * Reads the windows' places and the reader's look from the library's settings at start-up and
 * hands them to the windows. It also writes the search window's place back through the store
 * worker. A place is stored as Base64 text of Qt's saveGeometry bytes.
 */
#include "app/remembered_look.h"

#include <string>

#include "app/search_window.h"
#include "library/library_store.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"

namespace moying {
namespace {

constexpr const char* kSearchGeometrySetting = "window/search";

// A missing key and text that decodes to no bytes both give nullopt, so restoreGeometry is never
// given an empty value.
std::optional<QByteArray> Geometry(LibraryStore& store, const char* key) {
    const std::optional<std::string> value = store.Setting(key);
    if (!value) {
        return std::nullopt;
    }
    QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(*value));
    if (geometry.isEmpty()) {
        return std::nullopt;
    }
    return geometry;
}

}  // namespace

RememberedLook ReadRememberedLook(LibraryStore* store) {
    RememberedLook look;
    // Without a library, every member keeps its default: no places, the default ReadingLook and
    // PackFormat::kText.
    if (store == nullptr) {
        return look;
    }
    look.searchGeometry = Geometry(*store, kSearchGeometrySetting);
    look.readerGeometry = Geometry(*store, kReaderGeometrySetting);
    look.reading = ReadReadingLook(*store);
    look.packFormat = ReadPackFormat(*store);
    return look;
}

void ApplyRememberedLook(SearchWindow& window, const RememberedLook& look) {
    // Qt puts a window remembered on a screen that is gone back onto one that is there.
    if (look.searchGeometry) {
        window.restoreGeometry(*look.searchGeometry);
    }
    ReaderWindow* reader = window.Reader();
    // Without a reader, only the search window's place is applied.
    if (reader == nullptr) {
        return;
    }
    if (look.readerGeometry) {
        reader->restoreGeometry(*look.readerGeometry);
    }
    reader->SetLook(look.reading);
    reader->SetPackFormat(look.packFormat);
}

void RememberSearchWindowPlace(SearchWindow& window, StoreWorker* library) {
    // The place is encoded as Base64 to match what Geometry decodes at the next start.
    RememberSetting(library, kSearchGeometrySetting, window.saveGeometry().toBase64().toStdString(),
                    {});
}

}  // namespace moying
