/*
 * Checks the editing methods of JsonObject. Each case parses a starting text, or starts from a
 * fresh object, applies one edit and compares the written JSON. Many cases pin the rule that an
 * edit which cannot be read or placed leaves the whole value exactly as it was. Other tests cover
 * sharing between clones, nesting depth limits and objects after Destroy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gbk.h"
#include "json_test_support.h"
#include "text/json_object.h"

namespace moying {
namespace {

using test::Gbk;
using test::Nested;
using test::Parsed;
using test::Utf8;

// before is the starting text, or nullptr for a fresh object. after is the expected ToJson output,
// compared after Utf8 conversion so that Chinese can be written directly in the literals.
struct EditCase {
    const char* name;
    const char* before;  // JSON text, or nullptr for a fresh object
    std::function<void(JsonObject&)> edit;
    const char* after;
};

// Each case gets its own object, so no edit leaks into the next case.
void RunEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        auto json = c.before ? Parsed(c.before) : std::make_unique<JsonObject>();
        c.edit(*json);
        EXPECT_EQ(Utf8(json->ToJson()), c.after) << c.name;
    }
}

TEST(JsonEditTest, SetMember) {
    RunEdits({
        {"quoted", nullptr, [](JsonObject& j) { j.SetMember("a", "x"); }, R"({"a":"x"})"},
        {"empty expression is {}", nullptr, [](JsonObject& j) { j.SetMember("a", "", true); },
         R"({"a":{}})"},
        {"expression", nullptr,
         [](JsonObject& j) { j.SetMember("a", R"( {"b":[1,true,null]} )", true); },
         R"({"a":{"b":[1,true,null]}})"},
        {"overwrite keeps the place", R"({"a":1,"b":2})",
         [](JsonObject& j) { j.SetMember("a", "new"); }, R"({"a":"new","b":2})"},
        {"escapes resolved", nullptr,
         [](JsonObject& j) { j.SetMember("a", R"(line\nnext\t\u4e66\x41\'\\)"); },
         R"({"a":"line\nnext\t书A'\\"})"},
        {"Chinese key and value", nullptr,
         [](JsonObject& j) { j.SetMember(Gbk("书名"), Gbk("斗破苍穹")); },
         R"({"书名":"斗破苍穹"})"},
        {"nested key", R"({"o":{}})", [](JsonObject& j) { j.SetMember("o.p", "v"); },
         R"({"o":{"p":"v"}})"},
        {"bracket key", R"({"l":[0]})", [](JsonObject& j) { j.SetMember("l[2]", "v"); },
         R"({"l":[0,null,"v"]})"},
    });
}

// A value holding a raw apostrophe, a line break or a dangling escape is refused. So are keys that
// are not dotted identifier paths, parents that are missing or not containers, expressions that
// are not exactly one JSON text, and member names on arrays. In every such case the object is left
// unchanged.
TEST(JsonEditTest, SetMemberThatCannotBeWrittenChangesNothing) {
    const char* before = R"({"a":"old"})";
    RunEdits({
        {"apostrophe", before, [](JsonObject& j) { j.SetMember("a", "it's"); }, before},
        {"line feed", before, [](JsonObject& j) { j.SetMember("a", "a\nb"); }, before},
        {"carriage return", before, [](JsonObject& j) { j.SetMember("a", "a\rb"); }, before},
        {"trailing backslash", before, [](JsonObject& j) { j.SetMember("a", "a\\"); }, before},
        {"bad \\u", before, [](JsonObject& j) { j.SetMember("a", "\\u12"); }, before},
        {"key with blank", before, [](JsonObject& j) { j.SetMember("a b", "x"); }, before},
        {"empty key", before, [](JsonObject& j) { j.SetMember("", "x"); }, before},
        {"key with digit first", before, [](JsonObject& j) { j.SetMember("1a", "x"); }, before},
        {"key with assignment", before, [](JsonObject& j) { j.SetMember("a=1;da.b", "x"); },
         before},
        {"key with zero byte", before,
         [](JsonObject& j) { j.SetMember(std::string("a\0b", 3), "x"); }, before},
        {"missing parent", before, [](JsonObject& j) { j.SetMember("x.y", "v"); }, before},
        {"parent is a string", before, [](JsonObject& j) { j.SetMember("a.y", "v"); }, before},
        {"bad expression", before, [](JsonObject& j) { j.SetMember("a", "{'b':1}", true); },
         before},
        {"script expression", before, [](JsonObject& j) { j.SetMember("a", "1+1", true); }, before},
        {"two JSON texts", before, [](JsonObject& j) { j.SetMember("a", "1 2", true); }, before},
        {"empty SetMemberExpression", before, [](JsonObject& j) { j.SetMemberExpression("a", ""); },
         before},
        {"on an array", "[1]", [](JsonObject& j) { j.SetMember("a", "x"); }, "[1]"},
        {"array length", "[1]", [](JsonObject& j) { j.SetMemberNumber("length", 0); }, "[1]"},
    });
    // A failed Parse leaves a null value, and SetMember does not turn null into an object.
    JsonObject failed;
    EXPECT_FALSE(failed.Parse("nope"));
    failed.SetMember("a", "x");
    EXPECT_EQ(failed.ToJson(), "null");
}

// Numbers are written in script form: integral values have no fraction, and large or small
// magnitudes switch to exponent form with a sign. NaN and infinity become null.
TEST(JsonEditTest, SetMemberExpressionAndNumber) {
    RunEdits({
        {"expression", nullptr, [](JsonObject& j) { j.SetMemberExpression("a", "[1,2]"); },
         R"({"a":[1,2]})"},
        {"JSON string", nullptr, [](JsonObject& j) { j.SetMemberExpression("a", R"("s")"); },
         R"({"a":"s"})"},
        {"null", nullptr, [](JsonObject& j) { j.SetMemberExpression("a", "null"); },
         R"({"a":null})"},
        {"number 2.5", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", 2.5); }, R"({"n":2.5})"},
        {"integral number", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", 3); },
         R"({"n":3})"},
        {"large number", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", 1e21); },
         R"({"n":1e+21})"},
        {"small number", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", -1.5e-7); },
         R"({"n":-1.5e-7})"},
        {"NaN", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", std::nan("")); },
         R"({"n":null})"},
        {"infinity", nullptr, [](JsonObject& j) { j.SetMemberNumber("n", INFINITY); },
         R"({"n":null})"},
    });
    // 0.1 has to survive storing and reading back exactly, both as a number and as text.
    JsonObject json;
    json.SetMemberNumber("n", 0.1);
    EXPECT_EQ(json.GetMemberNumber("n"), 0.1);
    EXPECT_EQ(json.GetText("n"), "0.1");
}

// Push takes the value, then a path, then a flag for raw JSON. An empty path means the whole
// value. A target that is missing, null, an object or a string is replaced by a one-element array,
// and an existing array gets the value appended.
TEST(JsonEditTest, Push) {
    RunEdits({
        {"raw onto a fresh object", nullptr, [](JsonObject& j) { j.Push("1", "", true); }, "[1]"},
        {"twice onto a new member", nullptr,
         [](JsonObject& j) {
             // The first call creates "list" holding ["x"]; the second call appends to it.
             j.Push("x", "list");
             j.Push("x", "list");
         },
         R"({"list":["x","x"]})"},
        {"onto an existing array", R"({"l":[1]})",
         [](JsonObject& j) { j.Push(R"({"a":2})", "l", true); }, R"({"l":[1,{"a":2}]})"},
        {"object member replaced", R"({"l":{"a":1}})", [](JsonObject& j) { j.Push("x", "l"); },
         R"({"l":["x"]})"},
        {"string member replaced", R"({"l":"s"})", [](JsonObject& j) { j.Push("x", "l"); },
         R"({"l":["x"]})"},
        {"deeper path", R"({"a":{"b":[]}})", [](JsonObject& j) { j.Push(Gbk("书"), "a.b"); },
         R"({"a":{"b":["书"]}})"},
        {"element path", R"({"a":[[1]]})", [](JsonObject& j) { j.Push("2", "a[0]", true); },
         R"({"a":[[1,2]]})"},
        {"onto null value", nullptr,
         [](JsonObject& j) {
             // Making the whole value null first shows that a null root is replaced by an array.
             j.SetValue("null", true);
             j.Push("x");
         },
         R"(["x"])"},
    });
}

// Here the refusal happens before anything changes. In particular, "l" is an object that a
// successful Push would replace, but it survives when the pushed value or the path is bad.
TEST(JsonEditTest, PushThatCannotBeReadChangesNothingAtAll) {
    const char* before = R"({"l":{"a":1},"s":"t"})";
    RunEdits({
        {"apostrophe", before, [](JsonObject& j) { j.Push("it's", "l"); }, before},
        {"raw not JSON", before, [](JsonObject& j) { j.Push("1,2", "l", true); }, before},
        {"raw empty", before, [](JsonObject& j) { j.Push("", "l", true); }, before},
        {"missing parent", before, [](JsonObject& j) { j.Push("x", "m.n"); }, before},
        {"parent is a string", before, [](JsonObject& j) { j.Push("x", "s.n"); }, before},
        {"path with bracket first", before, [](JsonObject& j) { j.Push("x", "[0]"); }, before},
        {"bad path", before, [](JsonObject& j) { j.Push("x", "l b"); }, before},
    });
}

// Writing past the end pads with null; on an object the index becomes a member name written as its
// decimal text. Negative indexes, an index of 1 << 20 and bad values all leave the array as it is.
TEST(JsonEditTest, SetElement) {
    RunEdits({
        {"replace", "[1]", [](JsonObject& j) { j.SetElement(0, "y"); }, R"(["y"])"},
        {"raw", R"(["a","b"])", [](JsonObject& j) { j.SetElement(1, "[true]", true); },
         R"(["a",[true]])"},
        {"past the end", "[1]", [](JsonObject& j) { j.SetElement(3, "z"); },
         R"([1,null,null,"z"])"},
        {"object member by index", R"({"a":1})", [](JsonObject& j) { j.SetElement(2, "z"); },
         R"({"a":1,"2":"z"})"},
        {"negative index", "[1]", [](JsonObject& j) { j.SetElement(-1, "z"); }, "[1]"},
        {"huge index", "[1]", [](JsonObject& j) { j.SetElement(1 << 20, "z"); }, "[1]"},
        {"apostrophe", "[1]", [](JsonObject& j) { j.SetElement(0, "'"); }, "[1]"},
        {"raw not JSON", "[1]", [](JsonObject& j) { j.SetElement(0, "nope", true); }, "[1]"},
        {"on a string", R"("s")", [](JsonObject& j) { j.SetElement(0, "z"); }, R"("s")"},
    });
    // On an empty array, index (1 << 20) - 1 is still accepted, which gives 1 << 20 elements; that
    // is one below the index refused above.
    JsonObject json;
    json.Reset(5);
    json.SetElement((1 << 20) - 1, "last");
    EXPECT_EQ(json.Count(), 1 << 20);
}

// Negative indexes count back from the end, so -1 removes "c". An index further back than the
// start, such as -10, removes the first element. An index at or past the end removes nothing.
TEST(JsonEditTest, RemoveElementSplicesTheArray) {
    const std::vector<std::tuple<int, std::string>> cases = {
        {0, R"(["b","c"])"},     {1, R"(["a","c"])"},           {2, R"(["a","b"])"},
        {3, R"(["a","b","c"])"}, {-1, R"(["a","b"])"},          {-3, R"(["b","c"])"},
        {-10, R"(["b","c"])"},   {1 << 30, R"(["a","b","c"])"},
    };
    for (const auto& [index, after] : cases) {
        auto json = Parsed(R"(["a","b","c"])");
        json->RemoveElement(index);
        EXPECT_EQ(json->ToJson(), after) << index;
    }
    // RemoveElement only acts on arrays, even when an object has a member whose name is the index.
    auto object = Parsed(R"({"0":1})");
    object->RemoveElement(0);
    EXPECT_EQ(object->ToJson(), R"({"0":1})");
}

// Deleting through an element path leaves null in that slot, so unlike RemoveElement the array
// keeps its length.
TEST(JsonEditTest, DeleteMember) {
    RunEdits({
        {"member", R"({"a":1,"b":2})", [](JsonObject& j) { j.DeleteMember("a"); }, R"({"b":2})"},
        {"missing", R"({"a":1})", [](JsonObject& j) { j.DeleteMember("b"); }, R"({"a":1})"},
        {"nested", R"({"a":{"b":1,"c":2}})", [](JsonObject& j) { j.DeleteMember("a.b"); },
         R"({"a":{"c":2}})"},
        {"array element leaves null", R"({"l":[1,2]})",
         [](JsonObject& j) { j.DeleteMember("l[0]"); }, R"({"l":[null,2]})"},
        {"bad key", R"({"a":1})", [](JsonObject& j) { j.DeleteMember("a b"); }, R"({"a":1})"},
        {"empty key", R"({"a":1})", [](JsonObject& j) { j.DeleteMember(""); }, R"({"a":1})"},
    });
}

// Reset(5) leaves an empty array and Reset(0) or Reset(4) an empty object. Other codes, such as 3
// or -1, leave the value unchanged. SetValue replaces the whole value, quoted or as raw JSON, and
// refuses what it cannot read.
TEST(JsonEditTest, ResetSetValueAndClear) {
    RunEdits({
        {"reset 5", R"({"a":1})", [](JsonObject& j) { j.Reset(5); }, "[]"},
        {"reset 0", "[1]", [](JsonObject& j) { j.Reset(0); }, "{}"},
        {"reset 4", "[1]", [](JsonObject& j) { j.Reset(4); }, "{}"},
        {"reset 3", "[1]", [](JsonObject& j) { j.Reset(3); }, "[1]"},
        {"reset -1", "[1]", [](JsonObject& j) { j.Reset(-1); }, "[1]"},
        {"raw value", nullptr, [](JsonObject& j) { j.SetValue("5", true); }, "5"},
        {"quoted value", nullptr, [](JsonObject& j) { j.SetValue("x"); }, R"("x")"},
        {"quoted Chinese", nullptr, [](JsonObject& j) { j.SetValue(Gbk("书\\u540d")); },
         R"("书名")"},
        {"raw object", nullptr, [](JsonObject& j) { j.SetValue(R"({"k":[]})", true); },
         R"({"k":[]})"},
        {"raw not JSON", "[1]", [](JsonObject& j) { j.SetValue("x", true); }, "[1]"},
        {"apostrophe", "[1]", [](JsonObject& j) { j.SetValue("'"); }, "[1]"},
        {"clear", R"({"a":[1]})", [](JsonObject& j) { j.Clear(); }, "{}"},
    });
}

// Clone shares the value, so edits to the whole value through either object show up in the other.
TEST(JsonEditTest, WholeValueEditsReachClones) {
    JsonObject json;
    std::unique_ptr<JsonObject> clone = json.Clone();
    json.Reset(5);
    EXPECT_EQ(clone->ToJson(), "[]");
    clone->Push("1", "", true);
    EXPECT_EQ(json.ToJson(), "[1]");
    json.SetValue("v");
    EXPECT_EQ(clone->ToJson(), R"("v")");
    clone->Clear();
    EXPECT_EQ(json.ToJson(), "{}");
    // Setup gives this object a new engine; the clone keeps the old one.
    json.Setup();
    json.SetMember("a", "x");
    EXPECT_EQ(clone->ToJson(), "{}");
}

// A whole value can be 512 levels deep, but a member value may only be 511 levels, since the
// member adds a level. A pushed value into a new member may only be 510, since the member and the
// new array each add one. This keeps every edited value parseable again.
TEST(JsonEditTest, EditsCannotNestBeyondTheLimit) {
    JsonObject json;
    json.SetValue(Nested(512), true);
    EXPECT_EQ(json.ToJson(), Nested(512));

    json.Clear();
    json.SetMemberExpression("a", Nested(511));
    EXPECT_EQ(json.Count(), 1);
    json.SetMemberExpression("b", Nested(512));
    EXPECT_FALSE(json.HasMember("b"));
    json.Push(Nested(510), "c", true);
    EXPECT_EQ(json.Count("c"), 1);
    json.Push(Nested(511), "d", true);
    EXPECT_FALSE(json.HasMember("d"));

    // Reaching into the deepest array and nesting further is refused as well.
    std::string deepest = "a";
    // Builds a path through 510 levels of the first element under "a".
    for (int i = 0; i < 510; ++i) {
        deepest += "[0]";
    }
    // Pushing an empty array there would create a level beyond the limit, so the push is refused
    // and "a" is left as it was.
    json.Push("[]", deepest, true);
    EXPECT_EQ(json.GetMemberJson("a"), Nested(511));
    JsonObject reparsed;
    // The written form must still be accepted by Parse, which shows the depth limit held.
    EXPECT_TRUE(reparsed.Parse(json.ToJson()));
}

// After Destroy, no edit brings the object back. ToJson stays "" and TypeOf stays -1, unlike a
// failed Parse, which leaves "null".
TEST(JsonEditTest, DestroyedObjectIgnoresEdits) {
    JsonObject json;
    json.Destroy();
    json.SetMember("a", "x");
    json.SetMemberExpression("a", "1");
    json.SetMemberNumber("a", 1);
    json.Push("x");
    json.SetElement(0, "x");
    json.RemoveElement(0);
    json.DeleteMember("a");
    json.Reset(5);
    json.SetValue("x");
    json.Clear();
    EXPECT_EQ(json.ToJson(), "");
    EXPECT_EQ(json.TypeOf(), -1);
}

}  // namespace
}  // namespace moying
