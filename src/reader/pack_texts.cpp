/*
 * Hands the packer each chapter's text from two sources: texts the download put in HeldTexts,
 * which are taken out as they are read, and the library's chapter cache, asked in batches of up to
 * 200 chapters. TextOf reads a new batch whenever it is asked outside the current one, so calls in
 * chapter order ask the library once per batch. CountMissing checks the same two sources without
 * reading any text.
 */
#include "reader/pack_texts.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "library/store_worker.h"
#include "reader/reading_library.h"

namespace moying {
namespace {

// Chapters read back from the cache in one question to the library.
constexpr size_t kChaptersPerRead = 200;

}  // namespace

void HeldTexts::Hold(size_t chapter, const Text& text) {
    std::lock_guard lock(mutex_);
    texts_[chapter] = text;
}

std::optional<Text> HeldTexts::Take(size_t chapter) {
    std::lock_guard lock(mutex_);
    // Taking empties the slot, so a held text is handed out once and its memory is freed.
    return std::exchange(texts_[chapter], std::nullopt);
}

bool HeldTexts::Holds(size_t chapter) {
    std::lock_guard lock(mutex_);
    return texts_[chapter].has_value();
}

PackTexts::PackTexts(std::shared_ptr<const Book> book, StoreWorker* library,
                     std::shared_ptr<HeldTexts> held)
    : book_(std::move(book)), library_(library), held_(std::move(held)) {}

std::optional<Text> PackTexts::TextOf(size_t chapter) {
    // A chapter before the batch or past its end starts a new batch at that chapter. A chapter
    // asked for twice within the batch gives nothing the second time, because its slot was
    // emptied.
    if (chapter < batchFirst_ || chapter >= batchFirst_ + batch_.size()) {
        ReadBatchFrom(chapter);
    }
    return std::exchange(batch_[chapter - batchFirst_], std::nullopt);
}

void PackTexts::ReadBatchFrom(size_t first) {
    const size_t end = std::min(book_->chapters.size(), first + kChaptersPerRead);
    batchFirst_ = first;
    batch_.assign(end - first, std::nullopt);
    std::vector<Text> links;
    for (size_t i = first; i < end; ++i) {
        batch_[i - first] = held_->Take(i);
        links.push_back(book_->chapters[i].link);
    }
    const bool allHeld = std::all_of(batch_.begin(), batch_.end(),
                                     [](const std::optional<Text>& text) { return text; });
    if (library_ == nullptr || allHeld) {
        return;
    }
    // Only the chapters not held are filled from the cache. If the library gives no answer they
    // stay empty and come back as missing.
    if (auto cached = CachedChapters(library_, book_->indexAddress, links)) {
        for (size_t i = 0; i < batch_.size(); ++i) {
            if (!batch_[i]) {
                batch_[i] = std::move((*cached)[i]);
            }
        }
    }
}

int PackTexts::CountMissing() const {
    std::set<std::string> cached;
    if (library_ != nullptr) {
        const auto links = library_->Ask([&](LibraryStore& store) {
            const std::optional<std::int64_t> id = store.BookId(book_->indexAddress);
            return id ? store.CachedLinks(*id) : std::optional(std::vector<std::string>());
        });
        // A library that cannot answer, or one that does not know the book, leaves the set empty,
        // so every chapter that is not held counts as missing.
        if (links && *links) {
            cached.insert((*links)->begin(), (*links)->end());
        }
    }
    int missing = 0;
    for (size_t i = 0; i < book_->chapters.size(); ++i) {
        if (!held_->Holds(i) && cached.count(book_->chapters[i].link) == 0) {
            ++missing;
        }
    }
    return missing;
}

}  // namespace moying
