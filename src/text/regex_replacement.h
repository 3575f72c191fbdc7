// The replacement text of one match, by JavaScript's substitution rules.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "text/text.h"

namespace moying {

// Appends to out the replacement for one match of subject. groups holds the byte offsets
// of the match (start, end) followed by those of each capture group; a group that took
// no part has RegexMatches::kUnset offsets and reads as empty. In replacement, $1..$99
// stand for a group (two digits when that group exists, else one digit and a literal
// digit), $& for the match, $` for the text before it, $' for the text after it and $$ for
// "$"; any other "$" (also $0, or a group beyond the pattern's) stays literal.
void AppendReplacement(std::string_view replacement, std::string_view subject,
                       std::span<const std::size_t> groups, Text& out);

}  // namespace moying
