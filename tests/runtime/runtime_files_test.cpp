/*
 * Tests WriteBytesToFile and DesktopDirectory on real temporary directories. Writes must keep the
 * bytes exactly under a Chinese file name, must drop longer earlier content when rewriting, and
 * must fail without creating a file when the parent directory is missing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "gbk.h"
#include "runtime/desktop.h"
#include "runtime/file_write.h"

namespace moying {
namespace {

using test::Gbk;

TEST(WriteBytesToFile, WritesTheBytesUnderAGbkName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/斗破苍穹.txt");
    // The explicit length keeps the zero byte, which a C string would cut off.
    const Text content = Gbk("第一章\r\n正文") + Text("\0\xFF", 2);
    ASSERT_TRUE(WriteBytesToFile(path, content));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), content);

    // Replacing keeps nothing of the longer earlier content.
    ASSERT_TRUE(WriteBytesToFile(path, "x"));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "x");
}

TEST(WriteBytesToFile, FailsIntoAMissingDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/missing/book.txt");
    EXPECT_FALSE(WriteBytesToFile(path, "x"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DesktopDirectory, IsTheDesktopThatTheUserDirectoriesName) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString desktop = QDir::homePath() + QStringLiteral("/桌面");
    {
        // The inner scope closes the stream, so the file is flushed before DesktopDirectory reads
        // it.
        std::ofstream dirs((config.path() + QStringLiteral("/user-dirs.dirs")).toStdString());
        dirs << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    }
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const QString found = DesktopDirectory();
    // The variable is restored before asserting, so a failure does not leak the temporary setting
    // into later tests.
    if (previous != nullptr) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    // $HOME in the file is expected to expand to QDir::homePath().
    EXPECT_EQ(found, desktop);
}

}  // namespace
}  // namespace moying
