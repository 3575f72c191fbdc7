// Property-access expressions over a JSON value, the only script that JsonObject still
// understands: a variable followed by steps such as .title, [0] and ["key"].
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_value.h"

namespace moying {

// Each step as the property key a script computes for it: .a and ["a"] give "a", [0]
// gives "0", [-1] gives "-1".
struct JsonPath {
    std::vector<std::string> keys;
};

// Reads a UTF-8 expression: `variable`, then any number of steps, each one of
//   .identifier        an ASCII letter, "$", "_" or any non-ASCII character first, then
//                      those or digits;
//   [index]            decimal digits with an optional "-", no leading zeros, at most 15;
//   ["text"] ['text']  a string literal with the usual backslash escapes.
// No blanks anywhere. nullopt for any other text ("da..a", "da.[0]", "da.a=1", "db").
std::optional<JsonPath> ParsePropertyPath(std::string_view expression, std::string_view variable);

// What a script reads at path: a member of an object; an element of an array, or its
// "length"; a character of a string (one UTF-16 unit), or its "length". nullptr when
// the path names nothing, also when it steps through null or a missing value. Values
// that are computed rather than stored ("length", a character) are put into scratch.
const Json* ReadPath(const Json& root, const JsonPath& path, Json& scratch);

// Arrays are never lengthened to this many elements or more by an assignment.
inline constexpr size_t kMaxPaddedArrayLength = size_t{1} << 20;

// The place an assignment to path writes into, made when it is missing: a new member at
// the end of an object, or an array lengthened with nulls up to the index. nullptr when
// the assignment would fail or would leave no trace in the JSON text: every step but the
// last must name a stored object or array, and the last must name a member of an object
// or an index of an array below kMaxPaddedArrayLength. The empty path is root itself.
Json* AssignmentTarget(Json& root, const JsonPath& path);

// Removes what path names from its parent: an object member disappears; an array element
// becomes null (the hole that "delete" leaves reads as null in JSON). False when nothing
// was there to remove.
bool DeletePath(Json& root, const JsonPath& path);

}  // namespace moying
