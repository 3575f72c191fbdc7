#include "text/code_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gbk.h"

namespace moying {
namespace {

using test::Gbk;

TEST(CodePage, GbkToUtf16KeepsOrDropsTheTerminator) {
    EXPECT_EQ(GbkToUtf16("A"), (Bytes{0x41, 0x00, 0x00, 0x00}));
    EXPECT_EQ(GbkToUtf16("A", true), (Bytes{0x41, 0x00}));
    EXPECT_EQ(GbkToUtf16(Gbk("中")), (Bytes{0x2D, 0x4E, 0x00, 0x00}));
    EXPECT_TRUE(GbkToUtf16("").empty());
    EXPECT_TRUE(GbkToUtf16("", true).empty());
}

TEST(CodePage, Utf16ToGbkStopsAtTheFirstZeroUnitAndIgnoresAnOddByte) {
    EXPECT_EQ(Utf16ToGbk({0x2D, 0x4E, 0x87, 0x65}), Gbk("中文"));
    EXPECT_EQ(Utf16ToGbk({0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), "A");
    EXPECT_EQ(Utf16ToGbk({0x41, 0x00, 0x42}), "A");
    EXPECT_EQ(Utf16ToGbk({}), "");
}

TEST(CodePage, CharactersWithoutAGbkFormBecomeQuestionMarks) {
    // U+00E4 (a with diaeresis) and U+1F600 (a surrogate pair) have no GBK form.
    EXPECT_EQ(Utf16ToGbk({0xE4, 0x00, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x42, 0x00}), "?A?B");
    // A lone surrogate is one unreadable character.
    EXPECT_EQ(Utf16ToGbk({0x00, 0xD8, 0x41, 0x00}), "?A");
}

TEST(CodePage, CombiningAccentsJoinIntoPrecomposedPinyinLetters) {
    // e + combining acute, u + combining diaeresis + combining caron.
    EXPECT_EQ(Utf16ToGbk({0x65, 0x00, 0x01, 0x03, 0x75, 0x00, 0x08, 0x03, 0x0C, 0x03}), Gbk("éǚ"));
}

TEST(CodePage, MultiByteToUtf16ReadsUpToTheZeroByteAndAppendsATerminator) {
    EXPECT_EQ(MultiByteToUtf16("\xE4\xB8\xAD"), (Bytes{0x2D, 0x4E, 0x00, 0x00}));
    EXPECT_EQ(MultiByteToUtf16(Gbk("中"), 936), (Bytes{0x2D, 0x4E, 0x00, 0x00}));
    EXPECT_EQ(MultiByteToUtf16(std::string("A\0B", 3), 936), (Bytes{0x41, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(MultiByteToUtf16("", 936).empty());
    EXPECT_TRUE(MultiByteToUtf16("A", 12345).empty());
}

TEST(CodePage, RoundTripsBetweenGbkAndUtf8) {
    EXPECT_EQ(GbkToUtf8(Gbk("书名《斗破苍穹》")), "书名《斗破苍穹》");
    EXPECT_EQ(Utf16ToMultiByte(MultiByteToUtf16("中文abc"), 936), Gbk("中文abc"));
    EXPECT_EQ(Utf16ToMultiByte(GbkToUtf16(Gbk("中")), 65001), "中");
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(CodePage, InvalidInputBytesAreReplacedAndTheRestKept) {
    // 0xFF is no GBK byte; it reads as U+FFFD, which GBK cannot hold.
    EXPECT_EQ(Utf16ToGbk(GbkToUtf16("a\xFF"
                                    "b")),
              "a?b");
    EXPECT_EQ(Utf8ToGbk("a\xC3"
                        "b"),
              "a?b");
}

// GBK is read by a table made from the converter; it must read every byte sequence exactly as
// the converter does: every pair, every byte alone and at the end, and random runs of both.
TEST(CodePage, GbkIsReadAsTheConverterReadsIt) {
    auto converterUnits = [](const std::string& gbk) {
        std::string bytes;
        EXPECT_TRUE(ConvertCharset(gbk, "CP936", "UTF-16LE", bytes));
        std::u16string units;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return units;
    };
    std::vector<std::string> inputs;
    for (int lead = 0; lead < 256; ++lead) {
        inputs.push_back(std::string(1, static_cast<char>(lead)));
        for (int trail = 0; trail < 256; ++trail) {
            inputs.push_back({static_cast<char>(lead), static_cast<char>(trail), 'x'});
        }
    }
    std::mt19937 random(936);
    for (int i = 0; i < 2000; ++i) {
        std::string run;
        for (std::size_t length = random() % 16; length > 0; --length) {
            run += static_cast<char>(random() % 2 ? 0x80 + random() % 128 : 0x30 + random() % 80);
        }
        inputs.push_back(run);
    }
    int differences = 0;
    for (const std::string& input : inputs) {
        if (GbkToU16(input) != converterUnits(input) && ++differences <= 5) {
            ADD_FAILURE() << testing::PrintToString(input);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(CodePage, Utf16BytesToTextSkipsAByteOrderMark) {
    EXPECT_EQ(Utf16BytesToText({0xFF, 0xFE, 0x2D, 0x4E, 0x41, 0x00}), Gbk("中A"));
    EXPECT_EQ(Utf16BytesToText({0x2D, 0x4E}), Gbk("中"));
    EXPECT_EQ(Utf16BytesToText({}), "");
}

TEST(CodePage, ConvertCharsetRefusesUnknownNames) {
    std::string out = "kept";
    EXPECT_FALSE(ConvertCharset("abc", "NO-SUCH-SET", "CP936", out));
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(ConvertCharset("\xE4\xB8\xAD", "UTF-8", "CP936", out));
    EXPECT_EQ(out, Gbk("中"));
}

}  // namespace
}  // namespace moying
