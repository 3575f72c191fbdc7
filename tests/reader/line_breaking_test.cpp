// Lines of a chapter in the reader's text box, as they are laid out at many widths and sizes.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <string>
#include <vector>

#include "reader/reader_fixture.h"

namespace moying::test {
namespace {

const QString kClosingMarks = QStringLiteral("，。、：；？！”’）》」』");
const QString kOpeningMarks = QStringLiteral("“‘（《「『");

// Paragraphs dense with marks: quotes nested and glued to the words around them, marks after
// spaces and after Latin words and numbers. A growing filler moves every mark through every
// place in a line. Every run of marks with the character they cling to fits the narrowest line
// (five characters of 40 points in 300 pixels): a wider one must be broken somewhere.
std::string MarksChapter() {
    const char* sentences[] = {
        "他说：“今天（星期三）我们去看《斗破苍穹》吧！”",
        "她问：“真的？”他答：‘是的。’「好」『嗯』。",
        "“三十年河东，三十年河西，莫欺少年穷！”萧炎道。",
        "《武动乾坤》（第一卷）、《大主宰》；“不错！”‘好的’——",
        "天色渐晚；众人散去：唯有他，独自站在那里？！……",
        "「你说什么？」『我说，』“不要走。”（他停了停。）",
        "他看了看 ，又说 ：“ 好 ”。（ 注 ）《 书 》",
        "好　，坏　。“　来”",
        "他买了iPhone15ProMax，花了12999元（含税）。“OK！”Hello，world。",
        "「『好』」“走！”（《书》）",
    };
    std::string content;
    int filler = 0;
    for (int paragraph = 0; paragraph < 24; ++paragraph) {
        content += "<p>　　";
        for (const char* sentence : sentences) {
            for (int i = 0; i < filler % 7; ++i) {
                content += "字";
            }
            ++filler;
            content += sentence;
        }
        content += "</p>";
    }
    return content;
}

TEST_F(ReaderTest, NoLineStartsWithAClosingMarkOrEndsWithAnOpeningOne) {
    std::vector<TestChapter> chapters = NumberedChapters(1);
    chapters[0].content = MarksChapter();
    ServeGbkBook(site, "/marks/", chapters);
    reader->show();
    OpenAndSettle("/marks/");
    QPlainTextEdit* box = TextBox();
    ASSERT_GT(box->document()->characterCount(), 5'000);
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();

    int lines = 0;
    std::vector<std::string> wrong;
    for (int points = 12; points <= 40; points += 4) {
        reader->SetTypeSize(points);
        for (int width = 300; width <= 1600; width += 37) {
            box->resize(width, box->height());
            for (QTextBlock block = box->document()->begin(); block.isValid();
                 block = block.next()) {
                // Lays the block out as painting it does.
                layout->blockBoundingRect(block);
                const QString text = block.text();
                const QTextLayout* laidOut = block.layout();
                for (int i = 0; i < laidOut->lineCount(); ++i) {
                    const QTextLine line = laidOut->lineAt(i);
                    QString shown = text.mid(line.textStart(), line.textLength());
                    // Spaces at a line's end hang past its edge: the mark before them ends it.
                    while (!shown.isEmpty() && shown.back().isSpace()) {
                        shown.chop(1);
                    }
                    if (shown.isEmpty()) {
                        continue;
                    }
                    ++lines;
                    if (kClosingMarks.contains(shown.front()) ||
                        kOpeningMarks.contains(shown.back())) {
                        wrong.push_back(std::to_string(points) + "pt " + std::to_string(width) +
                                        "px [" + shown.toStdString() + "]");
                    }
                }
            }
        }
    }
    EXPECT_GT(lines, 50'000);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " lines, the first " << wrong.front();
}

}  // namespace
}  // namespace moying::test
