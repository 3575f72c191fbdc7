// Number text as a script engine writes and reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moying {

// The script form of a number: the shortest digits that read back to the same double,
// no ".0" on integral values, and the exponent form ("1e+21", "1.5e-7") outside
// 1e-7 <= |value| < 1e21. Negative zero gives "0"; NaN and the infinities give "NaN",
// "Infinity" and "-Infinity".
std::string JsNumberText(double value);

// The value of a text that is wholly one decimal number: an optional sign, digits with an
// optional fraction, an optional exponent, and nothing else (no blanks, no hex, no
// "Infinity"). nullopt otherwise, and for a value beyond the range of a double.
std::optional<double> DecimalNumberValue(std::string_view text);

}  // namespace moying
