#include "text/character_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/text_primitives.h"
#include "text/walking_search.h"

namespace moying {
namespace {

using namespace std::string_literals;

// Random texts and needles over bytes that trip a byte search: lead bytes, trail bytes that
// read as "@", "A" or "a", letters in both cases and a marker byte. Every answer must be the
// walk's, from every start the walk can stand on.
TEST(CharacterSearch, AgreesWithTheWalkOnRandomText) {
    const std::string alphabet = "aA@<b\x81\xB0\xFE\x41\x61"s;
    std::mt19937 random(20261213);
    auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(random() % 40);
        const std::string needle = randomText(1 + random() % 4);
        const bool ignoreCase = (round % 2) != 0;
        const CharacterSearch search(needle, ignoreCase);
        for (std::size_t from = 0; from <= text.size(); from += CharacterLength(text, from)) {
            ASSERT_EQ(search.Next(text, from), test::WalkingSearch(text, needle, from, ignoreCase))
                << "text " << testing::PrintToString(text) << " needle "
                << testing::PrintToString(needle) << " from " << from << " ignoreCase "
                << ignoreCase;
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
        {"letter trail byte compares exactly", "\x81\x61"s, "\x81\x41"s, true,
         CharacterSearch::npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterSearch(c.needle, c.ignoreCase).Next(c.text, 0), c.expected) << c.name;
        EXPECT_EQ(test::WalkingSearch(c.text, c.needle, 0, c.ignoreCase), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace moying
