// Blanks as the cookie steps know them: the ASCII space and the full-width space of GBK
// (A1 A1). Tabs are not blanks.
#pragma once

#include "text/text.h"

namespace moying {

// The text without any blank; a full-width space counts only where a character starts.
Text RemoveBlanks(const Text& text);

// The text without blanks at either end.
Text TrimBlanks(const Text& text);

}  // namespace moying
