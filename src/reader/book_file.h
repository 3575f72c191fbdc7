// Where a packed book goes: a file named after the book, inside the desktop directory.
#pragma once

#include <QString>
#include <string_view>

namespace moying {

// The title made one safe file name with extension (".txt", ".epub") appended: path separators,
// control characters and characters that file systems refuse become "_", a leading dot becomes "_"
// so that the file is neither hidden nor "." or "..", and the name is cut by whole characters so
// that it, and the temporary name that replacing the file takes, fit the file system's limit
// of 255 bytes. Chinese and every other character stay.
QString BookFileName(const QString& title, const QString& extension = QStringLiteral(".txt"));

// The full path of the book's file in desktop.
QString BookFilePath(const QString& desktop, const QString& title,
                     const QString& extension = QStringLiteral(".txt"));

// Makes the directory the file at path goes into, when missing. False on failure, with the
// system's reason in error when it is given.
bool MakeBookDirectory(const QString& path, QString* error = nullptr);

// Writes the book's bytes to path in one piece, creating its directory when missing; an
// earlier file of that name is replaced only by a complete new one. False on failure, with the
// system's reason in error when it is given.
bool SaveBook(const QString& path, std::string_view bytes, QString* error = nullptr);

}  // namespace moying
