// A reader window against a loopback book site, with the steps a user takes.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gbk.h"
#include "reader/book_site.h"
#include "reader/chapter_index.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "runtime/gui_test_support.h"
#include "runtime/list_view.h"
#include "runtime/qt_text.h"
#include "runtime/window.h"
#include "state/globals.h"
#include "web/web_fetch.h"

namespace moying::test {

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The desktop the packed books go to: a fresh directory of this test, not yet made.
        desktop = home.path() + QStringLiteral("/桌面");
        std::ofstream dirs((home.path() + QStringLiteral("/user-dirs.dirs")).toStdString());
        dirs << "XDG_DESKTOP_DIR=\"" << desktop.toStdString() << "\"\n";
        dirs.close();
        setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);

        owner = std::make_unique<Window>();
        owner->show();
        reader = std::make_unique<ReaderWindow>(owner.get());
    }

    void TearDown() override {
        site.Release();
        EXPECT_TRUE(SettleWorkers());
        reader.reset();
        owner.reset();
        unsetenv("XDG_CONFIG_HOME");
    }

    // Opens the book whose index page is at path, as the search window does.
    void OpenBook(const std::string& path, const char* titleUtf8 = "斗破苍穹") {
        OpenBookAt(site.Base() + path, titleUtf8);
    }
    void OpenBookAt(const std::string& address, const char* titleUtf8 = "斗破苍穹") {
        reader->ShowBook(Gbk(titleUtf8), Gbk(siteNameUtf8));
        BookIndexUrl.Set(address);
        StartLoadChapterIndex(*reader);
    }

    // Opens the book and waits until its first chapter is shown.
    void OpenAndSettle(const std::string& path, const char* titleUtf8 = "斗破苍穹") {
        OpenBook(path, titleUtf8);
        Settle();
    }

    static void Settle() {
        ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    }

    template <typename T>
    T* Control(const char* name) const {
        return reader->findChild<T*>(QString::fromUtf8(name));
    }
    ListView* List() const { return Control<ListView>("超级列表框1"); }
    QPushButton* Button(const char* caption) const {
        for (QPushButton* button : reader->findChildren<QPushButton*>()) {
            if (button->text() == QString::fromUtf8(caption)) {
                return button;
            }
        }
        ADD_FAILURE() << "no button " << caption;
        return nullptr;
    }
    QPushButton* OrderButton() const { return Control<QPushButton>("按钮1"); }
    QString Title() const { return Control<QLabel>("标签1")->text(); }
    std::string RowLabel() const { return Control<QLabel>("标签2")->text().toStdString(); }
    QString ShownText() const { return Control<QPlainTextEdit>("编辑框1")->toPlainText(); }
    QString Status() const { return Control<QLabel>("状态文本")->text(); }
    QPlainTextEdit* TextBox() const { return Control<QPlainTextEdit>("编辑框1"); }
    // The busy cursor shows over the chapter list or the text box.
    bool ListBusy() const { return List()->viewport()->cursor().shape() == Qt::BusyCursor; }
    bool TextBusy() const { return TextBox()->viewport()->cursor().shape() == Qt::BusyCursor; }

    // The "序" column from row 0 down.
    std::vector<std::string> Numbers() const {
        std::vector<std::string> numbers;
        for (int row = 0; row < List()->RowCount(); ++row) {
            numbers.push_back(List()->CellText(row, 0));
        }
        return numbers;
    }

    void DoubleClickRow(int row) {
        const QModelIndex index = List()->model()->index(row, 1);
        const QPoint at = List()->visualRect(index).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    // Waits for the one box on screen, checks its words and closes it.
    static void ExpectNotice(const char* textUtf8, const char* titleUtf8, QMessageBox::Icon icon) {
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; })) << textUtf8;
        QMessageBox* box = OpenMessageBoxes().front();
        EXPECT_EQ(box->text(), QString::fromUtf8(textUtf8));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(titleUtf8));
        EXPECT_EQ(box->icon(), icon);
        box->close();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().empty(); }));
    }

    // The bytes of a file on the desktop.
    std::string DesktopFile(const QString& name) const {
        QFile file(QDir(desktop).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no file " << name.toStdString();
            return {};
        }
        return file.readAll().toStdString();
    }

    // What the reader says when a fetch of address fails, as the web layer tells why; the site
    // is named siteNameUtf8, or by the address's host when that is empty.
    std::string FailureMessage(const std::string& address) const {
        FetchFailure failure;
        // Fetching is no work of the GUI thread.
        std::thread([&] { FetchPage(address, failure); }).join();
        EXPECT_TRUE(failure.Failed()) << address;
        const Text siteName = siteNameUtf8.empty()
                                  ? Text(QUrl(QString::fromStdString(address)).host().toStdString())
                                  : Gbk(siteNameUtf8);
        return Utf8(FetchFailureMessage(siteName, failure));
    }

    // A loopback address where nothing listens: connecting is refused.
    static std::string RefusingAddress() {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(socket);
        return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/book/";
    }

    BookSite site;
    // The site the books opened come from, as the search window names it.
    std::string siteNameUtf8;
    QTemporaryDir home;
    QString desktop;
    std::unique_ptr<Window> owner;
    std::unique_ptr<ReaderWindow> reader;
};

}  // namespace moying::test
