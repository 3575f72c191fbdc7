// The look of the reader's page: themes, the text column, spacing, the font, and the settings
// panel that changes them and the library that keeps them.
#include "reader/reading_look.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <cmath>
#include <thread>

#include "reader/look_panel.h"
#include "reader/reader_library_fixture.h"
#include "reader/reading_text_box.h"
#include "reader/reading_theme.h"
#include "runtime/fonts.h"
#include "runtime/split_button.h"

namespace moying::test {
namespace {

constexpr QColor kTodaysPage(233, 250, 255);

// A chapter of paragraphs as the chapter text brings them: each indented by two ideographic
// spaces.
QString Paragraphs(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral(
            "\u3000\u3000夜色渐深，灯下的书页一行一行翻过去，窗外的雨声时断时续。\n");
    }
    return text;
}

ReadingTextBox* BoxOf(const ReaderWindow& reader) {
    return reader.findChild<ReadingTextBox*>();
}

// The colour the page is drawn in, at its bottom left, below the text.
QColor PagePixelOf(const ReaderWindow& reader) {
    QWidget* page = BoxOf(reader)->viewport();
    return page->grab().toImage().pixelColor(3, page->height() - 3);
}

class ReadingLookTest : public ReaderTest {
protected:
    ReadingTextBox* Box() const { return BoxOf(*reader); }
    QColor PagePixel() const { return PagePixelOf(*reader); }
    QStatusBar* StatusBar() const { return Control<QStatusBar>("状态条1"); }
    QLabel* TitleLabel() const { return Control<QLabel>("标签1"); }
    // The formats the arrow on "打包" drops down.
    QMenu* FormatMenu() const { return Control<SplitButton>("按钮2")->DropDown(); }
    // The width of a line of n ideographs in the box's font, with the document's margins.
    double LineWidth(int n) const {
        return QFontMetricsF(Box()->font()).horizontalAdvance(QChar(0x4E00)) * n +
               2 * Box()->document()->documentMargin();
    }
    // The text column's room: the box less the scroll bar's place.
    int Room() const { return Box()->width() - Box()->verticalScrollBar()->sizeHint().width(); }
    double FirstBlockHeight() const {
        return Box()
            ->document()
            ->documentLayout()
            ->blockBoundingRect(Box()->document()->begin())
            .height();
    }
};

TEST_F(ReadingLookTest, TheDefaultLookIsThePageAsItWas) {
    reader->show();
    reader->ShowChapter(Gbk("第1章"), Paragraphs(3));
    EXPECT_EQ(reader->Look(), ReadingLook{});
    EXPECT_EQ(Box()->palette().color(QPalette::Base), kTodaysPage);
    EXPECT_EQ(Box()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(PagePixel(), kTodaysPage);
    EXPECT_EQ(Box()->font().families().value(0), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(reader->TypeSize(), 14);
    // The text fills the box; the chapter list, the title and the status bar keep Qt's colours.
    const QScrollBar* bar = Box()->verticalScrollBar();
    EXPECT_EQ(Box()->ColumnRect(),
              QRect(0, 0, Box()->width() - (bar->isVisible() ? bar->width() : 0), Box()->height()));
    EXPECT_EQ(List()->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(StatusBar()->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    EXPECT_FALSE(reader->testAttribute(Qt::WA_SetPalette));
    EXPECT_FALSE(owner->testAttribute(Qt::WA_SetPalette));
}

TEST_F(ReadingLookTest, EachThemeColoursThePageTheListTheTitleAndTheStatusBar) {
    reader->show();
    reader->ShowChapter(Gbk("第1章"), Paragraphs(3));
    struct Case {
        ReadingTheme theme;
        QColor page;
        bool dark;
    };
    const Case cases[] = {
        {ReadingTheme::kNight, QColor(24, 24, 27), true},
        {ReadingTheme::kEyeCare, QColor(199, 237, 204), false},
        {ReadingTheme::kParchment, QColor(244, 236, 216), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ThemeCaption(c.theme).toStdString());
        ReadingLook look;
        look.theme = c.theme;
        reader->SetLook(look);
        EXPECT_EQ(Box()->palette().color(QPalette::Base), c.page);
        EXPECT_EQ(PagePixel(), c.page);
        const QColor ink = Box()->palette().color(QPalette::Text);
        EXPECT_EQ(ink.lightness() > c.page.lightness(), c.dark);
        // The list, the title and the status bar are of the theme, as is the search window.
        const QPalette chrome = ChromePalette(c.theme, QPalette());
        EXPECT_EQ(List()->palette().color(QPalette::Base), chrome.color(QPalette::Base));
        EXPECT_EQ(List()->palette().color(QPalette::Text), chrome.color(QPalette::Text));
        EXPECT_EQ(TitleLabel()->palette().color(QPalette::WindowText),
                  chrome.color(QPalette::WindowText));
        EXPECT_EQ(StatusBar()->palette().color(QPalette::Window), chrome.color(QPalette::Window));
        EXPECT_EQ(owner->palette().color(QPalette::Window), chrome.color(QPalette::Window));
        EXPECT_EQ(FormatMenu()->palette().color(QPalette::Window), chrome.color(QPalette::Window));
        EXPECT_EQ(FormatMenu()->palette().color(QPalette::WindowText),
                  chrome.color(QPalette::WindowText));
        EXPECT_EQ(chrome.color(QPalette::Window).lightness() < 128, c.dark);
        EXPECT_EQ(chrome.color(QPalette::WindowText).lightness() > 128, c.dark);
        const QColor listPixel = List()->viewport()->grab().toImage().pixelColor(
            List()->viewport()->width() - 3, List()->viewport()->height() - 3);
        EXPECT_EQ(listPixel, chrome.color(QPalette::Base));
    }
    // Back to the default, everything is as it was.
    reader->SetLook(ReadingLook{});
    EXPECT_EQ(PagePixel(), kTodaysPage);
    EXPECT_EQ(Box()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(List()->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(owner->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(FormatMenu()->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
}

TEST_F(ReadingLookTest, MarginsAndTheLargestLineLengthKeepACentredColumnAtAnyWidth) {
    reader->show();
    reader->ShowChapter(Gbk("第1章"), Paragraphs(40));
    ReadingLook look;
    look.margin = 40;
    reader->SetLook(look);
    EXPECT_EQ(Box()->ColumnRect().left(), 40);
    EXPECT_EQ(Box()->ColumnRect().width(), Room() - 80);

    look.lineLength = 30;
    reader->SetLook(look);
    for (int windowWidth : {906, 1600}) {
        SCOPED_TRACE(windowWidth);
        reader->resize(windowWidth, 710);
        const QRect column = Box()->ColumnRect();
        EXPECT_LE(column.width(), std::ceil(LineWidth(30)) + 1);
        EXPECT_GE(column.width(), LineWidth(30) - 1);
        EXPECT_GE(column.left(), 40);
        // As much room at the left of the column as at its right, before the scroll bar.
        EXPECT_LE(std::abs(column.left() - (Room() - column.right() - 1)), 1);
        // No laid-out line is wider than the column.
        FirstBlockHeight();
        const QTextLayout* lines = Box()->document()->begin().layout();
        ASSERT_GT(lines->lineCount(), 0);
        EXPECT_LE(lines->lineAt(0).naturalTextWidth(), LineWidth(30));
    }
    // A window too narrow for the line length keeps the margins.
    reader->resize(500, 710);
    EXPECT_EQ(Box()->ColumnRect().left(), 40);
    EXPECT_EQ(Box()->ColumnRect().width(), Room() - 80);
}

TEST_F(ReadingLookTest, LineAndParagraphSpacingHoldForEveryChapterShown) {
    reader->show();
    reader->ShowChapter(Gbk("第1章"), Paragraphs(200));
    const double single = FirstBlockHeight();
    const int pageStep = Box()->verticalScrollBar()->pageStep();
    ReadingLook look;
    look.lineSpacing = 2.0;
    look.paragraphSpacing = 12;
    reader->SetLook(look);
    QApplication::processEvents();
    EXPECT_NEAR(FirstBlockHeight(), 2 * single + 12, 1.0);
    // A page holds about half as many lines, and paging moves by what it holds.
    EXPECT_NEAR(Box()->verticalScrollBar()->pageStep(), pageStep / 2.0, 2.0);

    // An empty line between paragraphs takes no paragraph spacing of its own.
    reader->ShowChapter(Gbk("第2章"),
                        QStringLiteral("\u3000\u3000一段。\n\n\u3000\u3000又一段。\n"));
    QApplication::processEvents();
    const QTextBlock empty = Box()->document()->begin().next();
    ASSERT_EQ(empty.length(), 1);
    EXPECT_NEAR(Box()->document()->documentLayout()->blockBoundingRect(empty).height(), 2 * single,
                1.0);

    // A new chapter comes with the same spacing, its text as it came.
    reader->ShowChapter(Gbk("第2章"), Paragraphs(5));
    QApplication::processEvents();
    EXPECT_NEAR(FirstBlockHeight(), 2 * single + 12, 1.0);
    EXPECT_TRUE(reader->ChapterText().startsWith(QStringLiteral("\u3000\u3000夜色")));

    // Spaced or not, the first line in sight is found and scrolled to alike.
    reader->ShowChapter(Gbk("第1章"), Paragraphs(200));
    QApplication::processEvents();
    const qint64 offset = reader->ChapterText().indexOf(QChar(u'\n')) * 50 + 50;
    reader->ScrollToOffset(offset);
    const qint64 first = reader->FirstVisibleOffset();
    EXPECT_LE(first, offset);
    EXPECT_GT(first + 40, offset);

    look.lineSpacing = 1.0;
    look.paragraphSpacing = 0;
    reader->SetLook(look);
    EXPECT_NEAR(FirstBlockHeight(), single, 0.01);
}

TEST_F(ReadingLookTest, AChosenFontReadsWithTheChineseSansBehindIt) {
    const QStringList families = ChineseFontFamilies();
    ASSERT_TRUE(families.contains(QStringLiteral("Noto Sans CJK SC")));
    ReadingLook look;
    look.fontFamily = families.contains(QStringLiteral("Noto Serif CJK SC"))
                          ? QStringLiteral("Noto Serif CJK SC")
                          : families.front();
    look.typeSize = 20;
    reader->SetLook(look);
    EXPECT_EQ(Box()->font().families().value(0), look.fontFamily);
    EXPECT_TRUE(Box()->font().families().contains(QStringLiteral("Noto Sans CJK SC")));
    EXPECT_EQ(QFontInfo(Box()->font()).family(), look.fontFamily);
    EXPECT_EQ(reader->TypeSize(), 20);
    // Out of limits, each value is brought to the nearest.
    look.typeSize = 200;
    look.lineSpacing = 9;
    look.margin = -5;
    reader->SetLook(look);
    EXPECT_EQ(reader->TypeSize(), 72);
    EXPECT_EQ(reader->Look().lineSpacing, 2.5);
    EXPECT_EQ(reader->Look().margin, 0);
}

class ReadingLookLibraryTest : public ReaderLibraryTest {
protected:
    ReadingTextBox* Box() const { return BoxOf(*reader); }
    QColor PagePixel() const { return PagePixelOf(*reader); }
    ReadingLook StoredLook() {
        ReadingLook look;
        std::thread([&] {
            look = *library->Ask([](LibraryStore& store) { return ReadReadingLook(store); });
        }).join();
        return look;
    }
    LookPanel* Panel() const { return reader->findChild<LookPanel*>(); }
    template <typename T>
    T* PanelControl(const char* name) const {
        return Panel()->findChild<T*>(QString::fromUtf8(name));
    }
};

TEST_F(ReadingLookLibraryTest, ThePanelAppliesEachChangeAtOnceAndTheNextRunHasItBack) {
    reader->show();
    reader->ShowChapter(Gbk("第1章"), Paragraphs(40));
    Button("设置")->click();
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(PanelControl<QComboBox>("主题")->currentText(), QStringLiteral("默认"));
    EXPECT_EQ(PanelControl<QSpinBox>("字号")->value(), 14);

    PanelControl<QComboBox>("主题")->setCurrentText(QStringLiteral("夜间"));
    EXPECT_EQ(PagePixel(), QColor(24, 24, 27));
    PanelControl<QSpinBox>("边距")->setValue(30);
    EXPECT_EQ(Box()->ColumnRect().left(), 30);
    PanelControl<QSpinBox>("字号")->setValue(18);
    EXPECT_EQ(reader->TypeSize(), 18);
    PanelControl<QDoubleSpinBox>("行距")->setValue(1.6);
    PanelControl<QSpinBox>("段距")->setValue(10);
    PanelControl<QSpinBox>("每行字数")->setValue(36);
    EXPECT_EQ(reader->Look().lineLength, 36);
    // "A+" shows in the panel too.
    Button("A+")->click();
    EXPECT_EQ(PanelControl<QSpinBox>("字号")->value(), 19);
    const ReadingLook chosen = reader->Look();
    EXPECT_EQ(chosen.theme, ReadingTheme::kNight);
    EXPECT_EQ(chosen.lineSpacing, 1.6);
    EXPECT_EQ(chosen.paragraphSpacing, 10);

    DrainLibrary();
    NewReader();
    EXPECT_EQ(reader->Look(), ReadingLook{});
    const ReadingLook stored = StoredLook();
    EXPECT_EQ(stored, chosen);
    reader->SetLook(stored);
    reader->show();
    EXPECT_EQ(reader->TypeSize(), 19);
    EXPECT_EQ(PagePixel(), QColor(24, 24, 27));
    EXPECT_GE(Box()->ColumnRect().left(), 30);
}

TEST_F(ReadingLookLibraryTest, StoredValuesThatMakeNoSenseGiveTheDefaults) {
    ReadingLook look;
    std::thread([&] {
        library->Ask([](LibraryStore& store) {
            store.SetSetting(kThemeSetting, "sepia");
            store.SetSetting(kMarginSetting, "wide");
            store.SetSetting(kLineSpacingSetting, "1000");
            store.SetSetting(kParagraphSpacingSetting, "-4");
            store.SetSetting(kLineLengthSetting, "99999999999999");
            return true;
        });
    }).join();
    look = StoredLook();
    EXPECT_EQ(look.theme, ReadingTheme::kDefault);
    EXPECT_EQ(look.margin, 0);
    EXPECT_EQ(look.lineSpacing, ReadingLook::kLargestLineSpacing);
    EXPECT_EQ(look.paragraphSpacing, 0);
    EXPECT_EQ(look.lineLength, ReadingLook::kLargestLineLength);
    EXPECT_FALSE(look.typeSize);
}

}  // namespace
}  // namespace moying::test
