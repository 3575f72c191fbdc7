// Books of the demo site packed as EPUB, as a person does: epubcheck finds no error and no
// warning in them, and they hold every chapter, in order, exactly as the site serves it.
#include <gtest/gtest.h>

#include <string>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "reader/epub_book.h"
#include "reader/epub_reading.h"
#include "reader/pack_epub_fixture.h"

namespace moying::test {
namespace {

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

// A demo book and how many of its first chapters are packed.
struct DemoPack {
    int book;
    size_t chapters;
};

// Books of one chapter, of 500 and of 3,210 (the long demo book whole; the shorter ones its
// first chapters), and the book served in UTF-8 with characters GBK lacks, packed from the demo
// site as a person does.
class DemoEpubTest : public PackEpubTest, public ::testing::WithParamInterface<DemoPack> {};

TEST_P(DemoEpubTest, EpubcheckFindsNoErrorAndNoWarning) {
    demo::DemoServer server;
    const demo::DemoBook& demoBook = *demo::FindDemoBook(GetParam().book);
    const size_t count = GetParam().chapters;
    ASSERT_LE(count, demoBook.chapters.size());
    const std::string address = server.Base() + "/book/" + std::to_string(GetParam().book) + "/";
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

INSTANTIATE_TEST_SUITE_P(OfEverySize, DemoEpubTest,
                         ::testing::Values(DemoPack{3, 1}, DemoPack{3, 500}, DemoPack{3, 3210},
                                           DemoPack{5, 5}));

}  // namespace
}  // namespace moying::test
