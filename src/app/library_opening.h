// Where the user's library lives, and what a person is told about opening it at start-up.
#pragma once

#include <QString>
#include <filesystem>
#include <memory>

#include "library/library_store.h"
#include "text/text.h"

namespace moying {

// The program's data folder, $XDG_DATA_HOME/moying (~/.local/share/moying without that
// variable); empty when the system names none. The application is named "moying" by then.
QString LibraryFolder();

// The library file inside folder.
std::filesystem::path LibraryFile(const QString& folder);

// Opens the library in folder; a folder that is empty fails without touching the disk.
std::unique_ptr<LibraryStore> OpenLibrary(const QString& folder, LibraryOpening& opening);

// What the person is told about how opening went; empty when there is nothing to tell.
Text LibraryOpeningMessage(const LibraryOpening& opening);

// GUI thread, once the windows show: writes how opening went to stderr for the log and, when
// there is something to tell, opens a warning box without waiting for it.
void TellLibraryOpening(const LibraryOpening& opening, const std::filesystem::path& file);

}  // namespace moying
