// Every demo book packed by the reader, chapters read and fetched ahead first, is exactly the book
// the demo site prints, bytes for bytes.
#include <gtest/gtest.h>

#include <QDir>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "reader/reader_library_fixture.h"

namespace moying::test {
namespace {

class DemoBooksPackTest : public ReaderLibraryTest {};

TEST_F(DemoBooksPackTest, EachBookPacksToTheBytesTheSitePrints) {
    demo::DemoServer server;
    for (const int id : {1, 2, 3, 4}) {
        const demo::DemoBook& book = *demo::FindDemoBook(id);
        SCOPED_TRACE(book.title);
        OpenBookAt(server.Base() + "/book/" + std::to_string(id) + "/", book.title.c_str());
        Settle();
        // Some chapters come from the cache: the one read and those fetched ahead of it.
        Button("下一章")->click();
        Settle();
        Button("打包")->click();
        ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 60000));
        Settle();
        EXPECT_TRUE(DesktopFile(QString::fromStdString(book.title + ".txt")) ==
                    demo::ExpectedPackedBook(id))
            << Status().toStdString();
    }
}

}  // namespace
}  // namespace moying::test
