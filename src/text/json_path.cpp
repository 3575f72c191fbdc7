/*
 * Parses property-access expressions into lists of keys, then walks those keys over a Json value
 * for reads, assignments and deletions. ParsePropertyPath turns each .identifier, [index] or
 * quoted step into the key string a script would compute. ReadPath applies ReadProperty one step
 * at a time, while AssignmentTarget and DeletePath use ParentContainer to reach the stored
 * container above the last key. ArrayIndex decides whether a key names an array element, so keys
 * such as "01" or "-1" are plain keys that arrays never have. Computed results live in the
 * caller's scratch value.
 */
#include "text/json_path.h"

#include <cstdint>

#include "text/code_page.h"
#include "text/string_literal.h"

namespace moying {
namespace {

// A longer run of digits in [index] makes the expression fail.
constexpr size_t kMaxIndexDigits = 15;
// Script arrays hold at most 2^32 - 1 elements, so their indexes stop one below that.
constexpr std::uint64_t kArrayIndexLimit = 4294967295u;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsIdentifierStart(char c) {
    auto byte = static_cast<unsigned char>(c);
    // Every byte of 0x80 or above counts, so any UTF-8 multi-byte character may appear in a
    // .identifier.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_' || byte >= 0x80;
}

bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

// The array index a property key stands for, when it is one in canonical form.
std::optional<size_t> ArrayIndex(std::string_view key) {
    // Rejects empty keys, more than 10 digits, and leading zeros such as "01", while "0" alone
    // passes. Ten digits is the length of the largest index, and it keeps value well inside
    // uint64_t.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : key) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Example: "4294967295" has ten digits but equals the limit, so it stays an ordinary key.
    if (value >= kArrayIndexLimit) {
        return std::nullopt;
    }
    return static_cast<size_t>(value);
}

// Reads "[index]" or "[-index]" starting after the "["; the key is the index's decimal
// text as a script would write the number ("-0" is "0").
bool ReadIndexStep(std::string_view text, size_t& i, std::string& key) {
    bool negative = i < text.size() && text[i] == '-';
    size_t start = negative ? i + 1 : i;
    size_t end = start;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    size_t digits = end - start;
    // Example: "[-0]" gives the key "0", "[-5]" gives "-5", and "[007]" fails for its leading
    // zeros.
    if (digits == 0 || digits > kMaxIndexDigits || (digits > 1 && text[start] == '0')) {
        return false;
    }
    std::string_view number = text.substr(start, digits);
    key.clear();
    if (negative && number != "0") {
        key.push_back('-');
    }
    key.append(number);
    // i is left on the character after the digits, where the caller expects "]".
    i = end;
    return true;
}

// Reads a quoted string starting at its opening quote, through the closing one.
bool ReadStringStep(std::string_view text, size_t& i, std::string& key) {
    // The caller has already checked that text[i] is a quote.
    const char quote = text[i];
    size_t end = i + 1;
    while (end < text.size() && text[end] != quote) {
        // A backslash skips the next byte, so an escaped quote does not end the string. A step
        // past the end is caught just below.
        end += text[end] == '\\' ? 2 : 1;
    }
    if (end >= text.size()) {
        return false;
    }
    // The body still holds its escapes; ResolveStringLiteral turns them into characters.
    std::u16string body = Utf8ToU16(text.substr(i + 1, end - i - 1));
    if (quote == '"') {
        // The literal rules below are those of single quotes: an apostrophe that stands
        // alone in a double-quoted literal is an ordinary character, so escape it.
        std::u16string escaped;
        for (size_t j = 0; j < body.size(); ++j) {
            // An escape pair is copied whole, so an apostrophe that is already escaped is not
            // escaped twice.
            if (body[j] == u'\\' && j + 1 < body.size()) {
                escaped.push_back(body[j]);
                escaped.push_back(body[++j]);
            } else {
                if (body[j] == u'\'') {
                    escaped.push_back(u'\\');
                }
                escaped.push_back(body[j]);
            }
        }
        body = std::move(escaped);
    }
    // A malformed escape makes the whole expression fail.
    std::optional<std::u16string> resolved = ResolveStringLiteral(body, LiteralMode::Strict);
    if (!resolved) {
        return false;
    }
    key = U16ToUtf8(*resolved);
    // i moves past the closing quote, where "]" must follow.
    i = end + 1;
    return true;
}

// One step of a read: the property key of value, as a script reads it.
const Json* ReadProperty(const Json& value, const std::string& key, Json& scratch) {
    // Object lookup is by exact key, so "0" finds a member named "0".
    if (value.is_object()) {
        auto member = value.find(key);
        return member == value.end() ? nullptr : &*member;
    }
    if (value.is_array()) {
        if (std::optional<size_t> index = ArrayIndex(key)) {
            return *index < value.size() ? &value[*index] : nullptr;
        }
        if (key == "length") {
            // An assignment to length fails instead, since AssignmentTarget accepts only indexes
            // on arrays.
            scratch = value.size();
            return &scratch;
        }
        return nullptr;
    }
    if (value.is_string()) {
        // value may be scratch itself, so the result is built before scratch is replaced.
        std::u16string units = Utf8ToU16(value.get_ref<const std::string&>());
        Json computed;
        if (key == "length") {
            computed = units.size();
        } else if (std::optional<size_t> index = ArrayIndex(key); index && *index < units.size()) {
            computed = U16ToUtf8(units.substr(*index, 1));
        } else {
            return nullptr;
        }
        scratch = std::move(computed);
        return &scratch;
    }
    // Numbers, booleans and null have no properties, so a step through them reads as missing.
    return nullptr;
}

// The stored container that all steps but the last lead to; nullptr when there is none.
Json* ParentContainer(Json& root, const JsonPath& path) {
    Json* current = &root;
    // Stops before the last key: only the parent must exist, and the last key may be created.
    for (size_t i = 0; i + 1 < path.keys.size(); ++i) {
        const std::string& key = path.keys[i];
        if (current->is_object()) {
            auto member = current->find(key);
            if (member == current->end()) {
                return nullptr;
            }
            current = &*member;
        } else if (current->is_array()) {
            std::optional<size_t> index = ArrayIndex(key);
            // An index at or past the end stops the walk; only the last step may pad an array.
            if (!index || *index >= current->size()) {
                return nullptr;
            }
            current = &(*current)[*index];
        } else {
            return nullptr;
        }
    }
    // A one-key path leaves current at the root, which must itself be a container.
    return current->is_object() || current->is_array() ? current : nullptr;
}

}  // namespace

std::optional<JsonPath> ParsePropertyPath(std::string_view expression, std::string_view variable) {
    // The expression must start with the variable. "db" fails against "da", and "dab" fails below
    // because "b" cannot start a step.
    if (variable.empty() || expression.substr(0, variable.size()) != variable) {
        return std::nullopt;
    }
    JsonPath path;
    size_t i = variable.size();
    while (i < expression.size()) {
        std::string key;
        if (expression[i] == '.') {
            size_t start = ++i;
            // An empty identifier, as in "da." or "da..a", or one starting with a digit, as in
            // "da.0", fails.
            if (i >= expression.size() || !IsIdentifierStart(expression[i])) {
                return std::nullopt;
            }
            while (i < expression.size() && IsIdentifierPart(expression[i])) {
                ++i;
            }
            key.assign(expression.substr(start, i - start));
        } else if (expression[i] == '[') {
            ++i;
            if (i >= expression.size()) {
                return std::nullopt;
            }
            bool ok = expression[i] == '"' || expression[i] == '\''
                          ? ReadStringStep(expression, i, key)
                          : ReadIndexStep(expression, i, key);
            // Each bracket step must close with "]" right after its contents.
            if (!ok || i >= expression.size() || expression[i] != ']') {
                return std::nullopt;
            }
            ++i;
        } else {
            return std::nullopt;
        }
        path.keys.push_back(std::move(key));
    }
    // The bare variable gives an empty key list, which the callers treat as the root.
    return path;
}

const Json* ReadPath(const Json& root, const JsonPath& path, Json& scratch) {
    const Json* current = &root;
    for (const std::string& key : path.keys) {
        // scratch is reused at every step; ReadProperty builds a string's result before
        // overwriting scratch, since current may point into it.
        current = ReadProperty(*current, key, scratch);
        if (current == nullptr) {
            return nullptr;
        }
    }
    return current;
}

Json* AssignmentTarget(Json& root, const JsonPath& path) {
    // An empty path names the root itself, which the caller replaces whole.
    if (path.keys.empty()) {
        return &root;
    }
    Json* parent = ParentContainer(root, path);
    if (parent == nullptr) {
        return nullptr;
    }
    const std::string& key = path.keys.back();
    if (parent->is_object()) {
        // operator[] on an object inserts a null member at the end when the key is new.
        return &(*parent)[key];
    }
    std::optional<size_t> index = ArrayIndex(key);
    // Example: on an array of size 3, index 10 passes and pads indexes 3 to 9 with nulls. Index
    // 2^20 on a shorter array is refused, while writing inside an existing array always passes.
    if (!index || (*index >= parent->size() && *index >= kMaxPaddedArrayLength)) {
        return nullptr;
    }
    return &(*parent)[*index];
}

bool DeletePath(Json& root, const JsonPath& path) {
    if (path.keys.empty()) {
        return false;
    }
    Json* parent = ParentContainer(root, path);
    if (parent == nullptr) {
        return false;
    }
    const std::string& key = path.keys.back();
    if (parent->is_object()) {
        // erase answers how many members went, so a missing key gives false.
        return parent->erase(key) > 0;
    }
    std::optional<size_t> index = ArrayIndex(key);
    if (!index || *index >= parent->size()) {
        return false;
    }
    (*parent)[*index] = nullptr;
    return true;
}

}  // namespace moying
