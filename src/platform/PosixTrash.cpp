#include "platform/PosixCommon.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace posix;

namespace {

// The shared ".Trash" at a volume's top counts only as the freedesktop rules
// allow: a real, sticky folder.
bool stickyShared(const QByteArray& mountPoint) {
    struct stat st {};
    const QByteArray shared = joinPath(mountPoint, ".Trash");
    return ::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

} // namespace


// ---- Recycle Bin -------------------------------------------------------------

QByteArray PosixPlatform::homeTrash() const {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
        }
        if (!home.startsWith('/')) return {};
        data = home + "/.local/share";
    }
    return cleanNative(data + "/Trash");
}

// A trash folder counts for a drive only where the drive can reach it: the
// bin of a drive never reaches outside the drive's own folder.
bool PosixPlatform::trashWithinDrive(const Drive& d, const QByteArray& trash, QString& out) const {
    const QByteArray root = realPath(d.root);
    const QByteArray t = realPath(trash);
    if (!isWithin(t, root)) return false;
    const QByteArray rel = root == "/" ? t.mid(1) : t.mid(root.size() + 1);
    QString s = QString(d.info.letter) + QStringLiteral(":\\") + decodeName(rel);
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!s.endsWith(QLatin1Char('\\'))) s += QLatin1Char('\\');
    out = s;
    return true;
}

QString PosixPlatform::recycleBinFolder(QChar letter) const {
    const Drive* d = drive(letter);
    if (!d) return {};
    const QString bin = QStringLiteral("$RECYCLE.BIN");
    QList<QByteArray> names;
    if (sortedNames(d->root, names)) {
        QByteArray found;
        for (const QByteArray& n : names) {
            struct stat st {};
            if (!sameNameNoCase(decodeName(n), bin)) continue;
            if (::lstat(joinPath(d->root, n).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            if (n == "$RECYCLE.BIN") {
                found = n;
                break;
            }
            if (found.isEmpty()) found = n;
        }
        if (!found.isEmpty()) return QString(d->info.letter) + QStringLiteral(":\\") + decodeName(found) + '\\';
    }
    struct stat rs {};
    if (::stat(d->root.constData(), &rs) != 0) return {};
    QString out;
    struct stat st {};
    const QByteArray home = homeTrash();
    if (!home.isEmpty() && ::lstat(home.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == rs.st_dev &&
        trashWithinDrive(*d, home, out))
        return out;
    const Mount* m = mountOf(d->root);
    if (!m) return {};
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray own = joinPath(m->mountPoint, ".Trash-" + uid);
    if (::lstat(own.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == rs.st_dev &&
        trashWithinDrive(*d, own, out))
        return out;
    if (stickyShared(m->mountPoint)) {
        const QByteArray mine = joinPath(joinPath(m->mountPoint, ".Trash"), uid);
        if (::lstat(mine.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == rs.st_dev &&
            trashWithinDrive(*d, mine, out))
            return out;
    }
    return {};
}

RecycleBins PosixPlatform::recycleBins(QChar letter) const {
    RecycleBins out;
    const Drive* d = drive(letter);
    if (!d) return out;
    const auto idOf = [](const QByteArray& native, FileId& id) {
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        id = {quint64(st.st_dev), quint64(st.st_ino), true};
        return true;
    };
    // The real ones at the drive's root, under any spelling.
    QList<QByteArray> names;
    if (sortedNames(d->root, names)) {
        for (const QByteArray& n : names) {
            const QString shown = decodeName(n);
            for (const char* bin : {"$RECYCLE.BIN", "RECYCLER", "RECYCLED"}) {
                FileId id;
                if (sameNameNoCase(shown, QLatin1String(bin)) && idOf(joinPath(d->root, n), id)) {
                    out.bins << id;
                    out.kept << id;
                }
            }
        }
    }
    // This user's trash folders that the drive reaches, with the two
    // folders the desktop keeps in each.
    const Mount* m = mountOf(d->root);
    const QByteArray uid = QByteArray::number(::getuid());
    QList<QByteArray> trashes{homeTrash()};
    if (m) trashes << joinPath(m->mountPoint, ".Trash-" + uid);
    if (m && stickyShared(m->mountPoint)) trashes << joinPath(joinPath(m->mountPoint, ".Trash"), uid);
    for (const QByteArray& trash : trashes) {
        FileId id;
        QString within;
        if (trash.isEmpty() || !trashWithinDrive(*d, trash, within) || !idOf(trash, id)) continue;
        out.bins << id;
        out.kept << id;
        for (const char* part : {"files", "info"})
            if (idOf(joinPath(trash, part), id)) out.kept << id;
    }
    return out;
}

bool PosixPlatform::isInRecycleBin(const QString& drivePath) const {
    // A Recycle Bin is a folder of that whole name at the drive's root.
    if (drivePath.size() >= 3 && drivePath.at(1) == QLatin1Char(':')) {
        QString first = drivePath.mid(3);
        first.replace(QLatin1Char('/'), QLatin1Char('\\'));
        first = first.section(QLatin1Char('\\'), 0, 0);
        for (const char* bin : {"$RECYCLE.BIN", "RECYCLER", "RECYCLED"})
            if (first.compare(QLatin1String(bin), Qt::CaseInsensitive) == 0) return true;
    }
    const QByteArray native = toNative(drivePath);
    if (native.isEmpty()) return false;
    const QByteArray path = realPath(native);
    const QByteArray home = homeTrash();
    if (!home.isEmpty() && isWithin(path, realPath(home))) return true;
    const QByteArray uid = QByteArray::number(::getuid());
    for (const Mount& m : mounts()) {
        if (!isWithin(path, m.mountPoint)) continue;
        if (isWithin(path, joinPath(m.mountPoint, ".Trash-" + uid)) ||
            (isWithin(path, joinPath(m.mountPoint, ".Trash/" + uid)) && stickyShared(m.mountPoint)))
            return true;
    }
    return false;
}

bool PosixPlatform::isTrashFolder(const QString& drivePath) const {
    const QByteArray native = toNative(drivePath);
    if (native.isEmpty()) return false;
    const QByteArray path = realPath(native);
    const QByteArray home = homeTrash();
    if (!home.isEmpty() && path == realPath(home)) return true;
    const Mount* m = mountOf(path);
    if (!m) return false;
    const QByteArray uid = QByteArray::number(::getuid());
    return path == joinPath(m->mountPoint, ".Trash-" + uid) ||
           (path == joinPath(m->mountPoint, ".Trash/" + uid) && stickyShared(m->mountPoint));
}

// The host's own folders are named from the root of the file system, whatever
// letter the drive map gives it: a folder purge there wrecks the system.
HostFolder PosixPlatform::hostFolder(const QString& drivePath) const {
    const QByteArray native = toNative(drivePath);
    if (native.isEmpty()) return HostFolder::None;
    const QByteArray path = realPath(native);
    if (path == "/") return HostFolder::System;
    static const char* const kSystem[] = {"bin", "boot", "dev", "etc", "lib", "lib32", "lib64", "libx32", "opt",
                                          "proc", "root", "run", "sbin", "srv", "sys", "usr", "var"};
    for (const char* name : kSystem)
        if (isWithin(path, QByteArray("/") + name)) return HostFolder::System;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    if (home.startsWith('/') && home != "/" && path == realPath(cleanNative(home))) return HostFolder::Home;
    return HostFolder::None;
}

bool PosixPlatform::isHostRoot(const HeldFolder& folder) const {
    struct stat root {}, held {};
    return folder.held() && ::stat("/", &root) == 0 && ::fstat(folder.fd, &held) == 0 && root.st_dev == held.st_dev &&
           root.st_ino == held.st_ino;
}

} // namespace platform
