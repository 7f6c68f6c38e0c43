#pragma once
// One running copy of the program for each user and desktop: a start that
// finds one hands its paths over to it through a local socket in the user's
// runtime folder, and ends.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // What a start hands over: its working folder (relative paths start
    // there) and its paths as given.
    struct Handover {
        QByteArray workingFolder;
        QList<QByteArray> paths;
    };
    enum class Handed {
        NoneRunning, // nobody answered: this start is the running copy
        Taken,       // the running copy took them
        Busy,        // it is busy and said so; the paths are not taken
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket for this user and desktop; empty where the user's runtime
    // folder is missing or open to others (each start then runs on its own).
    static QString SocketPath();
    // Hands over to the copy that listens at socketPath.
    static Handed HandOver(const QString& socketPath, const Handover& handover, int timeoutMs = 10000);

    // Listens at socketPath: false when another copy already does, or the
    // socket cannot be made. A socket left by a copy that ended without
    // removing it is replaced; anything else in its place is left alone.
    bool Listen(const QString& socketPath);
    bool IsListening() const;

    // Asked when a handover is complete: busy answers "not taken".
    std::function<bool()> isBusy;
    // Then told, after the other start had its answer.
    std::function<void(const Handover&, bool busy)> received;

    // The largest handover taken (bytes): more is cut off, unanswered.
    static constexpr qint64 kMaxHandover = 64 * 1024 * 1024;

  private:
    void Accept();
    void Read(QLocalSocket* socket);
    QLocalServer* server_ = nullptr;
};
