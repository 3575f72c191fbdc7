// One running program per user, so that two programs never write the same library: a later
// start asks the first to bring its window forward, and ends.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace moying {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        kFirst,       // no other program runs: this one answers later starts from now on
        kForwarded,   // another program runs and has been asked to come forward
        kUnanswered,  // another program holds the lock but takes no request
        kUnguarded,   // no guard could be set up (stderr says why): run without one
    };

    // GUI thread, with the application object and before any window shows. The first program
    // is the one holding an exclusive lock on folder/instance.lock, which the system releases
    // when the process ends however it ends; it listens on folder/instance.socket. folder is
    // made, private to the user, when missing. A program ending just now is waited for for up
    // to patience, so a start at that moment becomes the next first one.
    explicit SingleInstance(const QString& folder,
                            std::chrono::milliseconds patience = std::chrono::seconds(5));
    // Stops answering and lets the lock go.
    ~SingleInstance() override;

    Role role() const { return role_; }

    // The program ends: later starts wait for the lock instead of asking a program that can no
    // longer answer. The lock is kept until the process ends.
    void StopAnswering();

signals:
    // A later start asked for the program's window.
    void windowRequested();

private:
    enum class LockState { kTaken, kHeld, kFailed };

    LockState TakeLock() const;
    bool Listen();
    bool AskFirst() const;
    void Answer(QLocalSocket* socket);

    QString lockPath_;
    QString socketPath_;
    int lockFile_ = -1;
    Role role_ = Role::kUnguarded;
    QLocalServer* server_ = nullptr;  // owned as the Qt parent
};

}  // namespace moying
