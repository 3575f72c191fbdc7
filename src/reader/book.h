// The book the reader shows: what its index page said, whole. The window replaces it as a
// whole and never changes it in place, so a worker may keep a copy while the window moves on.
#pragma once

#include <vector>

#include "text/text.h"

namespace moying {

struct BookChapter {
    Text name;
    Text link;     // as the index page wrote it
    Text address;  // the link resolved against the index page: what is fetched
};

struct Book {
    Text title;
    Text author;
    Text siteName;
    Text indexAddress;
    std::vector<BookChapter> chapters;  // in chapter order, as the index page lists them
};

// The index of the first chapter of book with link; -1 for none (and for an empty link).
inline int ChapterWithLink(const Book& book, const Text& link) {
    if (link.empty()) {
        return -1;
    }
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        if (book.chapters[i].link == link) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace moying
