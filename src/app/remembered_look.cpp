#include "app/remembered_look.h"

#include <charconv>
#include <string>

#include "app/search_window.h"
#include "library/library_store.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"

namespace moying {
namespace {

constexpr const char* kSearchGeometrySetting = "window/search";
// The sizes "A-" and "A+" can reach and Qt accepts.
constexpr int kSmallestType = 1;
constexpr int kLargestType = 400;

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
    if (store == nullptr) {
        return look;
    }
    look.searchGeometry = Geometry(*store, kSearchGeometrySetting);
    look.readerGeometry = Geometry(*store, kReaderGeometrySetting);
    if (const std::optional<std::string> size = store->Setting(kTypeSizeSetting)) {
        int points = 0;
        const auto [end, error] =
            std::from_chars(size->data(), size->data() + size->size(), points);
        if (error == std::errc() && end == size->data() + size->size() && points >= kSmallestType &&
            points <= kLargestType) {
            look.typeSize = points;
        }
    }
    return look;
}

void ApplyRememberedLook(SearchWindow& window, const RememberedLook& look) {
    // Qt puts a window remembered on a screen that is gone back onto one that is there.
    if (look.searchGeometry) {
        window.restoreGeometry(*look.searchGeometry);
    }
    ReaderWindow* reader = window.Reader();
    if (reader == nullptr) {
        return;
    }
    if (look.readerGeometry) {
        reader->restoreGeometry(*look.readerGeometry);
    }
    if (look.typeSize) {
        reader->SetTypeSize(*look.typeSize);
    }
}

void RememberSearchWindowPlace(SearchWindow& window, StoreWorker* library) {
    RememberSetting(library, kSearchGeometrySetting, window.saveGeometry().toBase64().toStdString(),
                    {});
}

}  // namespace moying
