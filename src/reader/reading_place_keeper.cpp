/*
 * Throttles saves of the reading place to about one per second. Moved saves at once when a second
 * has passed since the last save; otherwise it arms a single-shot timer for the rest of that
 * second. SaveNow, whether called directly or by the timer, stops the timer, asks current_ for the
 * place, and posts it only if it differs from the last place saved.
 */
#include "reader/reading_place_keeper.h"

namespace moying {
namespace {

constexpr auto kSaveEvery = std::chrono::seconds(1);

}  // namespace

ReadingPlaceKeeper::ReadingPlaceKeeper(StoreWorker* library,
                                       std::function<std::optional<BookPlace>()> current,
                                       LibraryWriteFailed failed, QObject* parent)
    : QObject(parent), library_(library), current_(std::move(current)), failed_(std::move(failed)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { SaveNow(); });
}

void ReadingPlaceKeeper::Moved() {
    // While the timer is armed, further moves are absorbed, and the timer's save reads the place
    // as it is then.
    if (library_ == nullptr || timer_.isActive()) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!lastSave_ || now - *lastSave_ >= kSaveEvery) {
        SaveNow();
        return;
    }
    // Scrolling goes on many times a second: one write when the second is over.
    timer_.start(
        std::chrono::duration_cast<std::chrono::milliseconds>(kSaveEvery - (now - *lastSave_)));
}

void ReadingPlaceKeeper::SaveNow() {
    timer_.stop();
    if (library_ == nullptr) {
        return;
    }
    const std::optional<BookPlace> place = current_();
    // An unchanged place posts nothing and leaves lastSave_ as it was, so the next move can save
    // at once.
    if (!place || place == saved_) {
        return;
    }
    lastSave_ = Clock::now();
    saved_ = place;
    RememberPlace(library_, place->indexAddress, place->place, failed_);
}

}  // namespace moying
