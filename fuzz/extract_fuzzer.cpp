// The page extraction of a search and of a book over any page: the result rows of a search
// page, the chapter index and its links, a chapter's cleaned text, and its markup decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/book_search.h"
#include "reader/chapter_index.h"
#include "reader/chapter_markup.h"
#include "reader/chapter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const moying::Text page(reinterpret_cast<const char*>(data), size);
    moying::ResultRows(page);
    moying::ChapterLinks(moying::CutChapterIndex(page));
    // An index page cut short still lists the links it holds.
    moying::ChapterLinks(page);
    moying::ChapterTextOf(page);
    // Every piece of markup is longer than what it decodes to, and text without any stays as
    // it is.
    const moying::Text decoded = moying::DecodeChapterMarkup(page);
    if (decoded.size() > page.size() ||
        (page.find_first_of("<&") == moying::Text::npos && decoded != page)) {
        __builtin_trap();
    }
    return 0;
}
