/*
 * Implements JsonObject by turning each call into a property-access expression on name_, parsing
 * it into a JsonPath, and reading, assigning or deleting through the json_path functions on the
 * shared engine_. Reads go through Reading, which owns a scratch Json for computed values such as
 * a string's length. PlainText and JsonText turn what a Reading found back into GBK text. Writes
 * go through Assign or Push, which parse the value first, as a single-quoted literal body or as
 * JSON text. They refuse the change when path depth plus the value's nesting would pass
 * kMaxJsonNesting. Methods check for a null engine_ left by Destroy before touching the value.
 */
#include "text/json_object.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "text/code_page.h"
#include "text/js_number.h"
#include "text/json_path.h"
#include "text/json_stringify.h"
#include "text/json_value.h"
#include "text/string_literal.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

// UTF-8 of a GBK text with its zero bytes kept: a zero byte makes a key or a JSON text
// invalid instead of silently cutting it short.
std::string Utf8Of(const Text& text) {
    // GBK is widened to UTF-16 first, then narrowed to UTF-8, the encoding that ParsePropertyPath
    // and ParseJsonText read.
    return U16ToUtf8(GbkToU16(text));
}

std::optional<JsonPath> PathOf(const Text& variable, const Text& expression) {
    // The variable is converted the same way, so ParsePropertyPath can compare it byte for byte
    // with the start of the converted expression.
    return ParsePropertyPath(Utf8Of(expression), Utf8Of(variable));
}

Text MemberExpression(const Text& variable, const Text& key) {
    // The key is pasted in unchecked: "a.b" becomes two steps, and "a b" makes the whole
    // expression fail to parse.
    return variable + "." + key;
}

// The rule of GetText, GetObject and Count: a path that starts with "[" follows the
// variable directly.
Text BracketRuleExpression(const Text& variable, const Text& path) {
    // Example: path "[0].x" gives "da[0].x" and "items" gives "da.items". An empty path gives
    // "da.", which is no property path, so Count passes the bare variable itself in that case.
    return !path.empty() && path[0] == '[' ? variable + path : variable + "." + path;
}

Text DotExpression(const Text& variable, const Text& path) {
    // An empty path reads the whole value: "" gives "da", and "items" gives "da.items".
    return path.empty() ? variable : variable + "." + path;
}

Text ElementExpression(const Text& base, int index) {
    // Example: base "da.list" and index 3 give "da.list[3]". A negative index gives a key such as
    // "-3", which names no array element.
    return base + "[" + DecimalText(index) + "]";
}

// The value of one expression. Not copyable: value() may point into scratch_.
class Reading {
public:
    // Leaves evaluated_ false and value_ null when there is no engine or the expression does not
    // parse. Otherwise value_ points into the engine or into scratch_, so it is only good while
    // this Reading lives and the engine's value is unchanged.
    Reading(const std::shared_ptr<Json>& engine, const Text& variable, const Text& expression) {
        if (!engine) {
            return;
        }
        std::optional<JsonPath> path = PathOf(variable, expression);
        if (!path) {
            return;
        }
        evaluated_ = true;
        value_ = ReadPath(*engine, *path, scratch_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // False when there is no engine or the expression is no property path.
    bool evaluated() const { return evaluated_; }
    // Null when the path names nothing.
    const Json* value() const { return value_; }
    // A stored null counts the same as a missing member. This is why HasMember answers false for
    // null and Count gives -2 for both.
    bool nullOrMissing() const { return value_ == nullptr || value_->is_null(); }

private:
    bool evaluated_ = false;
    const Json* value_ = nullptr;
    // Receives computed results, such as an array's length or one character of a string.
    Json scratch_;
};

Text JsonText(const Reading& reading) {
    // Empty text only when nothing is there; a stored null still gives "null".
    return reading.value() ? Utf8ToGbk(StringifyJson(*reading.value())) : Text{};
}

// Unlike JsonText, a string comes out without quotes, and null or nothing both give empty text.
Text PlainText(const Reading& reading) {
    const Json* value = reading.value();
    if (value == nullptr) {
        return {};
    }
    switch (value->type()) {
        case Json::value_t::string:
            return Utf8ToGbk(value->get_ref<const std::string&>());
        case Json::value_t::boolean:
            return value->get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return JsonNumberText(*value);
        case Json::value_t::object:
        case Json::value_t::array:
            return Utf8ToGbk(StringifyJson(*value));
        default:
            return {};
    }
}

int ClampedCount(size_t count) {
    // Caps at INT_MAX so a very large container cannot come out negative after the narrowing cast.
    return static_cast<int>(std::min<size_t>(count, INT_MAX));
}

// A value in the quoted form: the body of a single-quoted string literal.
std::optional<ParsedJson> QuotedValue(const Text& value) {
    std::optional<std::u16string> resolved =
        ResolveStringLiteral(GbkToU16(value), LiteralMode::Strict);
    // A malformed literal yields nullopt, and Assign and Push then leave the value untouched.
    if (!resolved) {
        return std::nullopt;
    }
    // Nesting 0: a string adds no container levels to the depth check.
    return ParsedJson{Json(U16ToUtf8(*resolved)), 0};
}

std::optional<ParsedJson> ValueOf(const Text& value, bool raw) {
    // raw picks JSON text, whose nesting comes from the parser, over a string literal body.
    return raw ? ParseJsonText(Utf8Of(value)) : QuotedValue(value);
}

// Writes value at expression; nothing happens when any part of it fails.
void Assign(Json* root, const Text& variable, const Text& expression,
            std::optional<ParsedJson> value) {
    // root is null after Destroy; value is nullopt when the text could not be read.
    if (root == nullptr || !value) {
        return;
    }
    std::optional<JsonPath> path = PathOf(variable, expression);
    // The depth check adds the path's steps to the value's own nesting. Example: da.a.b has 2
    // keys, and a value nested 3 deep adds up to 5; it is refused only above kMaxJsonNesting.
    if (!path || path->keys.size() + value->nesting > kMaxJsonNesting) {
        return;
    }
    // AssignmentTarget may create the member or pad an array before answering. It answers null
    // when a parent is missing or is no container.
    if (Json* target = AssignmentTarget(*root, *path)) {
        *target = std::move(value->value);
    }
}

}  // namespace

// A fresh object gets its own engine holding {}.
JsonObject::JsonObject() {
    Setup();
}

// Keeps the given shared_ptr, so both objects edit one Json.
JsonObject::JsonObject(SharedEngine, std::shared_ptr<Json> engine) : engine_(std::move(engine)) {}

JsonObject::~JsonObject() = default;

void JsonObject::Destroy() {
    // Only this object's reference is dropped; clones holding the same shared_ptr keep the value
    // alive.
    engine_.reset();
}

std::unique_ptr<JsonObject> JsonObject::Clone() const {
    // Copies the shared_ptr, not the Json.
    return std::make_unique<JsonObject>(SharedEngine{}, engine_);
}

void JsonObject::Setup() {
    // Replaces the pointer rather than the value, so clones keep the old engine.
    engine_ = std::make_shared<Json>(Json::object());
}

bool JsonObject::Parse(const Text& text) {
    if (!engine_) {
        return false;
    }
    // The new engine is made before parsing. Clones keep the old value, and a failed parse leaves
    // this object holding null.
    engine_ = std::make_shared<Json>(nullptr);
    std::optional<ParsedJson> parsed = ParseJsonText(Utf8Of(text));
    // A text that parses to null is refused as well; the engine stays null in every failing case.
    if (!parsed || parsed->value.is_null()) {
        return false;
    }
    *engine_ = std::move(parsed->value);
    return true;
}

Text JsonObject::ToJson() const {
    // The expression "da" has no steps, so it names the root itself.
    return JsonText(Reading(engine_, name_, name_));
}

void JsonObject::SetMember(const Text& key, const Text& value, bool asExpression) {
    if (asExpression) {
        // With asExpression, an empty value becomes "{}", so the member is set to an empty object
        // instead of the edit failing.
        SetMemberExpression(key, value.empty() ? Text("{}") : value);
        return;
    }
    // Example: key "a.b" gives da.a.b, which is set only when da.a is already an object.
    Assign(engine_.get(), name_, MemberExpression(name_, key), QuotedValue(value));
}

void JsonObject::SetMemberExpression(const Text& key, const Text& value) {
    Assign(engine_.get(), name_, MemberExpression(name_, key), ValueOf(value, true));
}

void JsonObject::SetMemberNumber(const Text& key, double number) {
    // A non-finite number is stored as it is; the JSON writer prints it as null.
    Assign(engine_.get(), name_, MemberExpression(name_, key), ParsedJson{Json(number), 0});
}

double JsonObject::GetMemberNumber(const Text& key) const {
    Reading reading(engine_, name_, MemberExpression(name_, key));
    const Json* value = reading.value();
    if (value == nullptr) {
        return 0;
    }
    // Integer values are converted to double here.
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    if (value->is_string()) {
        return DecimalNumberValue(value->get_ref<const std::string&>()).value_or(0);
    }
    return 0;
}

Text JsonObject::GetMemberJson(const Text& key) const {
    return JsonText(Reading(engine_, name_, MemberExpression(name_, key)));
}

Text JsonObject::GetText(const Text& path, bool asJson) const {
    Reading reading(engine_, name_, BracketRuleExpression(name_, path));
    // asJson gives a string with its quotes and escapes, where plain text gives its bare
    // characters.
    return asJson ? JsonText(reading) : PlainText(reading);
}

std::unique_ptr<JsonObject> JsonObject::GetObject(const Text& path) const {
    Reading reading(engine_, name_, BracketRuleExpression(name_, path));
    // The copy has its own fresh engine, so later edits are not shared, unlike Clone.
    auto copy = std::make_unique<JsonObject>();
    *copy->engine_ = reading.value() ? *reading.value() : Json(nullptr);
    return copy;
}

int JsonObject::Count(const Text& path) const {
    Reading reading(engine_, name_, path.empty() ? name_ : BracketRuleExpression(name_, path));
    // Gives 0 for an unparsable path, kept apart from -2 for null or missing.
    if (!reading.evaluated()) {
        return 0;
    }
    if (reading.nullOrMissing()) {
        return -2;
    }
    const Json& value = *reading.value();
    // Strings count 0 here, although ReadPath gives them a length.
    return value.is_object() || value.is_array() ? ClampedCount(value.size()) : 0;
}

void JsonObject::Push(const Text& value, const Text& path, bool raw) {
    // The value is parsed before anything else, so an unreadable value leaves everything
    // untouched, even where the array would have been created.
    std::optional<ParsedJson> element = ValueOf(value, raw);
    if (!engine_ || !element) {
        return;
    }
    // An empty path gives "da", whose key list is empty, so the root itself becomes the array.
    std::optional<JsonPath> target = PathOf(name_, DotExpression(name_, path));
    // The element sits one level below the array it joins.
    if (!target || target->keys.size() + 1 + element->nesting > kMaxJsonNesting) {
        return;
    }
    // A missing last member is created as null by AssignmentTarget and then turned into an array
    // below.
    Json* array = AssignmentTarget(*engine_, *target);
    if (array == nullptr) {
        return;
    }
    // Anything that is not an array, a new null or an existing object alike, is overwritten by []
    // before the push.
    if (!array->is_array()) {
        *array = Json::array();
    }
    array->push_back(std::move(element->value));
}

std::unique_ptr<JsonObject> JsonObject::GetElementObject(int index, const Text& path) const {
    // Example: index 2 with path "items" reads da.items[2].
    Reading reading(engine_, name_, ElementExpression(DotExpression(name_, path), index));
    auto copy = std::make_unique<JsonObject>();
    *copy->engine_ = reading.value() ? *reading.value() : Json(nullptr);
    return copy;
}

Text JsonObject::GetElementText(int index, const Text& path, bool asJson) const {
    Reading reading(engine_, name_, ElementExpression(DotExpression(name_, path), index));
    return asJson ? JsonText(reading) : PlainText(reading);
}

void JsonObject::SetElement(int index, const Text& value, bool raw) {
    // Always addresses da[index]. On an array it may pad with nulls, below kMaxPaddedArrayLength.
    // A negative index becomes the key "-n", which sets that member on an object and changes
    // nothing on an array.
    Assign(engine_.get(), name_, ElementExpression(name_, index), ValueOf(value, raw));
}

void JsonObject::RemoveElement(int index) {
    // Works on the root only; there is no path argument.
    if (!engine_ || !engine_->is_array()) {
        return;
    }
    auto& elements = engine_->get_ref<Json::array_t&>();
    const auto length = static_cast<long long>(elements.size());
    // Example: with length 4, index -1 gives start 3 and index -9 gives 0. Index 7 gives 4, which
    // is not below length, so nothing is removed.
    long long start =
        index < 0 ? std::max(length + index, 0LL) : std::min<long long>(index, length);
    if (start < length) {
        // Erase shifts later elements down, unlike DeletePath, which leaves a null in place.
        elements.erase(elements.begin() + start);
    }
}

void JsonObject::DeleteMember(const Text& key) {
    if (!engine_) {
        return;
    }
    // A key such as "a[0]" reaches an array element, which DeletePath sets to null rather than
    // erasing.
    if (std::optional<JsonPath> path = PathOf(name_, MemberExpression(name_, key))) {
        DeletePath(*engine_, *path);
    }
}

void JsonObject::Reset(int kind) {
    if (!engine_) {
        return;
    }
    // Kinds 4 and 5 match TypeOf's numbers for object and array; 0 also gives an object.
    if (kind == 0 || kind == 4) {
        *engine_ = Json::object();
    } else if (kind == 5) {
        *engine_ = Json::array();
    }
}

void JsonObject::SetValue(const Text& value, bool raw) {
    // The expression is the bare variable, so the path is empty and AssignmentTarget answers the
    // root. The depth check then weighs the value alone.
    Assign(engine_.get(), name_, name_, ValueOf(value, raw));
}

bool JsonObject::HasMember(const Text& key) const {
    // A stored null, a missing member and a failed expression all answer false.
    return !Reading(engine_, name_, MemberExpression(name_, key)).nullOrMissing();
}

int JsonObject::Keys(std::vector<Text>& keyList, const Text& path) const {
    // Cleared first, so a failing path leaves an empty list.
    keyList.clear();
    Reading reading(engine_, name_, DotExpression(name_, path));
    const Json* value = reading.value();
    if (value != nullptr && value->is_object()) {
        for (auto member = value->begin(); member != value->end(); ++member) {
            // Names come out in the stored order of the object.
            keyList.push_back(Utf8ToGbk(member.key()));
        }
    } else if (value != nullptr && value->is_array()) {
        for (size_t i = 0; i < value->size(); ++i) {
            // Array indexes are written as decimal text, from 0 up to size - 1.
            keyList.push_back(std::to_string(i));
        }
    }
    return ClampedCount(keyList.size());
}

int JsonObject::TypeOf(const Text& path) const {
    Reading reading(engine_, name_, DotExpression(name_, path));
    // Tested before the null check, so a failed parse (-1) stays distinct from null or missing
    // (0).
    if (!reading.evaluated()) {
        return -1;
    }
    if (reading.nullOrMissing()) {
        return 0;
    }
    switch (reading.value()->type()) {
        case Json::value_t::boolean:
            return 1;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return 2;
        case Json::value_t::object:
            return 4;
        case Json::value_t::array:
            return 5;
        case Json::value_t::string:
            return 6;
        default:
            // Any other stored type, such as binary, answers -1.
            return -1;
    }
}

void JsonObject::Clear() {
    // Assigns into the shared value rather than replacing the pointer, so clones see the cleared
    // value.
    if (engine_) {
        *engine_ = Json::object();
    }
}

}  // namespace moying
