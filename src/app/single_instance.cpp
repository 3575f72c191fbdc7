#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace moying {
namespace {

// What a later start sends: one line, so the first can tell a whole request from a cut one.
constexpr char kRequest[] = "show\n";
constexpr qsizetype kRequestSize = sizeof kRequest - 1;
constexpr int kSocketWaitMs = 1000;
constexpr unsigned long kRetryMs = 50;

void Log(const QString& line) {
    std::fprintf(stderr, "moying: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The folder is the library's too: only its user may enter it.
bool MakePrivateFolder(const QString& folder) {
    return !folder.isEmpty() && QDir().mkpath(folder) &&
           QFile::setPermissions(
               folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, std::chrono::milliseconds patience)
    : lockPath_(folder + QStringLiteral("/instance.lock")),
      socketPath_(folder + QStringLiteral("/instance.socket")) {
    if (!MakePrivateFolder(folder)) {
        Log(QStringLiteral("%1: the folder cannot be made; running without the one-program "
                           "guard")
                .arg(folder.isEmpty() ? QStringLiteral("the user's data folder") : folder));
        return;
    }
    const QByteArray lockName = QFile::encodeName(lockPath_);
    lockFile_ = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFile_ < 0) {
        Log(QStringLiteral("%1: %2; running without the one-program guard")
                .arg(lockPath_, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Until the first answers or ends: a first that has not begun to listen yet, or one that
    // is ending, is either reachable or gone a moment later.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const LockState lock = TakeLock();
        if (lock == LockState::kTaken) {
            role_ = Role::kFirst;
            if (!Listen()) {
                Log(QStringLiteral("%1: %2; later starts cannot reach this one")
                        .arg(socketPath_, server_->errorString()));
            }
            return;
        }
        if (lock == LockState::kFailed) {
            return;
        }
        if (AskFirst()) {
            role_ = Role::kForwarded;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            role_ = Role::kUnanswered;
            return;
        }
        QThread::msleep(kRetryMs);
    }
}

SingleInstance::~SingleInstance() {
    StopAnswering();
    if (lockFile_ >= 0) {
        ::close(lockFile_);
    }
}

void SingleInstance::StopAnswering() {
    if (server_ != nullptr) {
        server_->close();
    }
}

SingleInstance::LockState SingleInstance::TakeLock() const {
    if (::flock(lockFile_, LOCK_EX | LOCK_NB) == 0) {
        return LockState::kTaken;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) {
        return LockState::kHeld;
    }
    Log(QStringLiteral("%1: %2; running without the one-program guard")
            .arg(lockPath_, QString::fromLocal8Bit(std::strerror(errno))));
    return LockState::kFailed;
}

bool SingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, this is the only program: a socket file left there belongs to one that
    // was killed, and would stop the server from listening.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            Answer(socket);
            if (socket->state() == QLocalSocket::UnconnectedState) {
                socket->deleteLater();  // gone before it was taken: no signal will say so
            }
        }
    });
    return true;
}

bool SingleInstance::AskFirst() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kSocketWaitMs)) {
        return false;
    }
    socket.write(kRequest, kRequestSize);
    const bool sent = socket.waitForBytesWritten(kSocketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kSocketWaitMs);
    }
    return sent;
}

void SingleInstance::Answer(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kRequestSize) {
        return;  // the rest is on its way
    }
    // One request per connection: whatever follows it is dropped.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QByteArray request = socket->read(kRequestSize);
    socket->disconnectFromServer();
    if (request != QByteArray(kRequest, kRequestSize)) {
        return;
    }
    Log(QStringLiteral("another start asked for this program's window"));
    emit windowRequested();
}

}  // namespace moying
