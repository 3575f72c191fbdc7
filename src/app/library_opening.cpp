/*
 * Finds the library file under the application's data folder and opens it through LibraryStore.
 * The outcome is turned into a log line for stderr and a message for a warning box. For kOpened
 * and kCreated both texts are empty, so a normal start prints nothing and shows no box.
 * OpenLibrary fills the caller's LibraryOpening, and TellLibraryOpening reads it afterwards.
 */
#include "app/library_opening.h"

#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <string>

#include "runtime/message_box.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

using Outcome = LibraryOpening::Outcome;

// Paths and SQLite's errors come in the system's encoding; the box shows them as GBK text.
QString Local(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes);
}

// For stderr, paths and errors keep their raw bytes with no decoding. kNewerVersion and kFailed
// share the line built from opening.error.
std::string LogLine(const LibraryOpening& opening, const std::filesystem::path& file) {
    switch (opening.outcome) {
        case Outcome::kRecreated:
            return file.string() + ": damaged; moved aside to " + opening.movedAside.string() +
                   " and a new library made";
        case Outcome::kNewerVersion:
        case Outcome::kFailed:
            return opening.error + "; running without the library";
        case Outcome::kOpened:
        case Outcome::kCreated:
            break;
    }
    // Reached for kOpened and kCreated; the empty line tells TellLibraryOpening to log nothing.
    return {};
}

}  // namespace

QString LibraryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::filesystem::path LibraryFile(const QString& folder) {
    // encodeName gives the name's bytes in the file-system encoding, so a folder with non-ASCII
    // characters maps to the bytes the disk uses.
    return QFile::encodeName(folder + QStringLiteral("/library.sqlite3")).toStdString();
}

std::unique_ptr<LibraryStore> OpenLibrary(const QString& folder, LibraryOpening& opening) {
    if (folder.isEmpty()) {
        // Without a folder the file's name would point at the root of the disk.
        opening = {};
        opening.error = "the system names no folder for the user's data";
        return nullptr;
    }
    return LibraryStore::Open(LibraryFile(folder), opening);
}

Text LibraryOpeningMessage(const LibraryOpening& opening) {
    switch (opening.outcome) {
        case Outcome::kRecreated:
            return ToText(Caption("书库文件已损坏，已移到 ") + Local(opening.movedAside.string()) +
                          Caption("，并新建了书库。"));
        case Outcome::kNewerVersion:
            return ToText(Caption("书库由较新版本的程序写入，本次运行不使用书库。"));
        case Outcome::kFailed:
            return ToText(Caption("无法打开书库（") + Local(opening.error) +
                          Caption("），本次运行不使用书库。"));
        case Outcome::kOpened:
        case Outcome::kCreated:
            break;
    }
    // Reached for kOpened and kCreated; the empty text means no box is opened.
    return {};
}

void TellLibraryOpening(const LibraryOpening& opening, const std::filesystem::path& file) {
    // The log line is written and flushed first; the box opens afterwards without waiting, so this
    // returns at once.
    const std::string line = LogLine(opening, file);
    if (!line.empty()) {
        std::fprintf(stderr, "moying: %s\n", line.c_str());
        std::fflush(stderr);
    }
    const Text message = LibraryOpeningMessage(opening);
    if (!message.empty()) {
        OpenMessageBox(message, MessageIcon::kWarning);
    }
}

}  // namespace moying
