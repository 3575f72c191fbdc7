/*
 * Starts the program binary as a QProcess with the given data home and the tests' config home,
 * stdout discarded and both sites pointed at a refused loopback port. Log accumulates stderr into
 * log_. WaitForLog blocks on readyRead until the text appears, the deadline passes or the process
 * ends. Kill and the destructor end the program with SIGKILL and wait for it. Two free functions
 * probe from outside whether a program holds the instance lock or listens on the instance socket
 * of a folder.
 */
#include "app/program_process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStringList>

#include "app/config_home.h"

namespace moying::test {

ProgramProcess::ProgramProcess(const QString& dataHome) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // So that waiting for output wakes up for what the program logs.
    process_.setReadChannel(QProcess::StandardError);
    // Port 9 of loopback: a refused connection at once, never a name lookup.
    const QString nowhere = QStringLiteral("http://127.0.0.1:9");
    process_.start(QString::fromUtf8(MOYING_BINARY), {QStringLiteral("--source-site"), nowhere,
                                                      QStringLiteral("--suggest-site"), nowhere});
    // The start is not checked here; Running() shows whether it took.
    process_.waitForStarted();
}

ProgramProcess::~ProgramProcess() {
    if (Running()) {
        Kill();
    }
}

bool ProgramProcess::WaitForEnd(int timeoutMs) {
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

// Each wait is cut to the time left: with timeoutMs 30000 and 29990 ms gone, it waits at most 10
// ms.
bool ProgramProcess::WaitForLog(const QByteArray& text, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Log().contains(text)) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || !Running()) {
            // One last read after the deadline or the end, so text written just before the end
            // still counts.
            return Log().contains(text);
        }
        process_.waitForReadyRead(left);
    }
    return true;
}

QByteArray ProgramProcess::Log() {
    // The QProcess buffer is drained on each call, so log_ keeps everything read so far and text
    // split across reads is still found.
    log_ += process_.readAllStandardError();
    return log_;
}

void ProgramProcess::Kill() {
    process_.kill();
    process_.waitForFinished();
}

bool InstanceLockHeld(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/instance.lock"));
    // Without O_CREAT the probe never makes the file; a folder with no lock file answers false.
    const int file = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    // A failing non-blocking lock means another process holds it.
    const bool held = ::flock(file, LOCK_EX | LOCK_NB) != 0;
    ::close(file);  // lets the lock go, if this took it
    return held;
}

bool InstanceListens(const QString& folder) {
    QLocalSocket socket;
    socket.connectToServer(folder + QStringLiteral("/instance.socket"));
    // Waits up to one second; abort drops the connection without sending anything.
    const bool listens = socket.waitForConnected(1000);
    socket.abort();
    return listens;
}

}  // namespace moying::test
