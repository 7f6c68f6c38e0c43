// Paths handed over from outside the program, and what the single running
// copy needs of the system: the user's runtime folder, the socket there and
// the user at the other end of it; the file manager's script.
#include "platform/PosixCommon.h"
#include "platform/PosixPlatform.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform {

using namespace posix;

HandedPath PosixPlatform::examineHandedPath(const QByteArray& absoluteNative) const {
    HandedPath out;
    if (!absoluteNative.startsWith('/')) {
        out.error = EINVAL;
        return out;
    }
    // Each component is looked at where the one before it left off; ".."
    // only ever undoes a component already found to be a real folder, so
    // it goes where the text says.
    QList<QByteArray> parts;
    // Rebuilds the path from the accepted components; with none it is "/".
    const auto pathOf = [&parts]() {
        QByteArray p;
        for (const QByteArray& c : parts) p += '/' + c;
        return p.isEmpty() ? QByteArray("/") : p;
    };
    const QList<QByteArray> components = absoluteNative.split('/');
    struct stat st {};
    // st starts as the root's stat, so the first component is checked against a folder.
    if (::lstat("/", &st) != 0) {
        out.error = errno;
        out.kind = Kind::Other;
        return out;
    }
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QByteArray& c = components[i];
        if (c.isEmpty() || c == ".") continue;
        if (c == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            // After "..", st is refreshed to the parent now reached, so the next component is
            // checked against it; at the root ".." stays at "/".
            if (::lstat(pathOf().constData(), &st) != 0) {
                out.error = errno;
                out.kind = Kind::Other;
                out.native = pathOf();
                return out;
            }
            continue;
        }
        // st here belongs to the component before c; if that was not a folder, the path cannot go
        // further.
        if (!S_ISDIR(st.st_mode)) {
            // A file with something after it names nothing.
            parts << c;
            out.native = pathOf();
            out.kind = Kind::Missing;
            return out;
        }
        parts << c;
        const QByteArray here = pathOf();
        // On failure native keeps the rest of the text unexamined; ENOENT or ENOTDIR is Missing,
        // any other error, such as EACCES, is Other with the error kept.
        if (::lstat(here.constData(), &st) != 0) {
            out.native = here;
            for (qsizetype j = i + 1; j < components.size(); ++j)
                if (!components[j].isEmpty()) out.native += '/' + components[j];
            if (errno == ENOENT || errno == ENOTDIR) {
                out.kind = Kind::Missing;
            } else {
                out.error = errno;
                out.kind = Kind::Other;
            }
            return out;
        }
        // The link is not followed but returned. E.g. for "/home/u/../v/f" with /home/v a link,
        // ".." takes the walk back to /home, then link is "/home/v" and native "/home/v/f".
        if (S_ISLNK(st.st_mode)) {
            out.link = here;
            out.native = here;
            for (qsizetype j = i + 1; j < components.size(); ++j)
                if (!components[j].isEmpty()) out.native += '/' + components[j];
            out.kind = Kind::Link;
            return out;
        }
    }
    out.native = pathOf();
    out.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
    if (out.kind == Kind::File || out.kind == Kind::Folder) {
        struct statfs sf {};
        // A file's folder is the text up to and including its last slash, e.g. "/tmp/a.txt" gives
        // "/tmp/".
        const QByteArray folder = out.kind == Kind::Folder ? out.native : out.native.left(out.native.lastIndexOf('/') + 1);
        if ((::statfs(folder.isEmpty() ? "/" : folder.constData(), &sf) == 0 && isVirtualMagic(sf.f_type)) ||
            isVirtualDev(st.st_dev))
            out.virtualFs = true;
    }
    return out;
}

QByteArray PosixPlatform::workingFolder() const {
    QByteArray buf(4096, '\0');
    // Buffers of 4096, 8192 and so on up to 131072 bytes are tried; only ERANGE, a buffer too
    // small, leads to the next size, and any other error gives an empty result.
    for (int i = 0; i < 6; ++i) {
        // Built from the C string, so the array ends at getcwd's terminating NUL and not at the
        // buffer's size.
        if (::getcwd(buf.data(), size_t(buf.size()))) return QByteArray(buf.constData());
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return {};
}

QByteArray PosixPlatform::userRuntimeFolder() const {
    QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    // Qt makes a private one where the session names none.
    if (folder.isEmpty()) folder = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    // An unset variable with no fallback, or a relative path, gives an empty result.
    if (!folder.startsWith('/')) return {};
    struct stat st {};
    // Accepted only if lstat shows a real folder, not a link, owned by the effective user and with
    // no group or other permission bits; otherwise empty.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

SocketPlace PosixPlatform::socketPlace(const QByteArray& nativePath) const {
    struct stat st {};
    // Free only when nothing is there (ENOENT); any other lstat error counts as Foreign.
    if (::lstat(nativePath.constData(), &st) != 0) return errno == ENOENT ? SocketPlace::Free : SocketPlace::Foreign;
    // Ours needs a socket owned by the effective user; a socket owned by someone else, or a file
    // or link in its place, is Foreign.
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? SocketPlace::Ours : SocketPlace::Foreign;
}

bool PosixPlatform::peerIsThisUser(qintptr socket) const {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials of the process at the other end; a reply of an unexpected
    // size is refused.
    if (::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

bool PosixPlatform::writeUserScript(const QByteArray& nativePath, const QByteArray& content, int& error) {
    error = 0;
    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray name = slash >= 0 ? nativePath.mid(slash + 1) : QByteArray();
    // Refused with EINVAL: a relative path, a path ending in a slash (empty name), and a final "."
    // or "..".
    if (!nativePath.startsWith('/') || name.isEmpty() || name == "." || name == "..") {
        error = EINVAL;
        return false;
    }
    // The folders, each opened through the one above and never a link.
    int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = errno;
        return false;
    }
    const auto fail = [&](int e) {
        ::close(dir);
        error = e;
        return false;
    };
    // The walk starts at "/" and only goes down, so ".." is refused rather than resolved.
    for (const QByteArray& c : nativePath.left(slash).split('/')) {
        if (c.isEmpty() || c == ".") continue;
        if (c == "..") return fail(EINVAL);
        int next = ::openat(dir, c.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted because the folder may have appeared between the failed open and
            // mkdirat; the open is tried again either way.
            if (::mkdirat(dir, c.constData(), 0755) != 0 && errno != EEXIST) return fail(errno);
            next = ::openat(dir, c.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) return fail(errno);
        ::close(dir);
        dir = next;
    }
    struct stat old {};
    // An existing non-regular entry is not replaced: a folder gives EISDIR, anything else, such as
    // a link or socket, EEXIST.
    if (::fstatat(dir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(old.st_mode))
        return fail(S_ISDIR(old.st_mode) ? EISDIR : EEXIST);
    // One temporary name per process, e.g. ".open.sh.4242.tmp" for "open.sh" in process 4242; one
    // left by an earlier run with the same pid is removed first so O_EXCL can create it.
    const QByteArray temp = "." + name.left(64) + "." + QByteArray::number(::getpid()) + ".tmp";
    ::unlinkat(dir, temp.constData(), 0);
    const int fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return fail(errno);
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += n;
    }
    const int saved = errno;
    // Made executable only after the content is written, then synced before the rename.
    ok = ok && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::renameat(dir, temp.constData(), dir, name.constData()) != 0) {
        // A failed rename reports its own errno; a failed write, mode change, sync or close
        // reports the errno saved after writing, or EIO when that was zero.
        const int e = ok ? errno : (saved ? saved : EIO);
        ::unlinkat(dir, temp.constData(), 0);
        return fail(e);
    }
    ::fsync(dir);
    ::close(dir);
    return true;
}

} // namespace platform
