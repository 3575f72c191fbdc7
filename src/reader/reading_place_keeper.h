// Keeps the library's note of where the person reads: at most once a second while they read,
// and at once when the reader hides or the program ends, so a killed program loses at most the
// last second.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "reader/reading_library.h"
#include "text/text.h"

namespace moying {

class StoreWorker;

// A book's place, as the reader reads it now.
struct BookPlace {
    Text indexAddress;
    ReadingPlace place;

    bool operator==(const BookPlace&) const = default;
};

class ReadingPlaceKeeper : public QObject {
    Q_OBJECT

public:
    // current answers the place on screen, or nothing while no chapter is shown; failed is
    // called on the store thread when the library refused a write.
    ReadingPlaceKeeper(StoreWorker* library, std::function<std::optional<BookPlace>()> current,
                       LibraryWriteFailed failed, QObject* parent = nullptr);

    // The place may have changed (a chapter shown, the text scrolled): saved within a second.
    void Moved();
    // Saves the place now if it changed since the last save.
    void SaveNow();

private:
    using Clock = std::chrono::steady_clock;

    StoreWorker* library_;
    std::function<std::optional<BookPlace>()> current_;
    LibraryWriteFailed failed_;
    QTimer timer_;
    std::optional<Clock::time_point> lastSave_;
    std::optional<BookPlace> saved_;
};

}  // namespace moying
