// One JSON value, read and edited through short property-access expressions.
//
// Every operation builds an expression on the value's variable "da" (da.suggestions,
// da[0], da.items[0].title) and evaluates it with a small evaluator of property paths
// (json_path.h); no text is ever run as script. An expression that is no property path
// (a key such as "a b" or "a=1", a path such as "[0" or ".a") fails: reads give empty
// text, 0, false, -1 from TypeOf, and edits change nothing.
//
// Texts in and out are GBK. Characters of the value that GBK cannot hold read as "?".
//
// Number text (GetText, GetElementText, the JSON writer): integers that were read as
// integers are written exactly as they are; every other number in the script form
// (shortest digits that read back to the same double, 2.5, 100, 1e+21, 1.5e-7); numbers
// that are not finite are null in JSON text.
//
// Reading a path that steps through null or a missing member reads "missing", as the
// member itself would: Count -2, TypeOf 0, empty text.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "text/text.h"

namespace moying {

class JsonObject {
    // Only JsonObject can make one, so only Clone can use the sharing constructor.
    class SharedEngine {
        explicit SharedEngine() = default;
        friend class JsonObject;
    };

public:
    // The value starts as an empty object.
    JsonObject();
    // For Clone only: an object on an existing engine.
    JsonObject(SharedEngine, std::shared_ptr<nlohmann::ordered_json> engine);
    ~JsonObject();
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Lets go of the value: afterwards Parse answers false, reads give empty text, 0,
    // false or -1, and edits change nothing. Clones keep the value.
    void Destroy();

    // A new object on the same engine: edits of either are seen by both, until one of
    // them parses or sets up a new engine.
    std::unique_ptr<JsonObject> Clone() const;

    // A new engine holding an empty object; clones keep the old one.
    void Setup();

    // Takes in exactly one JSON text, blanks around it allowed, in a new engine. False for
    // anything else, for "null", for an empty text, for a text with a zero byte, and for
    // containers nested deeper than 512; the value is then null (ToJson gives "null").
    // False without a new engine after Destroy.
    bool Parse(const Text& text);

    // The compact JSON text of the whole value.
    Text ToJson() const;

    // Member key of the top-level object (key is appended as da.key, so "a.b" reaches
    // into a). The value is a string literal body in single-quote rules (backslash
    // escapes; an apostrophe or line break in it changes nothing), or with asExpression a
    // JSON text, where an empty value means {}.
    void SetMember(const Text& key, const Text& value, bool asExpression = false);
    // Member key gets the JSON text value; empty or malformed text changes nothing.
    void SetMemberExpression(const Text& key, const Text& value);
    void SetMemberNumber(const Text& key, double number);

    // A number member's value; a boolean gives 1 or 0, a string that is wholly a decimal
    // number its value, anything else 0.
    double GetMemberNumber(const Text& key) const;
    // The JSON text of member key; empty when it is missing.
    Text GetMemberJson(const Text& key) const;

    // The value at path (da + path when path starts with "[", else da.path). As text: a
    // string's characters, a number's decimal text, "true" or "false", the compact JSON
    // of an object or array, empty text for null or nothing. With asJson its JSON text,
    // empty when nothing is there.
    Text GetText(const Text& path, bool asJson = false) const;

    // A new, independent object holding a copy of the value at path (path as in
    // GetText); its value is null when nothing is there.
    std::unique_ptr<JsonObject> GetObject(const Text& path) const;

    // Members of an object, elements of an array, 0 for a string, number or boolean, -2
    // for null or nothing; 0 when path is no property path. An empty path means the
    // whole value, another is appended as in GetText.
    int Count(const Text& path = {}) const;

    // Appends value to the array at path (da.path, the whole value when path is empty).
    // What is there and is no array is first replaced by an empty array (created when
    // missing, as long as its parent exists). value is a string literal body, or with raw
    // a JSON text; when it cannot be read nothing changes at all.
    void Push(const Text& value, const Text& path = {}, bool raw = false);

    // Element index of the array at path (da.path, or the whole value when empty).
    std::unique_ptr<JsonObject> GetElementObject(int index, const Text& path = {}) const;
    Text GetElementText(int index, const Text& path = {}, bool asJson = false) const;

    // Sets element index of the whole value (da[index]). An array grows with nulls up to
    // the index (never to 2^20 elements or more); on an object the member named by the
    // index's decimal text is set. value as in Push.
    void SetElement(int index, const Text& value, bool raw = false);

    // Removes one element of the top-level array as a script's splice(index, 1) does: a
    // negative index counts from the end (and below the start means the first element);
    // an index past the end, or a value that is no array, changes nothing.
    void RemoveElement(int index);

    // Removes member key (da.key); nothing happens when it is missing.
    void DeleteMember(const Text& key);

    // Kind 0 or 4 makes the value {}, kind 5 []; other kinds change nothing.
    void Reset(int kind);

    // Replaces the whole value; value as in Push.
    void SetValue(const Text& value, bool raw = false);

    // True when member key is there and is not null.
    bool HasMember(const Text& key) const;

    // Replaces keyList with the member names of the object at path (da.path, or the
    // whole value when empty), in their order, or with the indexes "0".."n-1" of an
    // array; other values have none. Answers the number of names.
    int Keys(std::vector<Text>& keyList, const Text& path = {}) const;

    // The kind of the value at path (da.path, or the whole value when empty): 0 null or
    // nothing, 1 boolean, 2 number, 4 object, 5 array, 6 string; -1 when path is no
    // property path or there is no engine.
    int TypeOf(const Text& path = {}) const;

    // The whole value becomes {}.
    void Clear();

private:
    Text name_ = "da";
    // Null after Destroy. Shared with clones.
    std::shared_ptr<nlohmann::ordered_json> engine_;
};

}  // namespace moying
