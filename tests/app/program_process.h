// The real program in a child process, with a data home of the test's choosing, on the offscreen
// platform, its sites on loopback ports where nothing listens.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace moying::test {

class ProgramProcess {
public:
    // Starts the program with XDG_DATA_HOME set to dataHome.
    explicit ProgramProcess(const QString& dataHome);
    // Kills the program if it still runs.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // Waits until the program has ended; false when it still runs after timeoutMs.
    bool WaitForEnd(int timeoutMs);
    int ExitCode() const { return process_.exitCode(); }
    // Waits until stderr has held text; false when it has not after timeoutMs.
    bool WaitForLog(const QByteArray& text, int timeoutMs);
    // Everything written to stderr so far.
    QByteArray Log();
    // SIGKILL: the program leaves its files as they are.
    void Kill();

private:
    QProcess process_;
    QByteArray log_;
};

// Whether a program holds the one-program lock in the data folder folder.
bool InstanceLockHeld(const QString& folder);

// Whether a program listens on the socket in folder, where a later start asks it to come
// forward. Asks for nothing.
bool InstanceListens(const QString& folder);

}  // namespace moying::test
