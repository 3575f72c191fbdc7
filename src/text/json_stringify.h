// The JSON text writer of the reader: compact, member order kept, and a fixed list of
// characters escaped, so that the text cut apart with patterns afterwards is predictable.
#pragma once

#include <string>

#include "text/json_value.h"

namespace moying {

// The compact JSON text of value, in UTF-8. Strings are written in double quotes with
// \" \\ \b \t \n \f \r, and as \u with four lower-case hex digits for U+0000-001F,
// U+007F-009F, U+00AD, U+0600-0604, U+070F, U+17B4, U+17B5, U+200C-200F, U+2028-202F,
// U+2060-206F, U+FEFF and U+FFF0-FFFF; every other character (Chinese too) as it is.
// Numbers as JsonNumberText, except that a number that is not finite is written as null.
std::string StringifyJson(const Json& value);

// The decimal text of a number value: integers that were read as integers exactly as
// they are (also beyond 2^53), other numbers in the script form of JsNumberText.
std::string JsonNumberText(const Json& number);

}  // namespace moying
