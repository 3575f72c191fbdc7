// Applying an ordered list of replacements to a text.
#pragma once

#include <span>

#include "text/text.h"

namespace moying {

struct Replacement {
    Text search;
    Text replacement;
};

// Applies the pairs in order, the result of one being the input of the next. Each pair
// replaces every occurrence left to right, matching only at character starts and with
// ASCII letters compared regardless of case; a replacement is never scanned again. The
// text, searches and replacements end at their first zero byte.
Text ReplaceMany(const Text& text, std::span<const Replacement> pairs);

}  // namespace moying
