#include "text/url_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"

namespace moying {
namespace {

using test::Gbk;

TEST(UrlEncode, Examples) {
    struct Case {
        Text text;
        bool keepUnreserved;
        bool utf8;
        Text expected;
    };
    const std::vector<Case> cases = {
        {"abc", false, true, "%61%62%63"},
        {Gbk("中"), false, true, "%E4%B8%AD"},
        {Gbk("a b/c-1.中"), true, false, "a%20b%2Fc-1.%D6%D0"},
        {"", false, false, ""},
        {"", true, true, ""},
        // Every byte is escaped unless asked to keep the unreserved ones.
        {"aZ09-.", false, false, "%61%5A%30%39%2D%2E"},
        {"aZ09-.", true, false, "aZ09-."},
        // "_", "~" and control bytes are always escaped, with a leading zero below 0x10.
        {"_~\t\x7F", true, false, "%5F%7E%09%7F"},
        // The keyword of a title suggestion: UTF-8 bytes, all escaped.
        {Gbk("斗破 2"), false, true, "%E6%96%97%E7%A0%B4%20%32"},
        {Gbk("斗破"), true, true, "%E6%96%97%E7%A0%B4"},
        {Gbk("斗破"), false, false, "%B6%B7%C6%C6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlEncode(c.text, c.keepUnreserved, c.utf8), c.expected)
            << test::Utf8(c.text) << " keepUnreserved=" << c.keepUnreserved << " utf8=" << c.utf8;
    }
}

TEST(UrlEncode, DefaultsEscapeEveryGbkByte) {
    EXPECT_EQ(UrlEncode("a-1"), "%61%2D%31");
}

TEST(UrlEncode, EncodesEveryByteValue) {
    Text all;
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const Text encoded = UrlEncode(all);
    ASSERT_EQ(encoded.size(), all.size() * 3);
    EXPECT_EQ(encoded.substr(0, 3), "%01");
    EXPECT_EQ(encoded.substr(encoded.size() - 3), "%FF");
}

TEST(UrlEncode, TextEndsAtItsFirstZeroByte) {
    const Text withZero("ab\0cd", 5);
    EXPECT_EQ(UrlEncode(withZero, true, false), "ab");
    EXPECT_EQ(UrlEncode(withZero, true, true), "ab");
}

}  // namespace
}  // namespace moying
