// The page extraction of a search and of a book over any page: the result rows of a search
// page, the chapter index and its links, and a chapter's cleaned text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/book_search.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const moying::Text page(reinterpret_cast<const char*>(data), size);
    moying::ResultRows(page);
    moying::ChapterLinks(moying::CutChapterIndex(page));
    // An index page cut short still lists the links it holds.
    moying::ChapterLinks(page);
    moying::ChapterTextOf(page);
    return 0;
}
