#include "text/character_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/replace_many.h"
#include "text/text_primitives.h"
#include "text/walking_search.h"

namespace moying {
namespace {

using namespace std::string_literals;

// Texts of bytes that trip a byte search: lead bytes (0x80 and 0xFF among them, which lead a
// unit though they start no GBK character), trail bytes that read as "@", "A" or "a", letters
// in both cases and a marker byte.
class RandomText {
public:
    explicit RandomText(unsigned seed) : random_(seed) {}
    std::size_t Below(std::size_t bound) { return random_() % bound; }
    std::string operator()(std::size_t length) {
        static const std::string alphabet = "aA@<b\x80\x81\xB0\xFE\xFF\x41\x61"s;
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[random_() % alphabet.size()];
        }
        return text;
    }

private:
    std::mt19937 random_;
};

// Random texts and needles over the bytes of RandomText. Every answer must be the
// walk's, from every start the walk can stand on. One round in four has a text long enough
// to be scanned in blocks and a needle cut from it, up to a dozen bytes long, so that it
// occurs.
TEST(CharacterSearch, AgreesWithTheWalkOnRandomText) {
    RandomText randomText(20261213);
    for (int round = 0; round < 20000; ++round) {
        const bool scanned = round % 4 == 0;
        const std::string text = randomText(randomText.Below(scanned ? 160 : 40));
        std::string needle = randomText(1 + randomText.Below(4));
        if (scanned && text.size() > 12) {
            needle = text.substr(randomText.Below(text.size() - 12), 1 + randomText.Below(12));
        }
        const bool ignoreCase = (round % 2) != 0;
        // One search asked again and again from further on, as a replacement asks it, and a
        // fresh one for each start.
        CharacterSearch search(text, needle, ignoreCase);
        for (std::size_t from = 0; from <= text.size(); from += CharacterLength(text, from)) {
            const std::size_t expected = test::WalkingSearch(text, needle, from, ignoreCase);
            auto where = [&] {
                return "text " + testing::PrintToString(text) + " needle " +
                       testing::PrintToString(needle) + " from " + std::to_string(from) +
                       " ignoreCase " + std::to_string(ignoreCase);
            };
            ASSERT_EQ(CharacterSearch(text, needle, ignoreCase).Next(from), expected) << where();
            ASSERT_EQ(search.Next(from), expected) << where();
            if (from == text.size()) {
                break;
            }
        }
        std::string replaced;
        const std::string expected = test::WalkingReplace(text, needle, "#", ignoreCase);
        if (!ReplaceEvery(text, needle, "#", ignoreCase, replaced)) {
            replaced = text;
        }
        ASSERT_EQ(replaced, expected)
            << testing::PrintToString(text) << " " << testing::PrintToString(needle);
    }
}

// A list of replacements, some shorter than what they replace (done in place), some longer,
// against the same list applied by walking.
TEST(CharacterSearch, ReplaceManyAgreesWithTheWalk) {
    RandomText randomText(936);
    for (int round = 0; round < 5000; ++round) {
        const std::string text = randomText(randomText.Below(60));
        std::vector<Replacement> pairs;
        std::string expected = text;
        for (int i = 0; i < 3; ++i) {
            pairs.push_back({randomText(1 + randomText.Below(3)), randomText(randomText.Below(4))});
            expected =
                test::WalkingReplace(expected, pairs.back().search, pairs.back().replacement, true);
        }
        ASSERT_EQ(ReplaceMany(text, pairs), expected) << testing::PrintToString(text);
    }
}

TEST(CharacterSearch, PlacesAByteSearchGetsWrong) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        bool ignoreCase;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        // "\x81\x40" is one character: "@" inside it is no match, the lone one after it is.
        {"across a lead and a trail byte", "\x81\x40\x81\x40"s, "\x40\x81"s, false,
         CharacterSearch::npos},
        {"trail byte, then the real one", "\x81<<"s, "<"s, false, 2},
        {"a long run of lead bytes, odd", std::string(101, '\xB0') + "<", "<", false,
         CharacterSearch::npos},
        {"a long run of lead bytes, even", std::string(100, '\xB0') + "<", "<", false, 100},
        {"marker at the very end", "abc</p>", "</P>", true, 3},
        {"marker one byte short", "abc</p", "</p>", true, CharacterSearch::npos},
        {"letters only, either case", "xxCoMx", "com", true, 2},
        {"a letter after a two-byte character folds", "\x81\xB0"s + "A", "\x81\xB0"s + "a", true,
         0},
        {"letter trail byte compares exactly", "\x81\x61"s, "\x81\x41"s, true,
         CharacterSearch::npos},
        // Long ASCII needles compare a word at a time, the last word overlapping.
        {"a long needle differs only in its last byte",
         std::string(64, '\xB0') + "<font color=re>" + "<font color=red>", "<FONT COLOR=RED>", true,
         64 + 15},
        {"a long needle one byte short at the end", std::string(64, '\xB0') + "<font color=re",
         "<font color=red", false, CharacterSearch::npos},
        // A GB18030 four-byte character steps as two pairs: its digits are trail bytes.
        {"a needle after a four-byte character", "\x81\x39\xEE\x39<"s, "<"s, false, 4},
        {"a digit inside a four-byte character",
         "\x81\x39\xEE\x39"
         "9"s,
         "9"s, false, 4},
        {"the four-byte character itself", "9\x95\x32\x82\x36"s, "\x95\x32\x82\x36"s, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterSearch(c.text, c.needle, c.ignoreCase).Next(0), c.expected) << c.name;
        EXPECT_EQ(test::WalkingSearch(c.text, c.needle, 0, c.ignoreCase), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace moying
