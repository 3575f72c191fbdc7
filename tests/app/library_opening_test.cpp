// The library at start-up: what the person is told, and that the program runs whatever state
// the file is in, losing nothing of it.
#include "app/library_opening.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "app/program_process.h"
#include "gbk.h"
#include "runtime/gui_test_support.h"

namespace moying::test {
namespace {

using Outcome = LibraryOpening::Outcome;

TEST(LibraryOpeningTest, ThePersonIsToldOfEveryOpeningThatLosesOrSkipsTheLibrary) {
    struct Case {
        LibraryOpening opening;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        {{Outcome::kOpened, {}, {}}, ""},
        {{Outcome::kCreated, {}, {}}, ""},
        {{Outcome::kRecreated, "/home/读者/.local/share/moying/library.sqlite3.damaged-1", {}},
         "书库文件已损坏，已移到 /home/读者/.local/share/moying/library.sqlite3.damaged-1，"
         "并新建了书库。"},
        {{Outcome::kNewerVersion, {}, "x: schema version 9 is newer than this program's 1"},
         "书库由较新版本的程序写入，本次运行不使用书库。"},
        {{Outcome::kFailed, {}, "/data/moying: Permission denied"},
         "无法打开书库（/data/moying: Permission denied），本次运行不使用书库。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibraryOpeningMessage(c.opening), Gbk(c.message));
    }
}

TEST(LibraryOpeningTest, WithoutADataFolderThereIsNoLibraryAndNothingIsMade) {
    LibraryOpening opening;
    EXPECT_EQ(OpenLibrary(QString(), opening), nullptr);
    EXPECT_EQ(opening.outcome, Outcome::kFailed);
    EXPECT_FALSE(opening.error.empty());
}

class LibraryAtStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        folder = home.filePath(QStringLiteral("moying"));
        ASSERT_TRUE(QDir().mkpath(folder));
        file = folder + QStringLiteral("/library.sqlite3");
    }

    static QByteArray Bytes(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QString folder;
    QString file;
};

TEST_F(LibraryAtStartTest, ADamagedFileIsMovedAsideAndTheProgramRunsWithANewOne) {
    const QByteArray garbage(3000, '\x5a');
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(garbage);
    }
    ProgramProcess program(home.path());
    ASSERT_TRUE(program.WaitForLog("damaged; moved aside to", 30'000)) << program.Log().constData();
    EXPECT_TRUE(program.Running());

    const QStringList aside =
        QDir(folder).entryList({QStringLiteral("library.sqlite3.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_EQ(Bytes(folder + u'/' + aside[0]), garbage);
    EXPECT_TRUE(Bytes(file).startsWith("SQLite format 3"));
}

TEST_F(LibraryAtStartTest, ANewerProgramsLibraryIsLeftAsItWasAndTheProgramRuns) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode = WAL; CREATE TABLE later (x); "
                               "INSERT INTO later VALUES ('kept'); PRAGMA user_version = 99",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray before = Bytes(file);
    ASSERT_FALSE(before.isEmpty());

    ProgramProcess program(home.path());
    ASSERT_TRUE(program.WaitForLog("running without the library", 30'000))
        << program.Log().constData();
    EXPECT_TRUE(program.Running());
    program.Kill();
    EXPECT_EQ(Bytes(file), before);
}

}  // namespace
}  // namespace moying::test
