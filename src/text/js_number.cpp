/*
 * Writes doubles in the layout a script engine uses and reads strictly decimal number text.
 * JsNumberText takes the shortest round-trip digits from to_chars in scientific form and splits
 * them into a digit string and an exponent. It then places the decimal point by one of four cases.
 * DecimalNumberValue checks the whole grammar by hand before from_chars computes the value.
 */
#include "text/js_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace moying {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace

std::string JsNumberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // Negative zero compares equal to 0, so it also gives "0".
    if (value == 0) {
        return "0";
    }
    std::string out;
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    // Shortest round-trip digits as d.ddde±x; the script layout is built from them.
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t e = scientific.find('e');
    // "1.5e-07" gives digits "15" and exponent -7; for a single digit such as "5e+00", e is 1 and
    // nothing is appended.
    std::string digits(1, scientific[0]);
    if (e > 1) {
        digits.append(scientific.substr(2, e - 2));
    }
    int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first digit
    // An integral value is padded with zeros: 1.2e3 has digits "12" and n 4, giving "1200".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out.push_back('.');
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::optional<double> DecimalNumberValue(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t integerEnd = SkipDigits(text, i);
    bool hasDigits = integerEnd > i;
    i = integerEnd;
    if (i < text.size() && text[i] == '.') {
        size_t fractionEnd = SkipDigits(text, i + 1);
        hasDigits = hasDigits || fractionEnd > i + 1;
        i = fractionEnd;
    }
    // A lone sign or "." is rejected here, while ".5" and "5." pass.
    if (!hasDigits) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        size_t exponentEnd = SkipDigits(text, j);
        // An "e" without exponent digits, as in "1e" or "1e+", makes the whole text invalid.
        if (exponentEnd == j) {
            return std::nullopt;
        }
        i = exponentEnd;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no leading plus sign.
    std::string_view number = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value beyond the double range reports an error here, so it gives nullopt.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace moying
