/*
 * Lets one running copy of the program serve later starts for the same user and display. The first
 * start listens on a local socket. Each later start connects and sends its working folder and raw
 * paths, framed as the magic line, an eight-byte length and a QDataStream payload, then waits for
 * a one-line answer. The listener keeps each connection's bytes in dynamic properties until a
 * whole handover has arrived, answers "busy" or "taken" according to isBusy, disconnects, and only
 * then passes the decoded handover to received. A stale socket file is replaced only after a probe
 * finds nobody answering.
 */
#include "app/SingleInstance.h"

#include "platform/Platform.h"

#include <QDataStream>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

// What a handover starts with, and the two answers.
const QByteArray kMagic = QByteArrayLiteral("VELDRANE-PATHS 1\n");
const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kBusy = QByteArrayLiteral("busy\n");
// The magic and the payload's length.
const qsizetype kHeader = kMagic.size() + 8;
// A connection still open this many milliseconds after Accept took it is aborted.
constexpr int kSlowClientMs = 10000;

// The length gets its own QDataStream so it fills exactly the 8 bytes Read expects between the
// magic and the payload.
QByteArray Encode(const SingleInstance::Handover& h) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << h.workingFolder << qint64(h.paths.size());
    for (const QByteArray& p : h.paths) out << p;
    QByteArray length;
    QDataStream(&length, QIODevice::WriteOnly) << qint64(payload.size());
    return kMagic + length + payload;
}

// False for anything that is not a whole handover.
bool Decode(const QByteArray& payload, SingleInstance::Handover& h) {
    QDataStream in(payload);
    qint64 count = 0;
    in >> h.workingFolder >> count;
    // Every path costs at least its own length field, so a count above the payload's byte size
    // cannot describe a whole handover and is refused before the loop could run that long.
    if (in.status() != QDataStream::Ok || count < 0 || count > payload.size()) return false;
    for (qint64 i = 0; i < count; ++i) {
        QByteArray p;
        in >> p;
        if (in.status() != QDataStream::Ok) return false;
        h.paths << p;
    }
    // Bytes left over after the last path make the handover invalid.
    return in.atEnd();
}

// A file name from the display's name: two desktops of one user each have
// their own running copy.
QString DisplayTag() {
    // The Wayland display name wins over the X one; with neither set the tag is empty and the
    // socket is plain "veldrane.socket".
    QByteArray d = qgetenv("WAYLAND_DISPLAY");
    if (d.isEmpty()) d = qgetenv("DISPLAY");
    QString tag;
    // Bytes other than letters, digits, '.' and '-' become '_', so ":0" gives the tag "_0" and the
    // socket "veldrane-_0.socket".
    for (const char c : d) tag += QChar::isLetterOrNumber(uchar(c)) || c == '.' || c == '-' ? QChar(c) : QChar('_');
    return tag.left(40);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    // The socket goes with the copy that made it.
    if (server_) server_->close();
}

QString SingleInstance::SocketPath() {
    const QByteArray folder = platform::current().userRuntimeFolder();
    // With no runtime folder there is no socket path, which HandOver and Listen both treat as no
    // other copy.
    if (folder.isEmpty()) return {};
    const QString tag = DisplayTag();
    return QFile::decodeName(folder) + QStringLiteral("/veldrane") + (tag.isEmpty() ? QString() : QLatin1Char('-') + tag) +
           QStringLiteral(".socket");
}

SingleInstance::Handed SingleInstance::HandOver(const QString& socketPath, const Handover& handover, int timeoutMs) {
    // Only a socket whose place the platform reports as ours is connected to; anything else counts
    // as no copy running.
    if (socketPath.isEmpty() ||
        platform::current().socketPlace(QFile::encodeName(socketPath)) != platform::SocketPlace::Ours)
        return Handed::NoneRunning;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return Handed::NoneRunning;
    socket.write(Encode(handover));
    QByteArray answer;
    // The answer comes once the whole handover is read.
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        // Pending bytes are pushed out before each wait, since the receiver answers only once the
        // whole handover has arrived; a wait that times out ends the loop with whatever has come.
        if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(timeoutMs);
        if (!socket.waitForReadyRead(timeoutMs)) break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // The answer must match a whole line exactly; a partial or unknown answer counts as no copy
    // running.
    if (answer == kTaken) return Handed::Taken;
    if (answer == kBusy) return Handed::Busy;
    return Handed::NoneRunning;
}

bool SingleInstance::Listen(const QString& socketPath) {
    if (socketPath.isEmpty()) return false;
    platform::Platform& p = platform::current();
    const QByteArray native = QFile::encodeName(socketPath);
    const platform::SocketPlace place = p.socketPlace(native);
    // A socket place that belongs to someone else is left alone.
    if (place == platform::SocketPlace::Foreign) return false;
    if (!server_) {
        server_ = new QLocalServer(this);
        // UserAccessOption limits the socket to the current user.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    }
    if (server_->listen(socketPath)) return true;
    // A second try is made only when the address is in use at a place reported as ours.
    if (server_->serverError() != QAbstractSocket::AddressInUseError || place != platform::SocketPlace::Ours)
        return false;
    // A copy that ended without removing its socket answers nobody; one
    // that answers keeps its socket.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    // A copy that answers within a second is alive, so this start does not take its place.
    if (probe.waitForConnected(1000)) return false;
    // The place is checked again after the probe's wait, right before the file is removed.
    if (p.socketPlace(native) != platform::SocketPlace::Ours) return false;
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

bool SingleInstance::IsListening() const { return server_ && server_->isListening(); }

void SingleInstance::Accept() {
    // All pending connections are taken in one call, since one newConnection signal can stand for
    // several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only this user's own starts are heard.
        if (!platform::current().peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Each connection keeps its partial bytes in a "buffer" property, and a "done" flag once
        // it has been answered or dropped.
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A start that says nothing is not waited for.
        QTimer::singleShot(kSlowClientMs, socket, [socket]() { socket->abort(); });
    }
}

void SingleInstance::Read(QLocalSocket* socket) {
    // After the answer or a drop, later bytes are read and thrown away.
    if (socket->property("done").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const auto drop = [socket]() {
        socket->setProperty("done", true);
        socket->abort();
    };
    // A buffer shorter than the magic passes while it matches so far: "VELD" waits for more, and
    // any differing byte drops the connection at once.
    if (!kMagic.startsWith(buffer.left(kMagic.size()))) return drop();
    if (buffer.size() < kHeader) {
        socket->setProperty("buffer", buffer);
        return;
    }
    qint64 length = -1;
    QDataStream(buffer.mid(kMagic.size(), 8)) >> length;
    // A negative length, or one above kMaxHandover, drops the connection before waiting for any
    // payload.
    if (length < 0 || length > kMaxHandover) return drop();
    if (buffer.size() < kHeader + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // Marked done before decoding, so a bad payload is handled once and later bytes are ignored.
    socket->setProperty("done", true);
    socket->setProperty("buffer", QByteArray());
    Handover h;
    if (!Decode(buffer.mid(kHeader, length), h)) return drop();
    // Without an isBusy callback every handover is taken.
    const bool busy = isBusy && isBusy();
    // The sender gets its answer and is disconnected before received runs, so nothing received
    // does can delay the other start.
    socket->write(busy ? kBusy : kTaken);
    socket->flush();
    socket->disconnectFromServer();
    if (received) received(h, busy);
}
