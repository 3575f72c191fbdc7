/*
 * Tests ShowMessage, AskQuestion and MessageBoxHandle against real Qt message boxes. Each test
 * finds its box through OpenMessageBoxes and polls with WaitUntil instead of waiting a fixed time.
 * ShowMessage called from a worker blocks that worker until the box is closed, but other windows
 * still take input; called on the GUI thread, it returns with the box still open. AskQuestion
 * returns at once and later reports the answer through a callback tied to a context object. Every
 * test closes its boxes before it ends so that the next test starts with none open.
 */
#include "runtime/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "gbk.h"
#include "runtime/gui_test_support.h"
#include "runtime/qt_text.h"
#include "runtime/window.h"
#include "runtime/worker.h"

namespace moying {
namespace {

using test::Gbk;
using test::OpenMessageBoxes;
using test::WaitUntil;

// Requiring exactly one open box means a box left over from an earlier test also makes this return
// nullptr. Callers ASSERT_NE on the result, so a timeout fails the test rather than dereferencing
// null.
QMessageBox* WaitForOneBox() {
    if (!WaitUntil([] { return OpenMessageBoxes().size() == 1; })) {
        return nullptr;
    }
    return OpenMessageBoxes().front();
}

TEST(ShowMessage, FromAWorkerLeavesTheWindowsUsableWhileTheWorkerWaits) {
    // Atomic because the worker thread writes it while the GUI thread reads it.
    std::atomic<bool> returned{false};
    StartWorker("a test", [&] {
        ShowMessage(Gbk("未找到内容"), MessageIcon::kError);
        returned = true;
    });
    QMessageBox* box = WaitForOneBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("未找到内容"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
    // A box with no parent and no modality is what lets the other window below receive the click
    // while the box is open.
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);

    // Another window takes input while the box is open.
    Window other;
    auto* button = new QPushButton(QStringLiteral("x"), &other);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Gives the worker time to run past ShowMessage if it were not blocked, so a false flag here
    // shows that it really waits.
    QTest::qWait(50);
    EXPECT_FALSE(returned) << "the worker waits until the box is closed";
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    EXPECT_TRUE(test::SettleWorkers());
}

TEST(ShowMessage, CarriesTheGivenTitleAndIcon) {
    struct Case {
        MessageIcon icon;
        QMessageBox::Icon shown;
    };
    for (const Case& c : {Case{MessageIcon::kWarning, QMessageBox::Warning},
                          Case{MessageIcon::kInformation, QMessageBox::Information}}) {
        // The icon is captured by value because the worker may run after this loop iteration's
        // Case has gone.
        StartWorker("a test", [icon = c.icon] { ShowMessage(Gbk("文本"), icon, Gbk("温馨提示")); });
        QMessageBox* box = WaitForOneBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("温馨提示"));
        EXPECT_EQ(box->icon(), c.shown);
        // Closing the box and settling the worker before the next round keeps WaitForOneBox from
        // seeing this round's box.
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(test::SettleWorkers());
    }
}

TEST(ShowMessage, OnTheGuiThreadOpensTheBoxAndReturns) {
    ShowMessage(Gbk("好"), MessageIcon::kInformation);
    QMessageBox* box = WaitForOneBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("好"));
    // Waiting for the list to empty keeps this box from being counted by a later test's
    // WaitForOneBox.
    box->close();
    EXPECT_TRUE(WaitUntil([] { return OpenMessageBoxes().empty(); }));
}

TEST(AskQuestion, ReturnsAtOnceAndAnswersYesOnlyForYes) {
    enum class Answer { kYes, kNo, kClose, kContextGone };
    for (const Answer answer : {Answer::kYes, Answer::kNo, Answer::kClose, Answer::kContextGone}) {
        SCOPED_TRACE(static_cast<int>(answer));
        auto context = std::make_unique<QObject>();
        std::vector<bool> answers;
        AskQuestion(Gbk("确定吗？"), context.get(), [&](bool yes) { answers.push_back(yes); });
        QMessageBox* box = WaitForOneBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("确定吗？"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->buttons().size(), 2);
        // No is the default button, so pressing Enter does not answer yes.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        // Still empty because AskQuestion returns before the box is answered.
        EXPECT_TRUE(answers.empty());
        switch (answer) {
            case Answer::kYes:
                box->button(QMessageBox::Yes)->click();
                break;
            case Answer::kNo:
                box->button(QMessageBox::No)->click();
                break;
            case Answer::kClose:
                // Closing without a button still delivers an answer, false, as the check at the
                // end expects.
                box->close();
                break;
            case Answer::kContextGone:
                // Destroying the context before clicking Yes must stop the callback, so answers
                // stays empty.
                context.reset();
                box->button(QMessageBox::Yes)->click();
                break;
        }
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().empty(); }));
        if (answer == Answer::kContextGone) {
            EXPECT_TRUE(answers.empty());
        } else {
            // Exactly one answer per round: kYes gives {true}, while kNo and kClose give {false}.
            EXPECT_EQ(answers, std::vector<bool>{answer == Answer::kYes});
        }
    }
}

TEST(OpenMessageBox, WaitingForNoBoxReturnsAtOnce) {
    MessageBoxHandle none;
    // A default handle holds no box, so this must return without blocking, or the test would hang.
    none.WaitUntilClosed();
}

}  // namespace
}  // namespace moying
