// One program per user: a later start brings the running one forward and ends, before it could
// open the library; a program that was killed stops no later start.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/program_process.h"
#include "runtime/gui_test_support.h"

namespace moying::test {
namespace {

using namespace std::chrono_literals;
using Role = SingleInstance::Role;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        folder = home.filePath(QStringLiteral("moying"));
    }

    QTemporaryDir home;
    QString folder;
};

TEST_F(SingleInstanceTest, ALaterStartAsksTheFirstWhichAnswersUntilItEnds) {
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_EQ(first->role(), Role::kFirst);
    EXPECT_EQ(std::filesystem::status(QFile::encodeName(folder).toStdString()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    QSignalSpy requests(first.get(), &SingleInstance::windowRequested);

    EXPECT_EQ(SingleInstance(folder).role(), Role::kForwarded);
    EXPECT_TRUE(WaitUntil([&] { return requests.count() == 1; }));

    // Ending, it takes no more requests but still holds the lock: a later start waits for it.
    first->StopAnswering();
    EXPECT_EQ(SingleInstance(folder, 300ms).role(), Role::kUnanswered);
    first.reset();
    EXPECT_EQ(SingleInstance(folder).role(), Role::kFirst);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(SingleInstanceTest, OnlyAWholeRequestBringsTheWindowForward) {
    SingleInstance first(folder);
    ASSERT_EQ(first.role(), Role::kFirst);
    QSignalSpy requests(&first, &SingleInstance::windowRequested);
    for (const QByteArray& request : {QByteArray("sh"), QByteArray("quit\n"), QByteArray()}) {
        QLocalSocket socket;
        socket.connectToServer(folder + QStringLiteral("/instance.socket"));
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(request);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    // A whole request after them still works.
    EXPECT_EQ(SingleInstance(folder).role(), Role::kForwarded);
    EXPECT_TRUE(WaitUntil([&] { return requests.count() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(SingleInstanceTest, WithoutAFolderTheProgramRunsUnguarded) {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(SingleInstance(folder + QStringLiteral("/inside")).role(), Role::kUnguarded);
    EXPECT_EQ(SingleInstance(QString()).role(), Role::kUnguarded);
}

// The real program, twice and more, in one data home.
class OneProgramTest : public SingleInstanceTest {
protected:
    // Starts a program and waits until it is the first: it holds the lock and listens.
    std::unique_ptr<ProgramProcess> StartFirst() {
        auto program = std::make_unique<ProgramProcess>(home.path());
        EXPECT_TRUE(WaitUntil(
            [&] {
                return (InstanceLockHeld(folder) && InstanceListens(folder)) || !program->Running();
            },
            30'000));
        EXPECT_TRUE(program->Running()) << program->Log().constData();
        return program;
    }

    // A later start ends at once, with success, and the first logs its request.
    void ExpectForwardedTo(ProgramProcess& first) {
        ProgramProcess later(home.path());
        ASSERT_TRUE(later.WaitForEnd(20'000)) << "a later start went on running";
        EXPECT_EQ(later.ExitCode(), 0) << later.Log().constData();
        EXPECT_TRUE(first.WaitForLog("another start asked for this program's window", 20'000))
            << first.Log().constData();
        EXPECT_TRUE(first.Running());
    }
};

TEST_F(OneProgramTest, ALaterStartBringsTheRunningProgramForwardAndEnds) {
    const std::unique_ptr<ProgramProcess> first = StartFirst();
    ExpectForwardedTo(*first);
    ExpectForwardedTo(*first);
}

TEST_F(OneProgramTest, AKilledProgramStopsNoLaterStart) {
    std::unique_ptr<ProgramProcess> killed = StartFirst();
    killed->Kill();
    // What it leaves behind: the lock file and the socket file, no one listening on it.
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/instance.socket")));
    ASSERT_FALSE(InstanceLockHeld(folder));

    const std::unique_ptr<ProgramProcess> next = StartFirst();
    ExpectForwardedTo(*next);
}

}  // namespace
}  // namespace moying::test
