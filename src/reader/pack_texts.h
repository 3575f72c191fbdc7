// The chapter texts a packed book is written from, in chapter order: those fetched for the
// packing, held until the file takes them (the cache may not keep them: no library, a write
// refused, the book taken off the shelf meanwhile), and the rest from the chapter cache, read a
// batch at a time, so that the texts are never all in memory at once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "reader/book.h"
#include "text/text.h"

namespace moying {

class StoreWorker;

// The texts fetched for a packing, as they come from the engine's thread. Any thread.
class HeldTexts {
public:
    explicit HeldTexts(size_t chapters) : texts_(chapters) {}
    void Hold(size_t chapter, const Text& text);
    // The text held for chapter, which is held no longer.
    std::optional<Text> Take(size_t chapter);
    bool Holds(size_t chapter);

private:
    std::mutex mutex_;
    std::vector<std::optional<Text>> texts_;
};

// Worker threads only (the cache is asked and waited for).
class PackTexts {
public:
    // library may be null: the run has none.
    PackTexts(std::shared_ptr<const Book> book, StoreWorker* library,
              std::shared_ptr<HeldTexts> held);

    // The text of chapter, asked for in chapter order; nothing for a chapter neither held nor
    // in the cache.
    std::optional<Text> TextOf(size_t chapter);

    // How many chapters are neither held nor in the cache, found without reading a text. When
    // the library cannot say, none counts as cached: its texts could not be read either.
    int CountMissing() const;

private:
    void ReadBatchFrom(size_t first);

    std::shared_ptr<const Book> book_;
    StoreWorker* library_;
    std::shared_ptr<HeldTexts> held_;
    size_t batchFirst_ = 0;
    std::vector<std::optional<Text>> batch_;
};

}  // namespace moying
