/*
 * Writes a Json value as compact JSON text with no blanks, walking objects and arrays recursively.
 * Strings are decoded from UTF-8 one code point at a time. Quotes, backslashes, control characters
 * and the code points MustEscape picks become escapes, and other characters keep their bytes.
 * Numbers go through JsonNumberText, which prints stored integers exactly and doubles in the
 * script form. Non-finite doubles and anything that is not a JSON type become null.
 */
#include "text/json_stringify.h"

#include <cmath>

#include "text/js_number.h"

namespace moying {
namespace {

bool MustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x604) ||
           c == 0x70F || c == 0x17B4 || c == 0x17B5 || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF0 && c <= 0xFFFF);
}

// The code point of the UTF-8 sequence at text[i] and its length in bytes; a byte that
// starts no valid sequence stands for itself (length 1, code point 0xFFFD) so that it
// is copied as it is.
char32_t DecodeUtf8(const std::string& text, size_t i, size_t& length) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    // Leads 0xC0 to 0xDF start two bytes, 0xE0 to 0xEF three, and 0xF0 and above four. A
    // continuation byte (0x80 to 0xBF) as lead gives count 0, and a sequence running past the end
    // is refused too.
    size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || i + count > text.size()) {
        return 0xFFFD;
    }
    // Example: lead 0xE4 with count 3 keeps 0xE4 & 0x0F = 0x4, and each continuation byte then
    // adds six bits.
    char32_t c = lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) {
        // length is still 1 here, so the following byte is decoded afresh as a new lead.
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    length = count;
    return c;
}

void AppendString(const std::string& text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 1;
        char32_t c = DecodeUtf8(text, i, length);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Every code point MustEscape picks lies below 0x10000, so four hex digits always
                // suffice.
                if (MustEscape(c)) {
                    out += "\\u";
                    for (int shift = 12; shift >= 0; shift -= 4) {
                        out.push_back(kHex[(c >> shift) & 0xF]);
                    }
                } else {
                    // Other characters keep their original UTF-8 bytes.
                    out.append(text, i, length);
                }
                break;
        }
        i += length;
    }
    out.push_back('"');
}

void AppendJson(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            // Members come out in the object's stored order.
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                AppendString(member.key(), out);
                out.push_back(':');
                AppendJson(member.value(), out);
            }
            out.push_back('}');
            break;
        }
        case Json::value_t::array: {
            out.push_back('[');
            for (size_t i = 0; i < value.size(); ++i) {
                if (i > 0) {
                    out.push_back(',');
                }
                AppendJson(value[i], out);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::string:
            AppendString(value.get_ref<const std::string&>(), out);
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            out += JsonNumberText(value);
            break;
        case Json::value_t::number_float:
            // NaN and infinities have no JSON form, so they are written as null.
            out += std::isfinite(value.get<double>()) ? JsonNumberText(value) : "null";
            break;
        default:
            // Null and any other type write null.
            out += "null";
            break;
    }
}

}  // namespace

std::string StringifyJson(const Json& value) {
    std::string out;
    AppendJson(value, out);
    return out;
}

std::string JsonNumberText(const Json& number) {
    switch (number.type()) {
        case Json::value_t::number_integer:
            // Stored integers print exactly; for example, a large 64-bit value keeps every digit
            // instead of being rounded like a double.
            return std::to_string(number.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(number.get<std::uint64_t>());
        case Json::value_t::number_float:
            // Doubles use the script's shortest text that reads back to the same double.
            return JsNumberText(number.get<double>());
        default:
            return {};
    }
}

}  // namespace moying
