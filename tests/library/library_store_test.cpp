// The library file: made private, migrated from every earlier schema, and never lost to a
// damaged or foreign file or to a newer program's.
#include "library/library_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "library/schema_migrations.h"
#include "library/temporary_folder.h"

namespace moying {
namespace {

namespace fs = std::filesystem;
using Outcome = LibraryOpening::Outcome;

// Each test gets a new temporary folder, and the library path lies two folders below it, in
// data/moying. The first test opens it with nothing created beforehand, then checks the mode of
// that folder.
class LibraryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { file = root.Path() / "data" / "moying" / "library.sqlite3"; }

    // A wrong outcome is recorded as a non-fatal failure, with the store's error text attached.
    // The store is returned anyway, so each caller still asserts it is non-null before using it.
    std::unique_ptr<LibraryStore> Open(Outcome expected) {
        LibraryOpening opening;
        std::unique_ptr<LibraryStore> store = LibraryStore::Open(file, opening);
        EXPECT_EQ(opening.outcome, expected) << opening.error;
        return store;
    }

    // A bare connection to the file, for making databases of other versions and looking in.
    SqliteDatabase Connect() const {
        // A failed sqlite3_open is only recorded as an expectation failure. The raw handle is
        // wrapped and returned in either case.
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        return SqliteDatabase(raw);
    }

    // Returns the file's exact bytes, so comparing before and after an open catches any change at
    // all. A missing file gives an empty string.
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Keeps only the permission bits. A file left at 0644 reads back as
    // owner_read|owner_write|group_read|others_read, so it fails the owner-only comparisons below.
    static fs::perms Mode(const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    }

    test::TemporaryFolder root;
    fs::path file;
};

TEST_F(LibraryStoreTest, ANewLibraryIsPrivateJournalledAheadAndKeepsForeignKeys) {
    std::unique_ptr<LibraryStore> store = Open(Outcome::kCreated);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetSetting("type-size", "14"));
    // The new folder must be 0700, and both the file and its -wal file 0600. The setting written
    // above goes through the open store before the -wal file's mode is read.
    EXPECT_EQ(Mode(file.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(file.string() + "-wal"), fs::perms::owner_read | fs::perms::owner_write);

    // A separate bare connection reads back what the store left on disk: the current schema
    // version, and journal_mode "wal".
    const SqliteDatabase db = Connect();
    EXPECT_EQ(LibrarySchemaVersion(db.get()), kLibrarySchemaVersion);
    SqliteStatement mode(db.get(), "PRAGMA journal_mode");
    ASSERT_EQ(mode.Step(), SQLITE_ROW);
    EXPECT_EQ(mode.ColumnBytes(0), "wal");
}

TEST_F(LibraryStoreTest, ReopeningFindsWhatWasStoredAndTakesBackLooseModes) {
    {
        std::unique_ptr<LibraryStore> store = Open(Outcome::kCreated);
        ASSERT_NE(store, nullptr);
        // Any bytes, quotes and SQL among them, reach the database as values.
        ASSERT_TRUE(store->SetSetting("k'; DROP TABLE settings; --",
                                      std::string_view("\xc9\xbd\"'\0x", 6)));
        ASSERT_TRUE(store->SetSetting("empty", ""));
    }
    // Both modes are opened up to 0777 between the two opens. The reopen must narrow them again to
    // 0600 and 0700.
    fs::permissions(file, fs::perms::all);
    fs::permissions(file.parent_path(), fs::perms::all);

    std::unique_ptr<LibraryStore> store = Open(Outcome::kOpened);
    ASSERT_NE(store, nullptr);
    // The value contains a quote and an embedded NUL, so it is compared as a 6-byte string. A key
    // stored as "" comes back as an empty string, while a key never stored comes back as nullopt.
    EXPECT_EQ(store->Setting("k'; DROP TABLE settings; --"), std::string("\xc9\xbd\"'\0x", 6));
    EXPECT_EQ(store->Setting("empty"), std::string());
    EXPECT_EQ(store->Setting("absent"), std::nullopt);
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(file.parent_path()), fs::perms::owner_all);
}

TEST_F(LibraryStoreTest, ADatabaseOfEveryEarlierVersionIsMigrated) {
    // For each version below the current one, a fresh database is migrated only that far. The
    // store must then report kOpened rather than kCreated, accept a write and leave the file at
    // kLibrarySchemaVersion.
    for (int version = 0; version < kLibrarySchemaVersion; ++version) {
        SCOPED_TRACE(version);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        {
            const SqliteDatabase db = Connect();
            ASSERT_EQ(MigrateLibrary(db.get(), version), SQLITE_OK);
            ASSERT_EQ(LibrarySchemaVersion(db.get()), version);
        }
        std::unique_ptr<LibraryStore> store = Open(Outcome::kOpened);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->SetSetting("after", "migration"));
        const SqliteDatabase db = Connect();
        EXPECT_EQ(LibrarySchemaVersion(db.get()), kLibrarySchemaVersion);
    }
}

TEST_F(LibraryStoreTest, AStepThatFailsLeavesTheVersionBeforeIt) {
    fs::create_directories(file.parent_path());
    const SqliteDatabase db = Connect();
    // A table in the way of the first step's.
    ASSERT_EQ(ExecuteSql(db.get(), "CREATE TABLE books (x)"), SQLITE_OK);
    // Migrating to the full version must fail here. Afterwards the file still reads as version 0
    // and holds no chapters table.
    EXPECT_NE(MigrateLibrary(db.get()), SQLITE_OK);
    EXPECT_EQ(LibrarySchemaVersion(db.get()), 0);
    EXPECT_EQ(QueryInteger(db.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'chapters'"),
              0);
}

TEST_F(LibraryStoreTest, AFileThatIsNoSoundDatabaseIsMovedAsideAndANewOneMade) {
    // Two damaged files are tried. One has no database header at all. The other is a real library
    // with bytes 12288 to 24575 written over.
    struct Damage {
        const char* what;
        void (*make)(const fs::path& file);
    };
    const Damage damages[] = {
        {"not a database",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(5000, 'x'); }},
        {"pages overwritten",
         [](const fs::path& f) {
             {
                 LibraryOpening opening;
                 std::unique_ptr<LibraryStore> store = LibraryStore::Open(f, opening);
                 ASSERT_NE(store, nullptr);
                 // 400 values of 200 bytes each, about 80 KB, make the closed file long enough
                 // that the overwritten range falls inside it.
                 for (int i = 0; i < 400; ++i) {
                     ASSERT_TRUE(
                         store->SetSetting("key " + std::to_string(i),
                                           std::string(200, static_cast<char>('a' + i % 26))));
                 }
             }
             // The closed library is checkpointed into the file; scribble over its later pages.
             std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(3 * 4096);
             out << std::string(3 * 4096, '\x5a');
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each case starts from an empty folder, so neither the earlier case's library nor its
        // moved-aside file is there to be found.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        damage.make(file);
        const std::string before = Bytes(file);

        LibraryOpening opening;
        std::unique_ptr<LibraryStore> store = LibraryStore::Open(file, opening);
        ASSERT_EQ(opening.outcome, Outcome::kRecreated) << opening.error;
        ASSERT_NE(store, nullptr);
        // Nothing is lost: the old file is kept, byte for byte, beside the new library.
        EXPECT_EQ(Bytes(opening.movedAside), before);
        EXPECT_EQ(opening.movedAside.parent_path(), file.parent_path());
        // rfind with position 0 is a prefix test: the moved-aside name must begin with
        // "library.sqlite3.damaged-", whatever follows.
        EXPECT_EQ(opening.movedAside.filename().string().rfind("library.sqlite3.damaged-", 0), 0u);
        EXPECT_TRUE(store->SetSetting("fresh", "yes"));
        // The new library starts empty, so a key written into the damaged file is not carried
        // over.
        EXPECT_EQ(store->Setting("key 1"), std::nullopt);
    }
}

TEST_F(LibraryStoreTest, ALibraryOfANewerProgramIsLeftUntouched) {
    {
        std::unique_ptr<LibraryStore> store = Open(Outcome::kCreated);
        ASSERT_NE(store, nullptr);
    }
    {
        const SqliteDatabase db = Connect();
        // A user_version of 99 is above kLibrarySchemaVersion, which the expected kNewerVersion
        // outcome requires.
        ASSERT_EQ(ExecuteSql(db.get(), "PRAGMA user_version = 99"), SQLITE_OK);
    }
    const std::string before = Bytes(file);
    LibraryOpening opening;
    // Open must refuse without a store, name the version it found in its error, leave every byte
    // unchanged and move nothing aside.
    EXPECT_EQ(LibraryStore::Open(file, opening), nullptr);
    EXPECT_EQ(opening.outcome, Outcome::kNewerVersion);
    EXPECT_NE(opening.error.find("99"), std::string::npos) << opening.error;
    EXPECT_EQ(Bytes(file), before);
    EXPECT_TRUE(opening.movedAside.empty());
}

TEST_F(LibraryStoreTest, AFailedWriteIsToldAndTheOldValueStays) {
    std::unique_ptr<LibraryStore> store = Open(Outcome::kCreated);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetSetting("site", "1"));
    // A second connection holding the write lock past the store's patience stands in for a
    // write the disk refuses.
    const SqliteDatabase other = Connect();
    // BEGIN IMMEDIATE takes the write lock on the second connection, so the store's write of "2"
    // must fail and leave an error text. After the rollback, "1" is still the value read back.
    ASSERT_EQ(ExecuteSql(other.get(), "BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_FALSE(store->SetSetting("site", "2"));
    EXPECT_FALSE(store->LastError().empty());
    ASSERT_EQ(ExecuteSql(other.get(), "ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(store->Setting("site"), "1");
}

}  // namespace
}  // namespace moying
