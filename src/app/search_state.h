// What the search window remembers from one run to the next: the source site last chosen. It
// lives in a file of the program's own, $XDG_CONFIG_HOME/moying/state.ini, beside the user's
// moying.ini, which the program only reads: writing that file would lose its comments and
// layout.
#pragma once

#include <QString>

namespace moying {

// The file's full name.
QString SearchStateFile();

// The site remembered (1 or 2); 1 when nothing usable is remembered, and when it is 2 but
// hasSite2 is false.
int RememberedSite(bool hasSite2);

// Writes site (1 or 2) into the file, replacing it as a whole. False when it could not be
// written. GUI thread only: it is a user's choice, written at once.
bool RememberSite(int site);

}  // namespace moying
