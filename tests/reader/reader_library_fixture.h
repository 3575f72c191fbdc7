// The reader window of a run with a library in the test's home.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "library/library_store.h"
#include "library/store_worker.h"
#include "reader/reader_fixture.h"
#include "reader/reading_library.h"

namespace moying::test {

class ReaderLibraryTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        siteNameUtf8 = "资源站1";
        file = std::filesystem::path(home.path().toStdString()) / "data" / "library.sqlite3";
        LibraryOpening opening;
        library = std::make_unique<StoreWorker>(LibraryStore::Open(file, opening));
        ASSERT_TRUE(library->HasLibrary()) << opening.error;
        NewReader();
    }

    void TearDown() override {
        ReaderTest::TearDown();
        library.reset();
    }

    // A reader window of this library, as a new run of the program makes it.
    void NewReader() {
        reader.reset();
        reader = std::make_unique<ReaderWindow>(owner.get(), library.get());
    }

    // Everything posted to the library is written. The GUI keeps running meanwhile: a write's
    // report may need it.
    void DrainLibrary() {
        std::atomic<bool> drained = false;
        std::thread waiter([&] {
            library->Drain();
            drained = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return drained.load(); }));
        waiter.join();
    }

    // Leaves the reader as a person does (its place is saved), and opens the book in a new one.
    void ReopenBook(const std::string& path) {
        reader->hide();
        DrainLibrary();
        NewReader();
        OpenAndSettle(path, "山中听雨");
    }

    std::optional<Text> Cached(const std::string& path, const std::string& link) {
        std::optional<Text> text;
        std::thread([&] { text = CachedChapter(library.get(), site.Base() + path, link); }).join();
        return text;
    }

    std::filesystem::path file;
    std::unique_ptr<StoreWorker> library;
};

}  // namespace moying::test
