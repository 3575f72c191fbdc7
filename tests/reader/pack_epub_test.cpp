// Packing a book as EPUB: the format picked on "打包", kept for the next run; books from the demo
// site that epubcheck finds without fault; missing chapters handled as for the text file.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <thread>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "reader/epub_book.h"
#include "reader/epub_reading.h"
#include "reader/pack_format.h"
#include "reader/reader_library_fixture.h"
#include "runtime/split_button.h"

namespace moying::test {
namespace {

class PackEpubTest : public ReaderLibraryTest {
protected:
    SplitButton* PackButton() const { return Control<SplitButton>("按钮2"); }
    QAction* FormatChoice(const char* captionUtf8) const {
        return PackButton()->DropDown()->findChild<QAction*>(QStringLiteral("打包格式 ") +
                                                             QString::fromUtf8(captionUtf8));
    }
    PackFormat StoredFormat() {
        PackFormat format = PackFormat::kText;
        std::thread([&] {
            format = *library->Ask([](LibraryStore& store) { return ReadPackFormat(store); });
        }).join();
        return format;
    }
    void Pack() {
        Button("打包")->click();
        ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 110000));
        Settle();
    }
    QString EpubPath(const char* titleUtf8) const {
        return QDir(desktop).filePath(QString::fromUtf8(titleUtf8) + QStringLiteral(".epub"));
    }
};

TEST_F(PackEpubTest, TheArrowOnPackChoosesTheFormatAndTheNextRunKeepsIt) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    OpenAndSettle("/book/1/");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reader.get()));
    EXPECT_EQ(reader->PackFormatInUse(), PackFormat::kText);
    EXPECT_TRUE(FormatChoice("文本 (GBK)")->isChecked());

    // The arrow drops the choices down and packs nothing.
    QTest::mouseClick(PackButton(), Qt::LeftButton, {}, PackButton()->ArrowRect().center());
    QMenu* menu = PackButton()->DropDown();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    EXPECT_FALSE(reader->IsPacking());
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(FormatChoice("EPUB")).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(reader->PackFormatInUse(), PackFormat::kEpub);
    EXPECT_TRUE(FormatChoice("EPUB")->isChecked());
    EXPECT_FALSE(FormatChoice("文本 (GBK)")->isChecked());

    // The rest of the button packs, in the format chosen.
    QTest::mouseClick(PackButton(), Qt::LeftButton, {}, QPoint(10, PackButton()->height() / 2));
    EXPECT_TRUE(reader->IsPacking());
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }));
    Settle();
    EXPECT_EQ(Status(), QStringLiteral("下载完成，请到桌面查看：") + EpubPath("斗破苍穹"));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList{QStringLiteral("斗破苍穹.epub")});
    EXPECT_EQ(NavigationList(EntryText(ReadEpub(EpubPath("斗破苍穹")), "OEBPS/nav.xhtml")).size(),
              3u);

    // The keyboard reaches the choices too.
    PackButton()->setFocus();
    QTest::keyClick(PackButton(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    menu->close();

    DrainLibrary();
    EXPECT_EQ(StoredFormat(), PackFormat::kEpub);
    NewReader();
    EXPECT_EQ(reader->PackFormatInUse(), PackFormat::kText) << "until the start-up gives it";
    ChoosePackFormat(*reader, PackFormat::kText);
    DrainLibrary();
    EXPECT_EQ(StoredFormat(), PackFormat::kText);
}

TEST_F(PackEpubTest, AStoredFormatThatMakesNoSenseGivesTheTextFile) {
    std::thread([&] {
        library->Ask(
            [](LibraryStore& store) { return store.SetSetting(kPackFormatSetting, "pdf"); });
    }).join();
    EXPECT_EQ(StoredFormat(), PackFormat::kText);
}

// As for the text file: the good book stays until the person says otherwise, and then the
// missing chapters are marked where they stand.
TEST_F(PackEpubTest, MissingChaptersLeaveTheEpubAloneUnlessSavedAnyway) {
    // A run without a library fetches every chapter for every packing.
    reader = std::make_unique<ReaderWindow>(owner.get());
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    OpenAndSettle("/book/1/");
    reader->SetPackFormat(PackFormat::kEpub);
    Pack();
    const QString path = EpubPath("斗破苍穹");
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();
    good.close();

    site.SetPage("/book/1/2.html", Gbk("<html>没有正文</html>"));
    site.SetPage("/book/1/3.html", "", "text/html");
    const auto packAndAnswer = [&](QMessageBox::StandardButton answer) {
        Button("打包")->click();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
        EXPECT_EQ(Status(), QStringLiteral("有 2 章未能下载，书没有保存"));
        QFile epub(path);
        ASSERT_TRUE(epub.open(QIODevice::ReadOnly));
        EXPECT_TRUE(epub.readAll() == goodBytes);
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files),
                  QStringList{QStringLiteral("斗破苍穹.epub")});
        OpenMessageBoxes().front()->button(answer)->click();
        Settle();
    };
    packAndAnswer(QMessageBox::No);
    packAndAnswer(QMessageBox::Yes);
    EXPECT_EQ(Status(), QStringLiteral("已保存，缺少 2 章：") + path);
    const std::vector<EpubEntry> entries = ReadEpub(path);
    for (int chapter = 1; chapter <= 4; ++chapter) {
        const std::string text = ElementText(
            EntryText(entries, "OEBPS/" + EpubChapterName(chapter - 1)), QStringLiteral("p"));
        EXPECT_EQ(text, chapter == 2 || chapter == 3
                            ? "（本章未能下载）"
                            : "第" + std::to_string(chapter) + "章的正文。");
    }
    const EpubCheckResult check = RunEpubCheck(path);
    EXPECT_TRUE(check.passed) << check.output;
}

// The lines of a demo chapter as the EPUB's paragraphs must hold them.
std::string DemoParagraphs(const demo::DemoChapter& chapter) {
    std::string paragraphs;
    for (const auto& lines : chapter.paragraphs) {
        for (const std::string& line : lines) {
            paragraphs += "<p>" + line + "</p>\n";
        }
    }
    return paragraphs;
}

// Books of one chapter, of 500 and of 3,210 (the long demo book whole; the shorter ones its
// first chapters), packed from the demo site as a person does.
class DemoEpubTest : public PackEpubTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoEpubTest, EpubcheckFindsNoErrorAndNoWarning) {
    demo::DemoServer server;
    const demo::DemoBook& demoBook = *demo::FindDemoBook(3);
    const size_t count = static_cast<size_t>(GetParam());
    ASSERT_LE(count, demoBook.chapters.size());
    const std::string address = server.Base() + "/book/3/";
    // On the shelf from the search results, with its author.
    std::thread([&] {
        library->Ask([&](LibraryStore& store) {
            return store.AddBook("资源站1", address, Gbk(demoBook.title), Gbk(demoBook.author));
        });
    }).join();
    OpenBookAt(address, demoBook.title.c_str());
    Settle();
    if (count < demoBook.chapters.size()) {
        Book shorter = *reader->BookOnScreen();
        shorter.chapters.resize(count);
        reader->SetBookChapters(std::move(shorter));
        Settle();
    }
    reader->SetPackFormat(PackFormat::kEpub);
    Pack();
    const QString path = EpubPath(demoBook.title.c_str());
    EXPECT_EQ(Status(), QStringLiteral("下载完成，请到桌面查看：") + path);

    const std::vector<EpubEntry> entries = ReadEpub(path);
    ContentsList contents;
    for (size_t i = 0; i < count; ++i) {
        contents.emplace_back(EpubChapterName(i), demoBook.chapters[i].name);
    }
    EXPECT_TRUE(NavigationList(EntryText(entries, "OEBPS/nav.xhtml")) == contents);
    EXPECT_TRUE(NcxList(EntryText(entries, "OEBPS/toc.ncx")) == contents);
    const std::string opf = EntryText(entries, "OEBPS/content.opf");
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:title")), demoBook.title);
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:creator")), demoBook.author);
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:source")), address);
    for (size_t i = 0; i < count; ++i) {
        const std::string xhtml = EntryText(entries, "OEBPS/" + EpubChapterName(i));
        const size_t body = xhtml.find("</h1>\n") + 6;
        ASSERT_EQ(xhtml.substr(body, xhtml.find("</body>") - body),
                  DemoParagraphs(demoBook.chapters[i]))
            << "chapter " << i + 1;
    }

    const EpubCheckResult check = RunEpubCheck(path);
    EXPECT_TRUE(check.passed) << check.output;
}

INSTANTIATE_TEST_SUITE_P(OfEverySize, DemoEpubTest, ::testing::Values(1, 500, 3210));

}  // namespace
}  // namespace moying::test
