// Writing a book as an EPUB file with libzip: the mimetype entry first, stored and without
// extra field, then the container record, the package, the contents and a document per chapter,
// deflated. Each chapter's document is made only when libzip comes to write it, and dropped once
// written, so the memory the writing takes does not grow with the book's text.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "reader/book.h"
#include "reader/epub_book.h"
#include "text/text.h"

namespace moying {

// The content of chapter (0-based), asked for in chapter order, each once, on the thread that
// writes. Nothing stops the writing: the file is then not written.
using EpubChapterText = std::function<std::optional<Text>(size_t chapter)>;

// Writes book to path (creating its directory when missing). The file appears only complete:
// libzip writes a temporary file beside it and renames it at the end; on failure no temporary
// file stays and an earlier file of that name stays as it was. False on failure, with the reason
// in error when it is given. A book without chapters is not written. An exception thrown by
// textOf reaches the caller, and nothing is written.
bool WriteEpubFile(const QString& path, const Book& book, const EpubStamp& stamp,
                   const EpubChapterText& textOf, QString* error = nullptr);

}  // namespace moying
