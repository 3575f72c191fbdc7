/*
 * Tests the parsing of the title-autocomplete service's replies and the search window's suggestion
 * list, driven against the TestSite loopback server through the SearchWindowTest fixture.
 * Suggestion replies are registered under the keyword's UTF-8 bytes and search pages under its GBK
 * bytes. The list tests check when a reply fills, shows or hides the list, which keys and clicks
 * copy a title into the keyword box, and that stale or late replies change nothing. Request counts
 * read from the site before and after an action prove that the action sent no request.
 */
#include "app/title_suggestions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/search_window_fixture.h"

namespace moying::test {
namespace {

// A reply of the title-autocomplete service: entries of (category, title), every character
// beyond ASCII written as a JSON escape, as the service writes it.
std::string ServiceReply(const std::vector<std::pair<const char*, const char*>>& entries) {
    auto escaped = [](const char* utf8) {
        std::string out;
        for (const QChar c : QString::fromUtf8(utf8)) {
            if (c.unicode() < 0x80) {
                out.push_back(static_cast<char>(c.unicode()));
            } else {
                out +=
                    "\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString();
            }
        }
        return out;
    };
    // The reply's "query" is always "q", whatever keyword the request carried.
    std::string json = R"({"query":"q","suggestions":[)";
    for (size_t i = 0; i < entries.size(); ++i) {
        // A comma before every entry but the first keeps the array well formed.
        json += (i > 0 ? "," : "");
        json += R"({"data":{"category":")" + escaped(entries[i].first) + R"("},"value":")" +
                escaped(entries[i].second) + R"("})";
    }
    return json + "]}";
}

// Each input goes through Gbk before parsing, so titles are compared as GBK bytes. Only entries
// whose category is 书名 count, wherever they stand, and an empty title is kept. Entries that list
// value before data give no titles, and so do an empty array, null or empty text.
TEST(SuggestionTitles, ListsTheBookTitlesOfEveryEntryUpToTheLast) {
    struct Case {
        const char* json;  // UTF-8, turned into GBK
        std::vector<const char*> titles;
    };
    const std::vector<Case> cases = {
        {R"([{"data":{"category":"书名"},"value":"甲"},{"data":{"category":"书名"},"value":"乙"},)"
         R"({"data":{"category":"书名"},"value":"丙"}])",
         {"甲", "乙", "丙"}},
        {R"([{"data":{"category":"作者"},"value":"甲"},{"data":{"category":"书名"},"value":"乙"},)"
         R"({"data":{"category":"书名"},"value":"丙"}])",
         {"乙", "丙"}},
        // Another category stays out also as the last entry.
        {R"([{"data":{"category":"书名"},"value":"甲"},{"data":{"category":"作者"},"value":"乙"}])",
         {"甲"}},
        {R"([{"data":{"category":"书名"},"value":"甲"}])", {"甲"}},
        {R"([{"data":{"category":"书名"},"value":""},{"data":{"category":"书名"},"value":"x"}])",
         {"", "x"}},
        {R"([{"value":"甲","data":{"category":"书名"}},{"value":"乙","data":{"category":"书名"}}])",
         {}},
        {"[]", {}},
        {"null", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<Text> expected;
        for (const char* title : c.titles) {
            expected.push_back(Gbk(title));
        }
        EXPECT_EQ(SuggestionTitles(Gbk(c.json)), expected) << c.json;
    }
}

// The member comes back with its whitespace removed and its bytes unchanged (GBK here). A reply
// without the member gives "null", and text that is not JSON, or is empty, gives "".
TEST(SuggestionsJson, IsTheCompactTextOfTheMember) {
    EXPECT_EQ(SuggestionsJson(Gbk(R"({"query":"a", "suggestions": [ {"value": "书"} ]})")),
              Gbk(R"([{"value":"书"}])"));
    EXPECT_EQ(SuggestionsJson(R"({"query":"a"})"), "null");
    EXPECT_EQ(SuggestionsJson("<html>busy</html>"), "");
    EXPECT_EQ(SuggestionsJson(""), "");
}

TEST_F(SearchWindowTest, SuggestionsFillTheListByTheReply) {
    site.SetSuggestions("斗破", Fixture("suggest_doupo.json"));
    site.SetSuggestions("斗破苍穹", Fixture("suggest_single.json"));
    site.SetSuggestions("斗破苍", Fixture("suggest_single.json"));
    site.SetSuggestions("坏", "<html>502 Bad Gateway</html>");

    struct Case {
        const char* keyword;
        bool visible;
        std::vector<std::string> items;
    };
    // A reply of several titles shows the list. A single title equal to the keyword fills it but
    // leaves it hidden. An HTML reply and the "{}" fallback leave it empty and hidden.
    const std::vector<Case> cases = {
        {"斗破", true, {"斗破苍穹", "斗破之无上之境", "斗破乾坤"}},
        {"斗破苍穹", false, {"斗破苍穹"}},  // its only title is the keyword itself
        {"斗破苍", true, {"斗破苍穹"}},
        {"坏", false, {}},
        {"没有", false, {}},  // "{}": no member "suggestions"
    };
    for (const Case& c : cases) {
        // Shown first each round, so a hidden list at the end proves that the reply hid it.
        Suggestions()->show();
        Keyword()->setText(QString::fromUtf8(c.keyword));
        RefocusKeyword();
        Settle();
        EXPECT_EQ(Suggestions()->isVisible(), c.visible) << c.keyword;
        EXPECT_EQ(SuggestionItems(), c.items) << c.keyword;
    }
}

TEST_F(SearchWindowTest, AFailedRequestLeavesTheListEmptyAndHidden) {
    auto unreachable = site.Addresses();
    // Only the suggestion address changes, and the window is rebuilt with it.
    unreachable.suggestService = "http://127.0.0.1:1";
    window = std::make_unique<SearchWindow>(unreachable);
    window->show();
    Reactivate();
    // A stale item and an open list beforehand prove that the failure both clears and hides the
    // list.
    Suggestions()->addItem(QStringLiteral("old"));
    Suggestions()->show();
    TypeKeyword("a");
    Settle();
    EXPECT_FALSE(Suggestions()->isVisible());
    EXPECT_EQ(Suggestions()->count(), 0);
}

TEST_F(SearchWindowTest, AChosenSuggestionGoesIntoTheKeywordBoxWithoutARequest) {
    site.SetSuggestions("斗破", Fixture("suggest_doupo.json"));
    // The chosen title's own reply lists only itself, which is why the later request hides the
    // list.
    site.SetSuggestions("斗破之无上之境", ServiceReply({{"书名", "斗破之无上之境"}}));
    TypeKeyword("斗破");
    Settle();
    ASSERT_EQ(SuggestionItems(),
              (std::vector<std::string>{"斗破苍穹", "斗破之无上之境", "斗破乾坤"}));
    // Requests so far; an unchanged count after the click proves that choosing sent none.
    const size_t requests = site.Targets().size();

    QTest::mouseClick(Suggestions()->viewport(), Qt::LeftButton, {},
                      Suggestions()->visualItemRect(Suggestions()->item(1)).center());
    Settle();
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破之无上之境"));
    EXPECT_EQ(site.Targets().size(), requests);
    // The list stays open with all three titles after the click.
    EXPECT_TRUE(Suggestions()->isVisible());
    EXPECT_EQ(Suggestions()->count(), 3);

    // Back in the box, the request for that title answers it alone: nothing left to offer.
    QTest::mouseClick(Keyword(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Suggestions()->isVisible());
}

TEST_F(SearchWindowTest, OnlyTheUsersChoiceCopiesASuggestion) {
    site.SetSuggestions("斗破", Fixture("suggest_doupo.json"));
    TypeKeyword("斗破");
    Settle();
    ASSERT_EQ(Suggestions()->count(), 3);

    // Tabbing into the list gives it a current row, which is no choice.
    QTest::keyClick(Keyword(), Qt::Key_Tab);
    ASSERT_TRUE(Suggestions()->hasFocus());
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破"));
    Settle();

    // Each key move copies the new current row into the box; Up lands back on the first title.
    QTest::keyClick(Suggestions(), Qt::Key_Down);
    EXPECT_EQ(Keyword()->text(), Suggestions()->currentItem()->text());
    EXPECT_NE(Keyword()->text(), QStringLiteral("斗破"));
    QTest::keyClick(Suggestions(), Qt::Key_Up);
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破苍穹"));

    // A click copies the third title and leaves the list open.
    QTest::mouseClick(Suggestions()->viewport(), Qt::LeftButton, {},
                      Suggestions()->visualItemRect(Suggestions()->item(2)).center());
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破乾坤"));
    EXPECT_TRUE(Suggestions()->isVisible());
}

TEST_F(SearchWindowTest, DownEntersTheSuggestionsAndEscapeClosesThem) {
    site.SetSuggestions("斗破", Fixture("suggest_doupo.json"));
    TypeKeyword("斗破");
    Settle();
    ASSERT_TRUE(Suggestions()->isVisible());
    const size_t requests = site.Targets().size();

    // Moving through the list with the keys chooses, from the first title on.
    QTest::keyClick(Keyword(), Qt::Key_Down);
    // Down from the box moves focus into the list and copies its first title at once.
    EXPECT_TRUE(Suggestions()->hasFocus());
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破苍穹"));
    QTest::keyClick(Suggestions(), Qt::Key_Down);
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破之无上之境"));

    // Back in the box the list stays closed: no request that would open it again.
    QTest::keyClick(Suggestions(), Qt::Key_Escape);
    EXPECT_FALSE(Suggestions()->isVisible());
    EXPECT_TRUE(Keyword()->hasFocus());
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破之无上之境"));
    Settle();
    // No request went out after Escape, even once pending work has settled.
    EXPECT_EQ(site.Targets().size(), requests);
    EXPECT_FALSE(Suggestions()->isVisible());

    // Escape in the box closes the list as well; with no list Down stays in the box.
    Suggestions()->show();
    QTest::keyClick(Keyword(), Qt::Key_Escape);
    EXPECT_FALSE(Suggestions()->isVisible());
    QTest::keyClick(Keyword(), Qt::Key_Down);
    EXPECT_TRUE(Keyword()->hasFocus());
}

TEST_F(SearchWindowTest, EnterAfterChoosingASuggestionSearchesIt) {
    site.SetSuggestions("斗破", Fixture("suggest_doupo.json"));
    // The page is keyed by the GBK bytes that the search request carries.
    site.SetSearchPage(Gbk("斗破之无上之境"), Fixture("search_one_row.html"));
    TypeKeyword("斗破");
    Settle();
    const size_t suggestionRequests = site.Keywords(kSuggestPath).size();
    QTest::mouseClick(Suggestions()->viewport(), Qt::LeftButton, {},
                      Suggestions()->visualItemRect(Suggestions()->item(1)).center());
    // A click on a row leaves focus in the list, so the Return below goes to the list.
    ASSERT_TRUE(Suggestions()->hasFocus());

    // The current row is chosen again, whatever the box was changed to meanwhile.
    Keyword()->setText(QStringLiteral("斗"));
    QTest::keyClick(Suggestions(), Qt::Key_Return);
    EXPECT_EQ(Keyword()->text(), QStringLiteral("斗破之无上之境"));
    EXPECT_FALSE(Suggestions()->isVisible());
    EXPECT_TRUE(Keyword()->hasFocus());
    Settle();
    // Exactly one search, with the title in GBK; its one-row page gives one result row.
    EXPECT_EQ(site.Keywords(kSearchPath), std::vector<std::string>{Gbk("斗破之无上之境")});
    EXPECT_EQ(Results()->RowCount(), 1);
    EXPECT_EQ(site.Keywords(kSuggestPath).size(), suggestionRequests);
}

TEST_F(SearchWindowTest, AnOlderSuggestionReplyNeverReplacesANewerOne) {
    site.SetSuggestions("慢", Fixture("suggest_doupo.json"));
    site.SetSuggestions("斗破苍", Fixture("suggest_single.json"));
    // The older keyword's reply is parked in the site until Release.
    site.Hold("慢");
    Keyword()->setText(QStringLiteral("慢"));
    RefocusKeyword();
    // Waits until the held request has reached the site, so it is truly in flight before the next
    // keyword is typed.
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSuggestPath).size() == 1; }));

    Keyword()->setText(QStringLiteral("斗破苍"));
    RefocusKeyword();
    // The newer reply has filled the list with its single title.
    ASSERT_TRUE(WaitUntil([&] { return Suggestions()->count() == 1; }));
    // The older reply, with three titles, now arrives last, and the list must keep the newer one.
    site.Release();
    Settle();
    EXPECT_TRUE(Suggestions()->isVisible());
    EXPECT_EQ(SuggestionItems(), std::vector<std::string>{"斗破苍穹"});
}

TEST_F(SearchWindowTest, AReplyAfterTheUserClosedTheListLeavesItClosed) {
    site.SetSuggestions("慢", Fixture("suggest_doupo.json"));
    site.SetSearchPage(Gbk("慢"), Fixture("search_one_row.html"));
    site.Hold("慢");  // the UTF-8 bytes: only the suggestion request waits, not the search
    struct Closing {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Closing> closings = {
        {"Escape", [&] { QTest::keyClick(Keyword(), Qt::Key_Escape); }},
        {"Search", [&] { QTest::mouseClick(SearchButton(), Qt::LeftButton); }},
    };
    // In each round a request is in flight and the list is open; the user closes it, then the held
    // reply arrives and must not reopen it.
    for (const Closing& c : closings) {
        SCOPED_TRACE(c.how);
        // Counting from here lets the second round wait for its own request.
        const size_t asked = site.Keywords(kSuggestPath).size();
        Keyword()->setText(QStringLiteral("慢"));
        RefocusKeyword();
        ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSuggestPath).size() == asked + 1; }));
        Suggestions()->show();
        c.close();
        site.Release();
        Settle();
        EXPECT_FALSE(Suggestions()->isVisible());
        // Release cleared the hold, so it is set again for the next round.
        site.Hold("慢");
        Reactivate();
    }
    // Frees the hold left by the last round.
    site.Release();
}

}  // namespace
}  // namespace moying::test
