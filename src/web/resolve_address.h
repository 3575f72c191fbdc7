// Reading a link the way a browser does: relative to the page it stands in.
#pragma once

#include "text/text.h"

namespace moying {

// The address that target names when it stands in the page at base. An absolute target
// (one that starts with a scheme) comes back as written; a relative one (a file name, a path,
// "//host/path", "?query") is joined with base. When base is no address to join with, or
// target is empty, target comes back as written.
Text ResolveAddress(const Text& base, const Text& target);

}  // namespace moying
