// The JSON value type behind JsonObject, and the one way text becomes such a value.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace moying {

// Members keep the order in which they were created, as the script engine kept them.
using Json = nlohmann::ordered_json;

// Containers nested deeper than this are refused, by parsing and by every edit, so that
// the recursive writer and copies stay far from the end of the stack.
inline constexpr size_t kMaxJsonNesting = 512;

struct ParsedJson {
    Json value;
    size_t nesting = 0;  // brackets around the deepest value: 0 for a scalar, 1 for [1]
};

// Exactly one JSON text (UTF-8) with optional whitespace around it; nullopt for anything
// else, including empty text, a text with a zero byte, and a text nested deeper than
// kMaxJsonNesting.
// "null" parses (to null): callers decide what a null means to them.
std::optional<ParsedJson> ParseJsonText(std::string_view utf8);

}  // namespace moying
