#include "text/string_literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace moying {
namespace {

// UTF-8 of a result, for readable failure messages.
std::string Show(const std::optional<std::u16string>& value) {
    return value ? "'" + U16ToUtf8(*value) + "'" : "(invalid)";
}

TEST(StringLiteral, ResolvesEscapesInBothModes) {
    struct Case {
        std::u16string body;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {u"plain", u"plain"},
        {u"a\\/b", u"a/b"},
        {u"\\\"q\\\"", u"\"q\""},
        {u"back\\\\slash", u"back\\slash"},
        {u"it\\'s", u"it's"},
        {u"\\b\\t\\n\\v\\f\\r", u"\b\t\n\v\f\r"},
        {u"\\u4e2D\\u6587", u"中文"},
        {u"\\x41\\x7a", u"Az"},
        {u"\\101\\60\\0x", u"A0" + std::u16string(1, u'\0') + u"x"},
        {u"\\377\\400",
         u"\u00FF"
         u" 0"},                           // \40 then a plain 0
        {u"\\q\\%", u"q%"},                // any other character stands for itself
        {u"a\\\r\nb\\\nc\\\rd", u"abcd"},  // line continuations disappear
        {u"", u""},
    };
    for (const Case& c : cases) {
        for (LiteralMode mode : {LiteralMode::Strict, LiteralMode::Lenient}) {
            const auto result = ResolveStringLiteral(c.body, mode);
            EXPECT_EQ(result, c.expected)
                << U16ToUtf8(c.body) << " strict=" << (mode == LiteralMode::Strict) << " gave "
                << Show(result);
        }
    }
}

TEST(StringLiteral, StrictRejectsWhatWouldEndOrBreakTheLiteralAndLenientKeepsIt) {
    struct Case {
        std::u16string body;
        std::u16string lenient;
    };
    const std::vector<Case> cases = {
        {u"it's", u"it's"},          // an apostrophe would close the literal
        {u"a\nb", u"a\nb"},          // a lone line feed
        {u"a\rb", u"a\rb"},          // a lone carriage return
        {u"a\u2028b", u"a\u2028b"},  // a line separator
        {u"end\\", u"end\\"},        // a backslash would escape the closing apostrophe
        {u"\\u12G4", u"u12G4"},      // a malformed escape keeps its letter
        {u"\\u12", u"u12"},         {u"\\xZ1", u"xZ1"}, {u"\\x4", u"x4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveStringLiteral(c.body, LiteralMode::Strict), std::nullopt)
            << U16ToUtf8(c.body);
        EXPECT_EQ(ResolveStringLiteral(c.body, LiteralMode::Lenient), c.lenient)
            << U16ToUtf8(c.body);
    }
}

}  // namespace
}  // namespace moying
