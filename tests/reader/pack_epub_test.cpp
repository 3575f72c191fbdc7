// Packing a book as EPUB: the format picked on "打包", kept for the next run; missing chapters
// handled as for the text file.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <thread>

#include "reader/epub_book.h"
#include "reader/epub_reading.h"
#include "reader/pack_epub_fixture.h"
#include "reader/pack_format.h"
#include "runtime/split_button.h"

namespace moying::test {
namespace {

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

    // The library keeps it for the next run, which reads it at start (RememberedLook).
    DrainLibrary();
    EXPECT_EQ(StoredFormat(), PackFormat::kEpub);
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

}  // namespace
}  // namespace moying::test
