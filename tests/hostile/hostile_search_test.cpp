// The search window against a hostile site: result tables of many thousand rows and a
// suggestion reply nested far deeper than any real one. Each scenario watches the GUI
// thread's heartbeat and the memory it costs, and checks what the user sees.
#include <gtest/gtest.h>

#include "hostile/hostile_fixture.h"

namespace moying::test {
namespace {

class LongResultTableTest : public HostileSiteTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongResultTableTest, ListsEveryRowNumberedThrough) {
    const int rows = GetParam();
    const std::string page = NumberedResultPage(rows);
    site.SetSearchPage("many", page);

    // The page (about 300 bytes a row) is copied by the server and the fetch and widened to
    // UTF-16 for the match; each row's match, its eight texts and the list's nine strings
    // take about as much again: some seven times the page at the peak.
    ScenarioWatch watch("search page of " + std::to_string(rows) + " rows",
                        32 * kMiB + 8 * static_cast<std::int64_t>(page.size()));
    Keyword()->setText(QStringLiteral("many"));
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    Settle(90000);
    // The user scrolls to the end of the list.
    Results()->scrollToBottom();
    QApplication::processEvents();
    watch.Finish();

    EXPECT_TRUE(OpenMessageBoxes().empty());
    ASSERT_EQ(Results()->RowCount(), rows);
    const std::string last = std::to_string(rows);
    EXPECT_EQ(Results()->CellText(0, 0), "1");
    EXPECT_EQ(Results()->CellText(0, 1), "Book 1");
    EXPECT_EQ(Results()->CellText(rows - 1, 0), last);
    EXPECT_EQ(Results()->CellText(rows - 1, 1), "Book " + last);
    EXPECT_EQ(Results()->CellText(rows - 1, 2), "/book/" + last + "/");
    EXPECT_EQ(Results()->CellText(rows - 1, 8), "done");
}

INSTANTIATE_TEST_SUITE_P(Rows, LongResultTableTest, ::testing::Values(10'000, 100'000));

// A reply whose "suggestions" member holds one real entry depth levels down, opened by
// opening and closed by closing.
std::string NestedReply(int depth, const std::string& opening, const std::string& closing) {
    std::string reply = R"({"query":"deep","suggestions":)";
    reply.reserve(reply.size() + static_cast<size_t>(depth) * (opening.size() + closing.size()));
    for (int i = 0; i < depth; ++i) {
        reply += opening;
    }
    reply += R"({"data":{"category":"\u4e66\u540d"},"value":"deep"},)";
    for (int i = 0; i < depth; ++i) {
        reply += closing;
    }
    return reply + "}";
}

TEST_F(HostileSiteTest, ASuggestionReplyNestedAHundredThousandDeepOffersNothing) {
    constexpr int kDepth = 100'000;
    site.SetSuggestions("good", R"({"query":"good","suggestions":[)"
                                R"({"data":{"category":"\u4e66\u540d"},"value":"Alpha"},)"
                                R"({"data":{"category":"\u4e66\u540d"},"value":"Beta"}]})");
    const struct {
        const char* shape;
        std::string reply;
    } cases[] = {
        {"arrays", NestedReply(kDepth, "[", "]")},
        {"objects", NestedReply(kDepth, R"({"a":)", "}")},
        {"unclosed", NestedReply(kDepth, "[", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        site.SetSuggestions("deep", c.reply);
        // Titles on offer first, from a well-formed reply.
        Keyword()->clear();
        QTest::mouseClick(Keyword(), Qt::LeftButton);
        QTest::keyClicks(Keyword(), QStringLiteral("good"));
        ASSERT_TRUE(WaitUntil([&] { return Suggestions()->count() == 2; }));
        Settle();
        ASSERT_TRUE(Suggestions()->isVisible());

        ScenarioWatch watch(std::string("suggestion reply nested 100,000 deep: ") + c.shape,
                            32 * kMiB + 20 * static_cast<std::int64_t>(c.reply.size()));
        Keyword()->selectAll();
        QTest::keyClicks(Keyword(), QStringLiteral("deep"));
        Settle();
        watch.Finish();

        // A reply that is no usable JSON empties and hides the list, silently.
        EXPECT_EQ(Suggestions()->count(), 0);
        EXPECT_FALSE(Suggestions()->isVisible());
        EXPECT_TRUE(OpenMessageBoxes().empty());
        EXPECT_EQ(Keyword()->text(), QStringLiteral("deep"));
    }
}

}  // namespace
}  // namespace moying::test
