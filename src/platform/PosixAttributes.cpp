/*
 * Reads and changes file attributes, timestamps and a busy check, both for entries named by a
 * drive path and for files and folders already held open. Path-based methods resolve the entry
 * with openEntry into an O_PATH descriptor and run a lambda on it through withEntry. Held-file
 * methods use their stored descriptor directly. Both routes meet in the same helpers, which take a
 * Handle saying which kind of descriptor they got. Attributes merge the extended attribute named
 * kDosAttrib with the owner write bit, a leading dot in the name and the entry type.
 */
#include "platform/PosixCommon.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

using namespace posix;

namespace {

// The calls below reach the file through its path handle (/proc/self/fd),
// so they change exactly the file that was found, whatever its name names
// by now.
// A handle open for reading is asked directly; a path handle only through
// /proc, which costs a lookup.
struct Handle {
    int fd;
    // True only for a descriptor really opened for I/O; false for an O_PATH handle, which the
    // f-calls are not given, so the helpers build a /proc path with fdPath instead.
    bool open;
};

// Returns the byte count or -1 with errno, as the xattr calls do.
ssize_t getAttr(Handle h, char* buf, size_t size) {
    return h.open ? ::fgetxattr(h.fd, kDosAttrib, buf, size) : ::getxattr(fdPath(h.fd).constData(), kDosAttrib, buf, size);
}
int setAttr(Handle h, const QByteArray& text) {
    return h.open ? ::fsetxattr(h.fd, kDosAttrib, text.constData(), size_t(text.size()), 0)
                  : ::setxattr(fdPath(h.fd).constData(), kDosAttrib, text.constData(), size_t(text.size()), 0);
}
int removeAttr(Handle h) {
    return h.open ? ::fremovexattr(h.fd, kDosAttrib) : ::removexattr(fdPath(h.fd).constData(), kDosAttrib);
}
int changeMode(Handle h, mode_t mode) {
    return h.open ? ::fchmod(h.fd, mode) : ::chmod(fdPath(h.fd).constData(), mode);
}

int readDosAttrib(Handle h) {
    char buf[64];
    // A failed read passes -1, which parseDosAttrib turns into 0, so a file without the attribute
    // simply has no stored bits.
    return parseDosAttrib(buf, getAttr(h, buf, sizeof buf - 1));
}

// Only regular files and directories have attributes; symlinks, devices and sockets give -1. Of
// the stored value only kXattrBits survive, since read-only, hidden and directory are always
// derived. Example: a regular file ".x" with mode 0444 and no attribute gives
// AttrReadOnly|AttrHidden.
int attributesOf(Handle h, const struct stat& st, const QByteArray& name) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return -1;
    int attr = readDosAttrib(h) & kXattrBits;
    if (!(st.st_mode & S_IWUSR)) attr |= AttrReadOnly;
    if (name.startsWith('.')) attr |= AttrHidden;
    if (S_ISDIR(st.st_mode)) attr |= AttrDirectory;
    else if (attr == 0) attr = AttrNormal;
    return attr;
}

bool setAttributesOf(Handle h, const struct stat& st, int attributes) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    const bool readOnly = attributes & AttrReadOnly;
    // Read-only clears all three write bits, but clearing it adds back only the owner's: 0664
    // becomes 0444, and 0444 becomes 0644.
    mode_t mode = st.st_mode & 07777;
    if (readOnly) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    const bool modeChanges = mode != (st.st_mode & 07777);

    bool hadXattr = false;
    int old = 0;
    {
        char buf[64];
        // The old value is read so that bits outside kXattrBits are kept when the attribute is
        // rewritten.
        const ssize_t n = getAttr(h, buf, sizeof buf - 1);
        if (n > 0) {
            hadXattr = true;
            old = parseDosAttrib(buf, n);
        }
    }
    // The owner's write bit carries read-only; the bit is not kept twice.
    const int wanted = (old & ~(kXattrBits | AttrReadOnly | AttrDirectory)) | (attributes & kXattrBits);
    // With no attribute present, one is created only for a nonzero value, so a file never gets an
    // attribute holding 0.
    const bool xattrChanges = hadXattr ? wanted != old : wanted != 0;

    const auto doMode = [&] { return !modeChanges || changeMode(h, mode) == 0; };
    const auto doXattr = [&] {
        if (!xattrChanges) return true;
        // A zero value removes the attribute instead; ENODATA means it was already gone and counts
        // as success.
        if (wanted == 0) return removeAttr(h) == 0 || errno == ENODATA;
        // Written as "0x" and lowercase hex, the form parseDosAttrib reads back: wanted 34 gives
        // "0x22".
        return setAttr(h, "0x" + QByteArray::number(wanted, 16)) == 0;
    };
    // A file without write permission takes no user attribute from its
    // owner: make it writable first, or make it read-only last. One that is
    // read-only and stays so is made writable for the change only.
    if (!readOnly) return doMode() && doXattr();
    // The owner write bit is added for the xattr write, then the final mode is always applied. If
    // that restore succeeds, errno from the earlier failure is put back; if it fails, the result
    // is false with the restore's errno.
    if (xattrChanges && !(st.st_mode & S_IWUSR)) {
        bool ok = changeMode(h, (st.st_mode & 07777) | S_IWUSR) == 0 && doXattr();
        const int failure = errno;
        if (changeMode(h, mode) != 0) ok = false;
        else if (!ok) errno = failure;
        return ok;
    }
    // Here the file is already writable, or the attribute does not change: the attribute goes
    // first, then the write bits are dropped.
    return doXattr() && doMode();
}

// statx with an empty path and AT_EMPTY_PATH reads the descriptor itself. Creation time is set
// only when the kernel reports it in stx_mask. Only ENOSYS leads to the fstat fallback, which has
// no creation time. Any other failure leaves times all invalid.
bool timesOf(int pathFd, FileTimes& times) {
    times = FileTimes();
    struct statx sx {};
    if (::statx(pathFd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) ==
        0) {
        if (sx.stx_mask & STATX_BTIME) times.creation = {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec, true};
        times.lastAccess = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec, true};
        times.lastWrite = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, true};
        return true;
    }
    if (errno != ENOSYS) return false;
    struct stat st {};
    if (::fstat(pathFd, &st) != 0) return false;
    times.lastAccess = {st.st_atim.tv_sec, st.st_atim.tv_nsec, true};
    times.lastWrite = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
    return true;
}

// A FileTime that is not valid becomes UTIME_OMIT, so that timestamp stays as it is. Creation time
// is never written.
bool setTimesOf(Handle h, const FileTimes& times) {
    timespec ts[2];
    const auto set = [](timespec& t, const FileTime& f) {
        if (f.valid) {
            t.tv_sec = time_t(f.sec);
            t.tv_nsec = long(f.nsec);
        } else {
            t.tv_sec = 0;
            t.tv_nsec = UTIME_OMIT;
        }
    };
    set(ts[0], times.lastAccess);
    set(ts[1], times.lastWrite);
    // Flag 0 lets utimensat follow the /proc link to the entry the handle names.
    return h.open ? ::futimens(h.fd, ts) == 0 : ::utimensat(AT_FDCWD, fdPath(h.fd).constData(), ts, 0) == 0;
}

bool inUse(Handle h) {
    // A path handle is reopened read-only and non-blocking to test locks. A failed open counts as
    // busy.
    const int fd = h.open ? h.fd : ::open(fdPath(h.fd).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    bool busy = false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        busy = true;
    } else {
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        // Open-file-description locks also see a lock this process holds
        // through another descriptor.
        int rc = ::fcntl(fd, F_OFD_GETLK, &lk);
        // EINVAL is taken to mean OFD locks are unsupported, so the plain record-lock query is
        // retried with a fresh request.
        if (rc != 0 && errno == EINVAL) {
            lk = {};
            lk.l_type = F_WRLCK;
            lk.l_whence = SEEK_SET;
            rc = ::fcntl(fd, F_GETLK, &lk);
        }
        if (rc == 0 && lk.l_type != F_UNLCK) busy = true;
        if (!busy) {
            // A successful exclusive flock is released at once. Only EWOULDBLOCK means busy; other
            // flock errors leave the file free.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK) busy = true;
            } else {
                ::flock(fd, LOCK_UN);
            }
        }
    }
    // Only a descriptor opened here is closed; a held one stays with its owner.
    if (!h.open) ::close(fd);
    return busy;
}

// Runs op on the path handle of what the drive path names.
template <typename Op>
auto withEntry(const PosixPlatform& p, const QString& path, Op op, decltype(op(0, std::declval<struct stat&>(),
                                                                                 std::declval<QByteArray&>())) failed) {
    struct stat st {};
    QByteArray name;
    const int fd = p.openEntry(path, st, name);
    // When the entry cannot be located or opened, the caller's failure value is returned and errno
    // comes from openEntry.
    if (fd < 0) return failed;
    const auto result = op(fd, st, name);
    // close may change errno, so the value left by op is put back for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

} // namespace

// locate yields a directory descriptor and the final name. An empty name means the folder itself,
// opened as ".". O_NOFOLLOW with O_PATH gives a handle to a symlink itself, not its target. The
// directory descriptor is closed on every path, and the returned descriptor belongs to the caller.
int PosixPlatform::openEntry(const QString& drivePath, struct stat& st, QByteArray& name) const {
    Located at;
    if (!locate(drivePath, at)) return -1;
    name = at.name;
    const int fd = ::openat(at.dir, at.name.isEmpty() ? "." : at.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(at.dir);
    if (fd < 0) {
        errno = saved;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int PosixPlatform::attributes(const QString& path) const {
    // {fd, false} because openEntry's descriptor is an O_PATH handle.
    return withEntry(*this, path, [](int fd, struct stat& st, QByteArray& name) { return attributesOf({fd, false}, st, name); },
                     -1);
}

bool PosixPlatform::setAttributes(const QString& path, int attributes) {
    return withEntry(
        *this, path, [attributes](int fd, struct stat& st, QByteArray&) { return setAttributesOf({fd, false}, st, attributes); },
        false);
}

bool PosixPlatform::fileTimes(const QString& path, FileTimes& times) const {
    times = FileTimes();
    // A symlink reports no times, and times stays cleared.
    return withEntry(
        *this, path,
        [&times](int fd, struct stat& st, QByteArray&) { return !S_ISLNK(st.st_mode) && timesOf(fd, times); }, false);
}

bool PosixPlatform::setFileTimes(const QString& path, const FileTimes& times) {
    return withEntry(
        *this, path,
        [&times](int fd, struct stat& st, QByteArray&) {
            return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && setTimesOf({fd, false}, times);
        },
        false);
}

QDateTime PosixPlatform::lastWriteTime(const QString& path) const {
    struct stat st {};
    if (!statPath(path, st)) return {};
    return localTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool PosixPlatform::fileInUse(const QString& path) const {
    // An entry that cannot be opened, or is not a regular file, counts as in use.
    return withEntry(
        *this, path, [](int fd, struct stat& st, QByteArray&) { return !S_ISREG(st.st_mode) || inUse({fd, false}); }, true);
}

// ---- The held file: its own inode, whatever its name names by now -------------

qint64 PosixPlatform::heldLength(const HeldFile& file) const {
    struct stat st {};
    // -1 when nothing is held or fstat fails.
    if (!file.held() || ::fstat(file.file, &st) != 0) return -1;
    return qint64(st.st_size);
}

int PosixPlatform::heldAttributes(const HeldFile& file) const {
    struct stat st {};
    if (!file.held() || ::fstat(file.file, &st) != 0) return -1;
    // file.readable chooses between the direct f-calls and the /proc path.
    return attributesOf({file.file, file.readable}, st, file.name);
}

bool PosixPlatform::setHeldAttributes(const HeldFile& file, int attributes) {
    struct stat st {};
    if (!file.held() || ::fstat(file.file, &st) != 0) return false;
    return setAttributesOf({file.file, file.readable}, st, attributes);
}

bool PosixPlatform::heldTimes(const HeldFile& file, FileTimes& times) const {
    times = FileTimes();
    // statx with AT_EMPTY_PATH works on the held descriptor whether or not it is readable.
    return file.held() && timesOf(file.file, times);
}

bool PosixPlatform::setHeldTimes(const HeldFile& file, const FileTimes& times) {
    return file.held() && setTimesOf({file.file, file.readable}, times);
}

bool PosixPlatform::folderTimes(const HeldFolder& folder, FileTimes& times) const {
    times = FileTimes();
    return folder.held() && timesOf(folder.fd, times);
}

bool PosixPlatform::setFolderTimes(const HeldFolder& folder, const FileTimes& times) {
    return folder.held() && setTimesOf({folder.fd, true}, times);
}

bool PosixPlatform::heldInUse(const HeldFile& file) const {
    // A file not held, or held without read access, is reported busy without any lock test.
    return !file.held() || !file.readable || inUse({file.file, true});
}

} // namespace platform
