#include "text/code_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gbk.h"
#include "text/unit_decoding.h"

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

// Decoding walks the units that searches step by (IsLeadByte): a pair that is no character is
// one mark, followed by its trail only when the trail is ASCII.
TEST(CodePage, GbkIsReadInTheUnitsSearchesStepBy) {
    struct Case {
        const char* name;
        std::string gbk;
        std::u16string units;
    };
    const std::vector<Case> cases = {
        {"0x80 alone is a lead at the end, not the euro sign", "\x80", u"\uFFFD"},
        {"0x80 leads a pair that is no character",
         "\x80"
         "A",
         u"\uFFFDA"},
        {"0xFF with a high trail is one mark", "\xFF\xFF", u"\uFFFD"},
        {"an ASCII trail that makes no character is kept", "\x81\x30", u"\uFFFD0"},
        {"0x7F is no trail", "\x81\x7F", u"\uFFFD\x7F"},
        {"a lead at the end", "a\x81", u"a\uFFFD"},
        {"0x80 is a trail byte like any", "\x81\x80\x81\x40", u"\u4E90\u4E02"},
        {"a high byte after a bad lead is no new lead", "\xFF\x81\x40", u"\uFFFD@"},
        {"after a bad pair the next one reads in step", "\x81\xFF\x81\x40", u"\uFFFD\u4E02"},
        {"three lone 0x80", "\x80\x80\x80", u"\uFFFD\uFFFD"},
        {"the ideographic space", "\xA1\xA1", u"\u3000"},
        {"a mark amid Chinese", Gbk("中") + "\xFF\xFE" + Gbk("文"), u"\u4E2D\uFFFD\u6587"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToU16(c.gbk), c.units) << c.name;
        std::string bytes;
        ASSERT_TRUE(ConvertCharset(c.gbk, "CP936", "UTF-16LE", bytes)) << c.name;
        EXPECT_EQ(bytes,
                  std::string(reinterpret_cast<const char*>(c.units.data()), 2 * c.units.size()))
            << c.name;
    }
    // Every path that shows text reads the same way.
    EXPECT_EQ(GbkToUtf8("a\x80"), "a\xEF\xBF\xBD");
    EXPECT_EQ(MultiByteToUtf16("\x80", 936), (Bytes{0xFD, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(GbkToUtf16("\xFF\xFF"
                         "b"),
              (Bytes{0xFD, 0xFF, 0x62, 0x00, 0x00, 0x00}));
}

// The table decoder against the plain walk that asks the converter about each pair alone:
// every pair, every byte alone and at the end, and random runs of both, with the units that
// stand for two bytes marked alike.
TEST(CodePage, GbkIsReadAsTheConverterReadsEachUnit) {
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
        for (std::size_t length = random() % 48; length > 0; --length) {
            run += static_cast<char>(random() % 2 ? 0x80 + random() % 128 : 0x30 + random() % 80);
        }
        inputs.push_back(run);
    }
    int differences = 0;
    for (const std::string& input : inputs) {
        const test::UnitDecoding expected = test::DecodeUnitByUnit(input);
        std::vector<std::uint64_t> twoByteUnits;
        const std::u16string units = GbkToU16(input, twoByteUnits);
        bool same = units == expected.units;
        for (std::size_t i = 0; same && i < units.size(); ++i) {
            same = ((twoByteUnits[i / 64] >> (i % 64)) & 1) == expected.twoBytes[i];
        }
        if (!same && ++differences <= 5) {
            ADD_FAILURE() << testing::PrintToString(input);
        }
    }
    EXPECT_EQ(differences, 0);
}

// The euro sign is no GBK character: iconv would write it as the lone byte 0x80.
TEST(CodePage, TheEuroSignIsWrittenAsACharacterGbkLacks) {
    EXPECT_EQ(Utf8ToGbk("a€b"), "a?b");
    EXPECT_EQ(Utf16ToGbk({0xAC, 0x20}), "?");
    EXPECT_EQ(Utf16ToMultiByte({0xAC, 0x20, 0x00, 0x00}, 936), "?");
    std::string out;
    ASSERT_TRUE(ConvertCharset("€", "UTF-8", "GBK", out));
    EXPECT_EQ(out, "?");
    // It stays a character where the target holds it.
    EXPECT_EQ(Utf16ToMultiByte({0xAC, 0x20}, 65001), "€");
    // A text that held 0x80 comes back with a mark for it, never with 0x80 alone.
    EXPECT_EQ(U16ToGbk(GbkToU16("\x80")), "?");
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
