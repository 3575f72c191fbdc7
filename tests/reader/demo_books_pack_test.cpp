// Every demo book packed by the reader, chapters read and fetched ahead first, is exactly the book
// the demo site prints, bytes for bytes.
#include <gtest/gtest.h>

#include <QDir>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "reader/reader_library_fixture.h"

namespace moying::test {
namespace {

// One book per test: the long one alone takes a while on a slow (sanitized) build.
class DemoBooksPackTest : public ReaderLibraryTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoBooksPackTest, TheBookPacksToTheBytesTheSitePrints) {
    demo::DemoServer server;
    const demo::DemoBook& book = *demo::FindDemoBook(GetParam());
    OpenBookAt(server.Base() + "/book/" + std::to_string(book.id) + "/", book.title.c_str());
    Settle();
    // Some chapters come from the cache: the one read and those fetched ahead of it.
    Button("下一章")->click();
    Settle();
    Button("打包")->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 110000));
    Settle();
    EXPECT_TRUE(DesktopFile(QString::fromStdString(book.title + ".txt")) ==
                demo::ExpectedPackedBook(book.id))
        << Status().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDemoBook, DemoBooksPackTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace moying::test
