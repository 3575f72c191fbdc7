// Where a packed book goes: a file named after the book, inside the desktop directory.
#pragma once

#include <QString>
#include <string_view>

namespace moying {

// The title made one safe file name with ".txt" appended: path separators, control
// characters and characters that file systems refuse become "_", a leading dot becomes "_" so
// that the file is neither hidden nor "." or "..", and the name fits the file system's limit
// of 255 bytes. Chinese and every other character stay.
QString BookFileName(const QString& title);

// The full path of the book's file in desktop.
QString BookFilePath(const QString& desktop, const QString& title);

// Writes the book's bytes to path in one piece, creating its directory when missing; an
// earlier file of that name is replaced only by a complete new one. False on failure.
bool SaveBook(const QString& path, std::string_view bytes);

}  // namespace moying
