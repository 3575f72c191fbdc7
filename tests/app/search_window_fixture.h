// A search window against a loopback test site, with the steps a user takes.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/search_state.h"
#include "app/search_window.h"
#include "app/test_site.h"
#include "gbk.h"
#include "runtime/edit_box.h"
#include "runtime/gui_test_support.h"
#include "runtime/list_view.h"
#include "runtime/qt_text.h"
#include "state/globals.h"

namespace moying::test {

inline constexpr const char* kSuggestPath = "/ajax/Search/AutoComplete";
inline constexpr const char* kSearchPath = "/modules/article/search.php";

// A control of window by its form name. The reader window, a child of the search window, repeats
// those names, so only the window's own controls count.
template <typename Control>
Control* FindControl(const QWidget& window, const QString& name) {
    auto* control = window.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}

class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseGlobals();
        // Nothing one test chose is remembered in the next.
        QFile::remove(SearchStateFile());
        OpenWindow(site.Addresses());
    }

    // Replaces the window with a new one for sites, as a new start of the program would.
    void OpenWindow(const SiteAddresses& sites) {
        window.reset();
        window = std::make_unique<SearchWindow>(sites);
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

    QComboBox* SiteList() const {
        return FindControl<QComboBox>(*window, QStringLiteral("组合框1"));
    }
    QPushButton* SearchButton() const {
        return FindControl<QPushButton>(*window, QStringLiteral("按钮1"));
    }
    EditBox* Keyword() const { return FindControl<EditBox>(*window, QStringLiteral("编辑框1")); }
    QListWidget* Suggestions() const {
        return FindControl<QListWidget>(*window, QStringLiteral("列表框1"));
    }
    ListView* Results() const {
        return FindControl<ListView>(*window, QStringLiteral("超级列表框1"));
    }

    // Clicks into the keyword box and types text (UTF-8) key by key, as a user does.
    void TypeKeyword(const char* utf8) {
        QTest::mouseClick(Keyword(), Qt::LeftButton);
        TypeText(Keyword(), QString::fromUtf8(utf8));
    }

    // Moves the focus away and back into the keyword box, which asks for suggestions for
    // whatever it holds.
    void RefocusKeyword() {
        SiteList()->setFocus();
        Keyword()->setFocus();
    }

    // Waits until every worker has returned.
    static void Settle() {
        ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    }

    // The status bar's text, UTF-8.
    std::string Status() const { return Utf8(window->StatusText()); }

    std::vector<std::string> SuggestionItems() const {
        std::vector<std::string> items;
        for (int i = 0; i < Suggestions()->count(); ++i) {
            items.push_back(Suggestions()->item(i)->text().toStdString());
        }
        return items;
    }

    std::vector<std::string> ResultRow(int row) const {
        std::vector<std::string> cells;
        for (int column = 0; column < Results()->ColumnCount(); ++column) {
            cells.push_back(Utf8(Results()->CellText(row, column)));
        }
        return cells;
    }

    TestSite site;
    std::unique_ptr<SearchWindow> window;
};

}  // namespace moying::test
