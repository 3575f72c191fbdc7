#include "text/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "gbk.h"
#include "text/unit_decoding.h"

namespace moying {
namespace {

using test::Gbk;

// The table decoder against the plain walk that asks the converters about each unit alone,
// with the units that stand for more than one byte marked alike.
bool ReadsAsEachUnitAlone(const std::string& input) {
    const test::UnitDecoding expected = test::DecodeUnitByUnit(input);
    UnitSources sources;
    const std::u16string units = GbkToU16(input, sources);
    if (units != expected.units) {
        return false;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (sources.BytesOf(i) != static_cast<std::size_t>(expected.bytes[i])) {
            return false;
        }
    }
    return true;
}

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

// What GBK holds keeps its GBK bytes; everything else is written in GB18030 and reads back as
// the same character, so nothing is lost on the way through the program's text.
TEST(CodePage, CharactersGbkLacksAreWrittenInGb18030AndReadBack) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"GBK text keeps its bytes", "中文·é", "\xD6\xD0\xCE\xC4\xA1\xA4\xA8\xA6"},
        {"the euro sign is GB18030's pair, never 0x80", "€", "\xA2\xE3"},
        {"a letter GBK lacks", "ä", "\x81\x30\x8A\x31"},
        {"Korean", "한", "\x83\x36\x84\x33"},
        {"extension A", "㐀", "\x81\x39\xEE\x39"},
        {"extension A that GB18030 holds in a pair", "䶮", "\xFE\x9F"},
        {"extension B", "𠀀", "\x95\x32\x82\x36"},
        {"extension B, a rare name", "𪚥", "\x98\x35\xEE\x37"},
        {"an emoji", "😀", "\x94\x39\xFC\x36"},
        {"the last code point", "\U0010FFFF", "\xE3\x32\x9A\x35"},
        {"mixed", "a😀中", "a\x94\x39\xFC\x36\xD6\xD0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.text) << c.name;
        EXPECT_EQ(U16ToGbk(Utf8ToU16(c.utf8)), c.text) << c.name;
        EXPECT_EQ(Utf16ToGbk(MultiByteToUtf16(c.utf8)), c.text) << c.name;
        EXPECT_EQ(GbkToUtf8(c.text), c.utf8) << c.name;
        EXPECT_EQ(U16ToUtf8(GbkToU16(c.text)), c.utf8) << c.name;
        std::string converted;
        ASSERT_TRUE(ConvertCharset(c.utf8, "UTF-8", "GBK", converted)) << c.name;
        EXPECT_EQ(converted, c.text) << c.name;
        ASSERT_TRUE(ConvertCharset(c.text, "GB18030", "UTF-8", converted)) << c.name;
        EXPECT_EQ(converted, c.utf8) << c.name;
    }
}

TEST(CodePage, OnlyLoneSurrogatesAndMarksBecomeQuestionMarks) {
    // U+00E4, then U+1F600 as a surrogate pair.
    EXPECT_EQ(Utf16ToGbk({0xE4, 0x00, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x42, 0x00}),
              "\x81\x30\x8A\x31"
              "A\x94\x39\xFC\x36"
              "B");
    // A lone surrogate, either half, is one unreadable character.
    EXPECT_EQ(Utf16ToGbk({0x00, 0xD8, 0x41, 0x00}), "?A");
    EXPECT_EQ(Utf16ToGbk({0x00, 0xDC, 0x00, 0xD8}), "??");
    // U+FFFD stands for bytes that were no character: it stays a mark, not GB18030 bytes.
    EXPECT_EQ(U16ToGbk(u"a\uFFFDb"), "a?b");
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
        {"a pair GBK lacks reads as GB18030's", "\xA2\xE3", u"\u20AC"},
        {"a pair beyond the basic plane", "\xFE\x51", u"\U00020087"},
        {"four bytes of the basic plane",
         "a\x81\x39\xEE\x39"
         "b",
         u"a\u3400b"},
        {"four bytes beyond it", Gbk("中") + "\x95\x32\x82\x36", u"\u4E2D\U00020000"},
        {"four bytes that are no character", "\x84\x31\xA5\x30", u"\uFFFD1\uFFFD0"},
        {"a first half whose second is cut off", "\x81\x39\xEE", u"\uFFFD9\uFFFD"},
        {"a first half before a GBK pair", "\x81\x39\xD6\xD0", u"\uFFFD9\u4E2D"},
        {"a four-byte character steps as two pairs", "\xD6\x81\x39\xEE\x39", u"\u8B259\uFFFD9"},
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
        if (!ReadsAsEachUnitAlone(input) && ++differences <= 5) {
            ADD_FAILURE() << testing::PrintToString(input);
        }
    }
    EXPECT_EQ(differences, 0);
}

// Every sequence of lead, digit, lead, digit, each followed by an ASCII byte so that the next
// one starts afresh: the characters GB18030 has read as one, the rest as today's two units.
TEST(CodePage, EveryFourByteSequenceIsReadAsTheConverterReadsIt) {
    int differences = 0;
    for (int first = 0x81; first <= 0xFE; ++first) {
        for (int second = 0x30; second <= 0x39; ++second) {
            std::string input;
            for (int third = 0x81; third <= 0xFE; ++third) {
                for (int fourth = 0x30; fourth <= 0x39; ++fourth) {
                    input += {static_cast<char>(first), static_cast<char>(second),
                              static_cast<char>(third), static_cast<char>(fourth), 'x'};
                }
            }
            if (!ReadsAsEachUnitAlone(input) && ++differences <= 5) {
                ADD_FAILURE() << std::hex << first << " " << second;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    // The bounds of both four-byte ranges, and just past them.
    EXPECT_EQ(GbkToU16("\x81\x30\x81\x30"), u"\u0080");
    EXPECT_EQ(GbkToU16("\x84\x31\xA4\x39"), u"\uFFFF");
    EXPECT_EQ(GbkToU16("\x84\x31\xA5\x30"), u"\uFFFD1\uFFFD0");
    EXPECT_EQ(GbkToU16("\x90\x30\x81\x30"), u"\U00010000");
    EXPECT_EQ(GbkToU16("\xE3\x32\x9A\x35"), u"\U0010FFFF");
    EXPECT_EQ(GbkToU16("\xE3\x32\x9A\x36"), u"\uFFFD2\uFFFD6");
}

// Into the program's text each character goes as GBK's converter writes it where that is a
// pair, else as GB18030's converter writes it: every character of every plane, one by one.
TEST(CodePage, EveryCharacterIsWrittenAsGbkOrElseGb18030Writes) {
    const iconv_t gbk = iconv_open("CP936", "UTF-32LE");
    const iconv_t gb18030 = iconv_open("GB18030", "UTF-32LE");
    auto write = [](iconv_t cd, char32_t c) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::array<char32_t, 1> in = {c};
        std::array<char, 8> out{};
        char* inPtr = reinterpret_cast<char*>(in.data());
        char* outPtr = out.data();
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::string();
        }
        return std::string(out.data(), outPtr);
    };
    int differences = 0;
    for (char32_t first = 0x80; first <= 0x10FFFF; first += 0x1000) {
        std::u16string units;
        std::string expected;
        for (char32_t c = first; c < first + 0x1000 && c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                continue;
            }
            if (c > 0xFFFF) {
                units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                units += static_cast<char16_t>(c);
            }
            std::string bytes = write(gbk, c);
            if (bytes.size() != 2) {
                bytes = write(gb18030, c);
            }
            expected += c == 0xFFFD || bytes.empty() ? "?" : bytes;
        }
        if (U16ToGbk(units) != expected && ++differences <= 5) {
            ADD_FAILURE() << std::hex << "from U+" << static_cast<std::uint32_t>(first);
        }
    }
    iconv_close(gbk);
    iconv_close(gb18030);
    EXPECT_EQ(differences, 0);
}

TEST(CodePage, HoldsBeyondGbkFindsWhatOnlyGb18030Carries) {
    struct Case {
        std::string text;
        bool beyond;
    };
    const std::vector<Case> cases = {
        {"", false},
        {Gbk("中文abc·é"), false},
        // Bytes that are no character are no character beyond GBK either.
        {"\x80\xFF\x81\x30\x81", false},
        {"\x81\x30\x81", false},
        {Gbk("中") + "\xA2\xE3", true},  // the euro sign
        {"a\xFE\x9F", true},             // a pair GB18030 added
        {Gbk("中文") + "\x81\x39\xEE\x39", true},
        {"\x94\x39\xFC\x36", true},
        // A four-byte sequence stepped out of line is two bad pairs, not a character.
        {"\xD6\x81\x39\xEE\x39", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldsBeyondGbk(c.text), c.beyond) << testing::PrintToString(c.text);
    }
}

// GBK's converter would write the euro sign as the lone byte 0x80, which reads back as a lead.
TEST(CodePage, TheEuroSignIsWrittenAsGb18030sPair) {
    EXPECT_EQ(Utf8ToGbk("a€b"),
              "a\xA2\xE3"
              "b");
    EXPECT_EQ(Utf16ToGbk({0xAC, 0x20}), "\xA2\xE3");
    EXPECT_EQ(Utf16ToMultiByte({0xAC, 0x20, 0x00, 0x00}, 936), "\xA2\xE3");
    std::string out;
    ASSERT_TRUE(ConvertCharset("€", "UTF-8", "GBK", out));
    EXPECT_EQ(out, "\xA2\xE3");
    EXPECT_EQ(GbkToUtf8("\xA2\xE3"), "€");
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
