/*
 * Checks the reading side of JsonObject. Parse accepts exactly one JSON text that is an object,
 * array, string, number or boolean, within a nesting limit. GetText, Count, TypeOf and the other
 * readers then take script-like property paths. The tests also pin how numbers are written, which
 * characters the writer escapes, the conversion between GBK and JSON text, and how GetObject
 * copies differ from Clone, which shares. Destroy and Setup mark the start and end of an object's
 * usable life.
 */
#include "text/json_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"
#include "json_test_support.h"
#include "text/json_stringify.h"

namespace moying {
namespace {

using test::Gbk;
using test::Nested;
using test::Parsed;
using test::Utf8;

// GetObject returns a separate object holding the member. Its ToJson writes compact JSON with no
// blanks, whatever spacing the source had.
TEST(JsonObjectTest, TakesOutTheSuggestionsMemberAsCompactJson) {
    JsonObject json;
    ASSERT_TRUE(json.Parse(Gbk(R"({"query":"x", "suggestions": [ {"type":1, "value":"书名"} ]})")));
    std::unique_ptr<JsonObject> suggestions = json.GetObject("suggestions");
    EXPECT_EQ(Utf8(suggestions->ToJson()), R"([{"type":1,"value":"书名"}])");
}

// Refused inputs include a bare top-level null, any text after the value, and JSON5 forms. They
// also include numbers too large for a double and anything after a zero byte.
TEST(JsonObjectTest, ParseRefusesWhatIsNotExactlyOneJsonText) {
    const std::vector<std::string> refused = {"",
                                              "   ",
                                              "abc{",
                                              "null",
                                              " null ",
                                              "{} {}",
                                              R"({"a":1)",
                                              "[1,]",
                                              "'a'",
                                              "{a:1}",
                                              "undefined",
                                              "1e400",
                                              std::string("{}\0{}", 5),
                                              std::string("[1]\0", 4)};
    // Each refused input gets a fresh object, already edited, so the test shows that a failed
    // Parse discards earlier edits as well.
    for (const std::string& text : refused) {
        JsonObject json;
        json.SetMember("kept", "no");
        EXPECT_FALSE(json.Parse(text)) << text;
        EXPECT_EQ(json.ToJson(), "null") << text;
        // After a failed parse the value is null, and Count reports null as -2.
        EXPECT_EQ(json.Count(), -2) << text;
    }
}

// Blanks before and after the value, including CR, LF and tab, are allowed, and scalar top-level
// values are kept.
TEST(JsonObjectTest, ParseTakesAnyJsonValueWithBlanksAround) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \r\n\t{\"a\" : [ 1 , 2 ] }\r\n", R"({"a":[1,2]})"},
        {"5", "5"},
        {R"("x")", R"("x")"},
        {"false", "false"},
        {"[]", "[]"},
    };
    for (const auto& [text, json] : cases) {
        JsonObject object;
        EXPECT_TRUE(object.Parse(text)) << text;
        EXPECT_EQ(object.ToJson(), json) << text;
    }
}

// A repeated name keeps its first position but takes the last value, so "a" stays first with value
// 3.
TEST(JsonObjectTest, RepeatedNameKeepsItsFirstPlaceAndTakesTheLastValue) {
    EXPECT_EQ(Parsed(R"({"a":1,"b":2,"a":3})")->ToJson(), R"({"a":3,"b":2})");

    // Large objects find repeated names through an index; the result must not differ.
    std::string text = "{";
    std::string expected = "{";
    for (int i = 0; i < 100; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        expected += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":");
        // k0 and k40 are repeated at the end with -1. They keep their first places, and the count
        // stays at 100 distinct names.
        expected += i == 0 || i == 40 ? "-1" : std::to_string(i);
    }
    text += R"("k0":-1,"k40":-1})";
    expected += "}";
    auto json = Parsed(text);
    EXPECT_EQ(json->ToJson(), expected);
    EXPECT_EQ(json->Count(), 100);
}

// Depth 512 parses; 513 does not. Very long runs of opening brackets are refused outright instead
// of being followed.
TEST(JsonObjectTest, DeeplyNestedReplyIsRefused) {
    JsonObject json;
    EXPECT_TRUE(json.Parse(Nested(512)));
    EXPECT_EQ(json.ToJson(), Nested(512));
    EXPECT_FALSE(json.Parse(Nested(513)));
    EXPECT_FALSE(json.Parse(std::string(1'000'000, '[')));
    EXPECT_FALSE(json.Parse(std::string(200'000, '{') + "\"a\":1"));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(json.Parse("[\"" + std::string(2000, '[') + "\"]"));
}

// A second successful Parse replaces everything, including members added by SetMember since the
// first one.
TEST(JsonObjectTest, SecondParseDiscardsTheFirstValue) {
    JsonObject json;
    ASSERT_TRUE(json.Parse(R"({"a":1,"b":2})"));
    json.SetMember("c", "3");
    ASSERT_TRUE(json.Parse(R"({"d":4})"));
    EXPECT_EQ(json.ToJson(), R"({"d":4})");
    EXPECT_FALSE(json.HasMember("a"));
    EXPECT_FALSE(json.HasMember("c"));
}

// Arrays and objects count their entries, and other scalar values count 0. A null or missing
// target gives -2, while a path that is not a valid property path gives 0.
TEST(JsonObjectTest, Count) {
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"[1,2,3]", "", 3},
        {R"({"a":1,"b":2})", "", 2},
        {"{}", "", 0},
        {"[]", "", 0},
        {R"({"a":{"b":[1,2]}})", "a.b", 2},
        {R"([[1,2,3,4]])", "[0]", 4},
        {R"({"s":"text","n":5,"t":true})", "s", 0},
        {R"({"s":"text","n":5,"t":true})", "n", 0},
        {R"({"s":"text","n":5,"t":true})", "t", 0},
        {R"({"a":null})", "a", -2},
        {R"({"a":1})", "missing", -2},
        {R"({"a":1})", "missing.deeper", -2},
        {R"({"a":1})", "a..b", 0},
        {R"({"a":1})", "a b", 0},
    };
    for (const auto& [text, path, count] : cases) {
        EXPECT_EQ(Parsed(text)->Count(path), count) << text << " " << path;
    }
}

// Keys clears the vector before filling it. Objects give member names in source order, even names
// containing a comma; arrays give their indexes as decimal text. Anything else gives an empty
// vector and 0.
TEST(JsonObjectTest, KeysListsNamesInOrderOrIndexes) {
    auto json = Parsed(R"({"a":1,"b":{"c":2},"list":["x","y","z"],"s":"abc","a,b":0})");
    std::vector<Text> keys = {"stale"};
    EXPECT_EQ(json->Keys(keys), 5);
    EXPECT_EQ(keys, (std::vector<Text>{"a", "b", "list", "s", "a,b"}));
    EXPECT_EQ(json->Keys(keys, "b"), 1);
    EXPECT_EQ(keys, std::vector<Text>{"c"});
    EXPECT_EQ(json->Keys(keys, "list"), 3);
    EXPECT_EQ(keys, (std::vector<Text>{"0", "1", "2"}));
    EXPECT_EQ(json->Keys(keys, "s"), 0);
    EXPECT_TRUE(keys.empty());
    keys = {"stale"};
    EXPECT_EQ(json->Keys(keys, "missing"), 0);
    EXPECT_TRUE(keys.empty());

    auto chinese = Parsed(R"({"书名":"x","作者":"y"})");
    EXPECT_EQ(chinese->Keys(keys), 2);
    // Names come back in GBK, the same form used for paths.
    EXPECT_EQ(keys, (std::vector<Text>{Gbk("书名"), Gbk("作者")}));
}

// These cases pin the codes TypeOf returns: 4 for objects, 5 for arrays, 6 for strings, 2 for
// numbers, 1 for booleans, 0 for null or anything missing, and -1 for an invalid path. "l.length"
// reads the array length, so it counts as a number.
TEST(JsonObjectTest, TypeOf) {
    auto json =
        Parsed(R"({"o":{"a":1},"l":[1],"s":"x","n":2.5,"i":3,"t":true,"f":false,"z":null})");
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 4},    {"o", 4},        {"l", 5},   {"s", 6},        {"n", 2},
        {"i", 2},   {"t", 1},        {"f", 1},   {"z", 0},        {"nope", 0},
        {"z.a", 0}, {"l.length", 2}, {"o.", -1}, {"[\"o\"]", -1}, {"o[", -1},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(json->TypeOf(path), type) << path;
    }
    EXPECT_EQ(Parsed("[1]")->TypeOf(), 5);
    EXPECT_EQ(Parsed(R"({"a":1})")->TypeOf(), 4);
}

// Strings come back unquoted, and objects and arrays as compact JSON. Null, a missing member and
// an empty string all read as "".
TEST(JsonObjectTest, GetTextReadsValuesAsText) {
    auto json = Parsed(R"({"s":"书名","n":12,"f":2.5,"t":true,"z":null,"o":{"b":[1,"x"]},"e":""})");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"s", "书名"},
        {"n", "12"},
        {"f", "2.5"},
        {"t", "true"},
        {"z", ""},
        {"nope", ""},
        {"e", ""},
        {"o", R"({"b":[1,"x"]})"},
        {"o.b", R"([1,"x"])"},
    };
    for (const auto& [path, text] : cases) {
        EXPECT_EQ(Utf8(json->GetText(Gbk(path))), text) << path;
    }
    // With the second argument set, the three cases above can be told apart: null gives "null", an
    // empty string gives "\"\"", and a missing member still gives "".
    const std::vector<std::pair<std::string, std::string>> asJson = {
        {"s", R"("书名")"}, {"n", "12"}, {"t", "true"}, {"z", "null"}, {"nope", ""}, {"e", R"("")"},
    };
    for (const auto& [path, text] : asJson) {
        EXPECT_EQ(Utf8(json->GetText(Gbk(path), true)), text) << path;
    }
}

// Paths follow script property syntax. Dotted names may be Chinese or include $ and _. Brackets
// hold an index or a quoted name, and quoted names can carry escapes. length works on arrays and
// strings, so "a.b.length" is 2 for "ab", and an index into a string gives one character.
TEST(JsonObjectTest, PathForms) {
    auto json = Parsed(R"({"a":{"b":"ab"},"items":[{"title":"t0"},{"title":"t1"}],)"
                       R"("k y":"spaced","it's":"apostrophe","q\"":"quote","0":"zero",)"
                       R"("-1":"minus one","书":{"名":"chinese"},"$_x9":"ident"})");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.b", "ab"},
        {"items[1].title", "t1"},
        {"items[0][\"title\"]", "t0"},
        {"[\"a\"].b", "ab"},
        {"['a']['b']", "ab"},
        {"[\"k y\"]", "spaced"},
        {"[\"it's\"]", "apostrophe"},
        {"['it\\'s']", "apostrophe"},
        {"[\"q\\\"\"]", "quote"},
        {"[\"\\u0061\"].b", "ab"},
        {"[0]", "zero"},  // on an object an index names the member with its decimal text
        {"[-1]", "minus one"},
        {"书.名", "chinese"},
        {"$_x9", "ident"},
        {"items.length", "2"},
        {"a.b.length", "2"},
        {"a.b[1]", "b"},
        {"items[2].title", ""},
        {"items[-1]", ""},
        {"nope.deeper.still", ""},
    };
    for (const auto& [path, text] : cases) {
        EXPECT_EQ(Utf8(json->GetText(Gbk(path))), text) << path;
    }
    // When the root is an array, the path may start with an index.
    auto array = Parsed(R"([[1.5,"x"],{"k":"v"}])");
    EXPECT_EQ(array->GetText("[0][0]"), "1.5");
    EXPECT_EQ(array->GetText("[1].k"), "v");
    EXPECT_EQ(array->GetText("[1][\"k\"]"), "v");
}

// Every malformed form reads as empty for GetText in both modes and as 0 for Count. Among them are
// empty segments, blanks, assignments, calls, unclosed brackets, mismatched quotes, and indexes
// with a sign, leading zero, fraction, exponent or too many digits.
TEST(JsonObjectTest, PathsThatAreNoPropertyPathReadNothing) {
    auto json = Parsed(R"({"a":{"b":1},"":"empty name","1a":"digit first"})");
    const std::vector<std::string> paths = {
        ".a",      "a.",      "a..b",
        "a.[0]",   "a b",     "a=1",
        "a.b=2",   "a[",      "a[]",
        "a[01]",   "a[1",     "a[\"b]",
        "a['b\"]", "a[x]",    "a[ 0 ]",
        "a.1b",    "1a",      "a-b",
        "a()",     "a;b",     "[\"a\"",
        "a.b\n",   "a['\n']", "a[1.5]",
        "a[+1]",   "a[1e3]",  "a[1234567890123456]",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(json->GetText(path), "") << path;
        EXPECT_EQ(json->GetText(path, true), "") << path;
        EXPECT_EQ(json->Count(path), 0) << path;
    }
    EXPECT_EQ(json->GetText(""), "");  // GetText always needs a path
    // Names that are not identifiers can still be reached with a quoted bracket.
    EXPECT_EQ(json->GetText("[\"\"]"), "empty name");
    EXPECT_EQ(json->GetText("[\"1a\"]"), "digit first");
}

// Every number must print the same way through ToJson, GetElementText and GetText. Integers that
// fit in 64 bits stay exact even past double precision. One past the largest unsigned 64-bit value
// becomes a double and prints with trailing zeros, as script does.
TEST(JsonObjectTest, NumbersAreWrittenInScriptForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "0"},
        {"-0", "0"},
        {"-0.0", "0"},
        {"2.5", "2.5"},
        {"1.0", "1"},
        {"1E2", "100"},
        {"0.1", "0.1"},
        {"-3.75", "-3.75"},
        {"0.000001", "0.000001"},
        {"1e-7", "1e-7"},
        {"1.5e-7", "1.5e-7"},
        {"123e18", "123000000000000000000"},
        {"1e21", "1e+21"},
        {"1.5e300", "1.5e+300"},
        {"5e-324", "5e-324"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"9007199254740993", "9007199254740993"},  // an integer stays exact
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709552000"},  // beyond 64 bits: a double
    };
    for (const auto& [text, expected] : cases) {
        auto json = Parsed("[" + text + "]");
        EXPECT_EQ(json->ToJson(), "[" + expected + "]") << text;
        EXPECT_EQ(json->GetElementText(0), expected) << text;
        EXPECT_EQ(json->GetText("[0]"), expected) << text;
    }
}

// Each character is turned into a JSON string and written. Neighbouring characters on both sides
// of each escaped range pin where the range starts and ends. The failure message shows the first
// UTF-16 unit as a number.
TEST(JsonObjectTest, WriterEscapesExactlyTheListedCharacters) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"\"", "\\\""},
        {u"\\", "\\\\"},
        {u"\b", "\\b"},
        {u"\t", "\\t"},
        {u"\n", "\\n"},
        {u"\f", "\\f"},
        {u"\r", "\\r"},
        {u"/", "/"},
        {u"'", "'"},
        {std::u16string(1, 0), "\\u0000"},
        {u"\x01", "\\u0001"},
        {u"\x0b", "\\u000b"},
        {u"\x1f", "\\u001f"},
        {u" ", " "},
        {u"~", "~"},
        {u"\x7f", "\\u007f"},
        {u"\x9f", "\\u009f"},
        {u"\u00a0", "\u00a0"},
        {u"\u00ad", "\\u00ad"},
        {u"\u00ae", "\u00ae"},
        {u"\u05ff", "\u05ff"},
        {u"\u0600", "\\u0600"},
        {u"\u0604", "\\u0604"},
        {u"\u0605", "\u0605"},
        {u"\u070f", "\\u070f"},
        {u"\u17b3", "\u17b3"},
        {u"\u17b4", "\\u17b4"},
        {u"\u17b5", "\\u17b5"},
        {u"\u17b6", "\u17b6"},
        {u"\u200b", "\u200b"},
        {u"\u200c", "\\u200c"},
        {u"\u200f", "\\u200f"},
        {u"\u2010", "\u2010"},
        {u"\u2028", "\\u2028"},
        {u"\u202f", "\\u202f"},
        {u"\u2030", "\u2030"},
        {u"\u205f", "\u205f"},
        {u"\u2060", "\\u2060"},
        {u"\u206f", "\\u206f"},
        {u"\u2070", "\u2070"},
        {u"\ufefe", "\ufefe"},
        {u"\ufeff", "\\ufeff"},
        {u"\uffef", "\uffef"},
        {u"\ufff0", "\\ufff0"},
        {u"\uffff", "\\uffff"},
        {u"\U0001F600", "\U0001F600"},
        {u"书", "书"},
    };
    for (const auto& [character, written] : cases) {
        EXPECT_EQ(StringifyJson(Json(U16ToUtf8(character))), "\"" + written + "\"")
            << static_cast<unsigned>(character[0]);
    }
}

// Values read through GetText come back in GBK. Escaped and unescaped Chinese read the same, and
// on writing, escapes for characters that need none are dropped.
TEST(JsonObjectTest, ChineseRoundTripsThroughGbk) {
    auto json = Parsed(R"({"书名":"斗破苍穹","作者":"天蚕土豆","escaped":"\u4e66\u540d",)"
                       R"("noGbk":"a\ud83d\ude00b","ctl":"\u0001\u2028"})");
    EXPECT_EQ(Utf8(json->GetText(Gbk("书名"))), "斗破苍穹");
    EXPECT_EQ(Utf8(json->GetText("escaped")), "书名");
    // What GBK lacks comes as GB18030 and goes back out unchanged.
    EXPECT_EQ(json->GetText("noGbk"),
              "a\x94\x39\xFC\x36"
              "b");
    // The writer still escapes the control characters it lists, and writing then parsing again
    // gives the same text.
    EXPECT_EQ(Utf8(json->ToJson()),
              R"({"书名":"斗破苍穹","作者":"天蚕土豆","escaped":"书名","noGbk":"a😀b",)"
              R"("ctl":"\u0001\u2028"})");
    JsonObject again;
    ASSERT_TRUE(again.Parse(json->ToJson()));
    EXPECT_EQ(again.ToJson(), json->ToJson());
}

// Strings count as numbers only when the whole string is a decimal number: a blank, trailing
// letters, hex or Infinity give 0. Booleans read as 1 and 0. Containers, null and missing members
// also give 0.
TEST(JsonObjectTest, GetMemberNumber) {
    auto json = Parsed(R"({"n":12,"f":-2.5,"big":18446744073709551615,"t":true,"no":false,)"
                       R"("s":"12.5","e":"1e3","bad":"12abc","blank":" 12","hex":"0x10",)"
                       R"("inf":"Infinity","z":null,"o":{"n":7},"l":[3]})");
    const std::vector<std::pair<std::string, double>> cases = {
        {"n", 12},       {"f", -2.5}, {"big", 18446744073709551615.0},
        {"t", 1},        {"no", 0},   {"s", 12.5},
        {"e", 1000},     {"bad", 0},  {"blank", 0},
        {"hex", 0},      {"inf", 0},  {"z", 0},
        {"o", 0},        {"l", 0},    {"o.n", 7},
        {"l.length", 1}, {"nope", 0}, {"a b", 0},
    };
    for (const auto& [key, number] : cases) {
        EXPECT_EQ(json->GetMemberNumber(key), number) << key;
    }
}

// GetMemberJson returns the JSON form, including "null" for a null member, or "" when the member
// is missing.
TEST(JsonObjectTest, GetMemberJsonAndHasMember) {
    auto json = Parsed(R"({"a":"x","b":{"c":[1,{}]},"z":null,"zero":0,"empty":""})");
    EXPECT_EQ(json->GetMemberJson("a"), R"("x")");
    EXPECT_EQ(json->GetMemberJson("b"), R"({"c":[1,{}]})");
    EXPECT_EQ(json->GetMemberJson("z"), "null");
    EXPECT_EQ(json->GetMemberJson("nope"), "");
    EXPECT_EQ(json->GetMemberJson("b.c[1]"), "{}");

    for (const char* present : {"a", "b", "b.c", "b.c[0]", "zero", "empty"}) {
        EXPECT_TRUE(json->HasMember(present)) << present;
    }
    // HasMember counts a null member as absent, while zero and an empty string count as present.
    // Names the JSON does not hold, such as "toString", are absent.
    for (const char* absent : {"z", "nope", "b.nope", "z.a", "b.c[2]", "", "a b", "toString"}) {
        EXPECT_FALSE(json->HasMember(absent)) << absent;
    }
}

// GetElementText takes an index, a path to the array and a flag for JSON form. An index out of
// range gives "" even in JSON form, and GetElementObject then returns an object whose value is
// null.
TEST(JsonObjectTest, ElementsOfTheValueOrOfAPath) {
    auto list = Parsed(R"(["a",2,{"k":"v"},null])");
    EXPECT_EQ(list->GetElementText(0), "a");
    EXPECT_EQ(list->GetElementText(0, "", true), R"("a")");
    EXPECT_EQ(list->GetElementText(1), "2");
    EXPECT_EQ(list->GetElementText(2), R"({"k":"v"})");
    EXPECT_EQ(list->GetElementText(3), "");
    EXPECT_EQ(list->GetElementText(3, "", true), "null");
    EXPECT_EQ(list->GetElementText(4, "", true), "");
    EXPECT_EQ(list->GetElementText(-1, "", true), "");
    EXPECT_EQ(list->GetElementObject(2)->ToJson(), R"({"k":"v"})");
    EXPECT_EQ(list->GetElementObject(4)->ToJson(), "null");

    auto nested = Parsed(R"({"data":{"items":[{"title":"t0"},{"title":"t1"}]}})");
    EXPECT_EQ(nested->GetElementText(1, "data.items", true), R"({"title":"t1"})");
    EXPECT_EQ(nested->GetElementObject(0, "data.items")->GetText("title"), "t0");
    // These paths always follow a dot, so one that starts with "[" is no path.
    EXPECT_EQ(Parsed(R"([["x"]])")->GetElementText(0, "[0]"), "");
}

// The copy from GetObject is separate, so editing it leaves the source alone. The clone shares the
// value both ways.
TEST(JsonObjectTest, GetObjectCopiesWhileCloneShares) {
    auto json = Parsed(R"({"a":{"b":1}})");
    std::unique_ptr<JsonObject> copy = json->GetObject("a");
    std::unique_ptr<JsonObject> clone = json->Clone();

    copy->SetMember("c", "copy");
    EXPECT_EQ(json->ToJson(), R"({"a":{"b":1}})");
    EXPECT_EQ(copy->ToJson(), R"({"b":1,"c":"copy"})");

    clone->SetMember("d", "clone");
    EXPECT_EQ(json->ToJson(), R"({"a":{"b":1},"d":"clone"})");
    json->Clear();
    EXPECT_EQ(clone->ToJson(), "{}");

    // A parse moves to a new engine; the clone keeps the old value.
    ASSERT_TRUE(json->Parse("[1]"));
    EXPECT_EQ(clone->ToJson(), "{}");
    // And a destroyed object leaves its clone working.
    std::unique_ptr<JsonObject> second = json->Clone();
    json->Destroy();
    EXPECT_EQ(second->ToJson(), "[1]");

    // GetObject returns an object for any path: null for missing members, scalars as they are.
    // Unlike the element methods, it accepts a path that starts with an index.
    EXPECT_EQ(Parsed(R"({"a":1})")->GetObject("nope")->ToJson(), "null");
    EXPECT_EQ(Parsed(R"({"a":null})")->GetObject("a")->TypeOf(), 0);
    EXPECT_EQ(Parsed(R"({"a":5})")->GetObject("a")->ToJson(), "5");
    EXPECT_EQ(Parsed(R"([[1,2]])")->GetObject("[0]")->Count(), 2);
}

// After Destroy, Parse fails and every reader returns its empty answer: Count gives 0, not the -2
// of a null value, and TypeOf gives -1. A clone of a destroyed object also writes "".
TEST(JsonObjectTest, DestroyedObjectReadsNothing) {
    JsonObject json;
    ASSERT_TRUE(json.Parse(R"({"a":1})"));
    json.Destroy();
    EXPECT_FALSE(json.Parse(R"({"a":1})"));
    EXPECT_EQ(json.ToJson(), "");
    EXPECT_EQ(json.GetText("a"), "");
    EXPECT_EQ(json.GetMemberNumber("a"), 0);
    EXPECT_FALSE(json.HasMember("a"));
    EXPECT_EQ(json.Count(), 0);
    EXPECT_EQ(json.TypeOf(), -1);
    std::vector<Text> keys = {"stale"};
    EXPECT_EQ(json.Keys(keys), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(json.GetObject("a")->ToJson(), "null");
    EXPECT_EQ(json.Clone()->ToJson(), "");

    // Setup makes the object usable again, starting from an empty object.
    json.Setup();
    EXPECT_EQ(json.ToJson(), "{}");
}

}  // namespace
}  // namespace moying
