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

}  // namespace moying
