// A search window against a loopback test site, with the steps a user takes.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/search_window.h"
#include "app/test_site.h"
#include "gbk.h"
#include "runtime/edit_box.h"
#include "runtime/gui_test_support.h"
#include "runtime/list_view.h"
#include "runtime/qt_text.h"

namespace moying::test {

inline constexpr const char* kSuggestPath = "/ajax/Search/AutoComplete";
inline constexpr const char* kSearchPath = "/modules/article/search.php";

class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseGlobals();
        window = std::make_unique<SearchWindow>(site.Addresses());
        window->show();
        Reactivate();
    }

    void TearDown() override {
        site.Release();
        EXPECT_TRUE(SettleWorkers());
        window.reset();
    }

    // Makes the window the active one again, as after a message box went away.
    void Reactivate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    EditBox* Keyword() const { return window->KeywordBox(); }
    QListWidget* Suggestions() const { return window->SuggestionList(); }
    ListView* Results() const { return window->ResultList(); }
    QPushButton* SearchButton() const { return window->SearchButton(); }

    // Clicks into the keyword box and types text (UTF-8) key by key, as a user does.
    void TypeKeyword(const char* utf8) {
        QTest::mouseClick(Keyword(), Qt::LeftButton);
        TypeText(Keyword(), QString::fromUtf8(utf8));
    }

    // Moves the focus away and back into the keyword box, which asks for suggestions for
    // whatever it holds.
    void RefocusKeyword() {
        window->SiteList()->setFocus();
        Keyword()->setFocus();
    }

    // Waits until every worker has returned.
    static void Settle() {
        ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    }

    std::vector<std::string> SuggestionItems() const {
        std::vector<std::string> items;
        for (int i = 0; i < Suggestions()->count(); ++i) {
            items.push_back(Suggestions()->item(i)->text().toStdString());
        }
        return items;
    }

    std::vector<std::string> ResultRow(int row) const {
        std::vector<std::string> cells;
        for (int column = 0; column < Results()->columnCount(); ++column) {
            cells.push_back(Utf8(Results()->CellText(row, column)));
        }
        return cells;
    }

    TestSite site;
    std::unique_ptr<SearchWindow> window;
};

}  // namespace moying::test
