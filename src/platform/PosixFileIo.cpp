/*
 * Handles file contents for the POSIX platform: plain and atomic text writes, size-capped reads,
 * deletion, and a "held file". A held file is a regular file pinned by an open handle on its
 * folder, its name in that folder, and its device and inode. holdFile resolves the path through
 * locate and passes the folder handle to holdAt, which owns it from then on. Later calls reopen or
 * re-check the name inside that folder and treat a name that no longer leads to the same regular
 * file as stale. releaseFile closes both handles and resets the record; the raw-handle helpers
 * write at offsets, hint writeback and map data extents.
 */
#include "platform/PosixCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

using namespace posix;

namespace {

// True only for a regular file whose device and inode both match the recorded id; a folder or link
// that happens to carry the same numbers does not count.
bool sameInode(const struct stat& st, const FileId& id) {
    return S_ISREG(st.st_mode) && quint64(st.st_dev) == id.dev && quint64(st.st_ino) == id.ino;
}

// Opens the held file again by its name in the held folder; what opens
// must be the held file itself. -errno on failure.
int reopen(const HeldFile& file, int flags) {
    if (!file.held()) return -EBADF;
    // Opening relative to the held folder handle means a rename of some folder higher up the path
    // does not change what is reached, and O_NOFOLLOW makes a link put in the file's place fail
    // rather than be followed.
    const int fd = ::openat(file.folder, file.name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -errno;
    struct stat st {};
    // A different file put under the same name since the hold is caught here by its inode, so
    // callers get -ESTALE and never a handle to some other file.
    if (::fstat(fd, &st) != 0 || !sameInode(st, file.id)) {
        ::close(fd);
        return -ESTALE;
    }
    return fd;
}

// Declared ahead so dataExtents can call it; its body follows further down in a second anonymous
// namespace.
bool extentsOf(int handle, qint64 length, QList<QPair<qint64, qint64>>& extents);

// The mount a handle lies on; 0 where the kernel does not tell. The id
// follows stx_dev_minor (kernel 5.8 on), whichever header names the field.
quint64 mountId(int fd) {
    struct statx sx {};
    // Zero when statx fails or the kernel did not fill in the mount id, so callers must read 0 as
    // unknown and skip any comparison.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return 0;
    quint64 id = 0;
    std::memcpy(&id, reinterpret_cast<const char*>(&sx.stx_dev_minor) + sizeof sx.stx_dev_minor, sizeof id);
    return id;
}

} // namespace

qint64 PosixPlatform::fileLength(const QString& path) const {
    struct stat st {};
    if (!statPath(path, st)) return -errno;
    // A folder, device or link gets -EINVAL rather than its st_size; a failed stat gives the
    // negative errno.
    if (!S_ISREG(st.st_mode)) return -EINVAL;
    return qint64(st.st_size);
}

bool PosixPlatform::deleteFile(const QString& path, int& error) {
    error = 0;
    Located at;
    if (!locate(path, at)) {
        error = errno;
        return false;
    }
    struct stat st {};
    // An empty name means the path named a root that has no entry in a parent, reported as EISDIR;
    // the fstatat does not follow a final link, so a link is itself unlinked, never its target.
    if (at.name.isEmpty() || ::fstatat(at.dir, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = at.name.isEmpty() ? EISDIR : errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (::unlinkat(at.dir, at.name.constData(), 0) != 0) {
        error = errno;
    }
    ::close(at.dir);
    // The folder handle from locate is closed on every route past a successful locate.
    return error == 0;
}

// Shared first step of both writers: at.dir stays open only on success, and existing stays zeroed
// when the name is not there yet, so st_mode == 0 means a new file.
bool PosixPlatform::locateForWriting(const QString& path, Located& at, struct stat& existing, int& error) const {
    error = 0;
    existing = {};
    if (!locate(path, at) || at.name.isEmpty()) {
        // With a folder handle in hand the only failure is an empty name, reported as EISDIR;
        // without one, locate's errno stands.
        error = at.dir >= 0 ? EISDIR : errno;
    } else if (::fstatat(at.dir, at.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        // Every fstatat failure, not only ENOENT, is taken as absence; the open or rename that
        // follows then reports any real error.
        existing = {}; // not there yet
    } else if (!S_ISREG(existing.st_mode)) {
        // Folder gives EISDIR, symlink ELOOP, and any device, FIFO or socket EINVAL.
        error = S_ISDIR(existing.st_mode) ? EISDIR : S_ISLNK(existing.st_mode) ? ELOOP : EINVAL;
    }
    if (error != 0 && at.dir >= 0) {
        ::close(at.dir);
        at.dir = -1;
    }
    return error == 0;
}

bool PosixPlatform::writeTextFile(const QString& path, const QByteArray& content, int& error) {
    Located at;
    struct stat st {};
    if (!locateForWriting(path, at, st, error)) return false;
    // No O_TRUNC before the kind is known: only a regular file is cut.
    const int fd = ::openat(at.dir, at.name.constData(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    // Saved at once, because closing the folder handle on the next line may overwrite errno.
    const int openError = errno;
    ::close(at.dir);
    if (fd < 0) {
        error = openError;
        return false;
    }
    const auto fail = [&](int e) {
        ::close(fd);
        error = e;
        return false;
    };
    // The handle is checked again, since the name may have changed kind between locateForWriting
    // and openat; O_NONBLOCK keeps a FIFO put there from blocking the open.
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(EINVAL);
    // Truncation happens only now, after the opened handle is known to be a regular file.
    if (::ftruncate(fd, 0) != 0) return fail(errno);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        // A write that accepts zero bytes would loop forever, so it becomes EIO; EINTR is retried
        // and a short write continues from done.
        if (n == 0) return fail(EIO);
        done += n;
    }
    // A close error is still a failure, since a write error held back by the file system can
    // surface here.
    if (::close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool PosixPlatform::writeTextFileAtomic(const QString& path, const QByteArray& content, int& error) {
    Located at;
    // Only a regular file is replaced; a link in its place is not followed
    // and not replaced either.
    struct stat old {};
    if (!locateForWriting(path, at, old, error)) return false;
    // A zero mode is locateForWriting's mark for a name that does not exist yet.
    const bool exists = old.st_mode != 0;
    // Closes the temporary handle when one is passed, removes the temporary name when one is
    // passed, and always closes the folder handle.
    const auto fail = [&](int e, int fd, const QByteArray& temp) {
        if (fd >= 0) ::close(fd);
        if (!temp.isEmpty()) ::unlinkat(at.dir, temp.constData(), 0);
        ::close(at.dir);
        error = e;
        return false;
    };
    int fd = -1;
    QByteArray temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // A hidden name built from at most 64 bytes of the target, the pid and the attempt; e.g.
        // "notes.txt" in process 4242 first tries ".notes.txt.4242.0.tmp". O_EXCL never reuses an
        // existing name, and after 100 taken names the write fails with EEXIST.
        temp = "." + at.name.left(64) + "." + QByteArray::number(::getpid()) + "." + QByteArray::number(attempt) + ".tmp";
        fd = ::openat(at.dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno, -1, {});
    }
    if (fd < 0) return fail(EEXIST, -1, {});
    // The new file keeps the old one's permissions.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno, fd, temp);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno, fd, temp);
        }
        if (n == 0) return fail(EIO, fd, temp);
        done += n;
    }
    // The data reaches the disk before the rename, so after a crash the name never points at an
    // empty or partial new file.
    if (::fsync(fd) != 0) return fail(errno, fd, temp);
    const int closed = ::close(fd);
    // Close has already released the handle even when it fails, so -1 keeps fail from closing it a
    // second time.
    if (closed != 0) return fail(errno, -1, temp);
    // renameat swaps the name over in one step: a reader opening it sees either the whole old
    // content or the whole new content.
    if (::renameat(at.dir, temp.constData(), at.dir, at.name.constData()) != 0) return fail(errno, -1, temp);
    // The rename itself reaches the disk with the folder.
    const int folder = ::openat(at.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is passed over; the rename has already happened, so
    // success is returned.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    ::close(at.dir);
    return true;
}

bool PosixPlatform::readTextFile(const QString& path, QByteArray& content, int& error) const {
    content.clear();
    error = 0;
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; anything but a regular file is
    // refused right after.
    const int fd = openPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (st.st_size > kMaxTextFile) {
        error = EFBIG;
    } else if (!readAllFd(fd, content, kMaxTextFile)) {
        error = errno;
        // Cleared so that a failed read never hands back part of the file.
        content.clear();
    } else {
        ok = true;
    }
    ::close(fd);
    return ok;
}

// ---- The held file ------------------------------------------------------------------

bool PosixPlatform::holdFile(const QString& path, HeldFile& file, int& error) {
    // Any earlier hold in the same record is released first, so reusing one HeldFile never leaves
    // handles open.
    releaseFile(file);
    error = 0;
    Located at;
    if (!locate(path, at)) {
        error = errno;
        return false;
    }
    if (at.name.isEmpty()) {
        ::close(at.dir);
        error = EISDIR;
        return false;
    }
    // holdAt takes over at.dir: it closes it on failure and keeps it as file.folder on success.
    return holdAt(at.dir, at.name, path, nullptr, file, error);
}

// A non-null expected means taking back a known file: vanishing, a link in its place, another kind
// or another inode all become ESTALE instead of the specific error.
bool PosixPlatform::holdAt(int dir, const QByteArray& name, const QString& path, const FileId* expected,
                           HeldFile& file, int& error) {
    const auto fail = [&](int e) {
        ::close(dir);
        error = e;
        return false;
    };
    // An O_PATH handle reads nothing and opens no device, so even a file without read permission
    // can be examined and held.
    int fd = ::openat(dir, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(expected && (errno == ENOENT || errno == ELOOP) ? ESTALE : errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // With O_PATH and O_NOFOLLOW a final symlink opens as the link itself, so fstat shows
        // S_IFLNK and it becomes ELOOP; if fstat failed the zeroed mode gives EINVAL.
        const int e = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
        ::close(fd);
        return fail(expected ? ESTALE : e);
    }
    if (expected && (quint64(st.st_dev) != expected->dev || quint64(st.st_ino) != expected->ino)) {
        ::close(fd);
        return fail(ESTALE);
    }
    // A file bound onto another (a bind mount) belongs to another mount.
    const quint64 fileMount = mountId(fd), folderMount = mountId(dir);
    // Compared only when both ids are known; a 0 from mountId skips the check.
    if (fileMount != 0 && folderMount != 0 && fileMount != folderMount) {
        ::close(fd);
        return fail(EXDEV);
    }
    // Known to be a regular file now, it is opened for reading (never a
    // device or FIFO), so that its attributes, times and locks are had
    // from the handle itself. A file that cannot be read keeps the path
    // handle; it counts as in use.
    bool readable = false;
    const int rd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (rd >= 0) {
        struct stat rst {};
        // The second open goes by name again, so the inode is compared to be sure the readable
        // handle is the same file found above; otherwise the O_PATH handle is kept.
        if (::fstat(rd, &rst) == 0 && rst.st_dev == st.st_dev && rst.st_ino == st.st_ino) {
            ::close(fd);
            fd = rd;
            readable = true;
        } else {
            ::close(rd);
        }
    }
    file.readable = readable;
    file.path = path;
    file.folder = dir;
    file.file = fd;
    file.name = name;
    // The third field marks the id as valid, as fileId does for a successful stat.
    file.id = {quint64(st.st_dev), quint64(st.st_ino), true};
    file.length = qint64(st.st_size);
    file.ioBlock = qint64(st.st_blksize);
    file.links = qint64(st.st_nlink);
    return true;
}

void PosixPlatform::releaseFile(HeldFile& file) {
    if (file.file >= 0) ::close(file.file);
    if (file.folder >= 0) ::close(file.folder);
    file = HeldFile();
}

// Checks the name rather than the handle: false once the name is removed, renamed away or leads to
// another inode, even though the held handle still refers to the original file.
bool PosixPlatform::stillHeld(const HeldFile& file) const {
    struct stat st {};
    return file.held() && ::fstatat(file.folder, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameInode(st, file.id);
}

// O_NONBLOCK stays: writes to a regular file do not heed it.
int PosixPlatform::openHeld(const HeldFile& file) { return reopen(file, O_WRONLY); }

bool PosixPlatform::dataExtents(const HeldFile& file, qint64 length, QList<QPair<qint64, qint64>>& extents) const {
    extents.clear();
    if (length <= 0) return false;
    // Only the readable handle is used for seeking; a hold that kept just its O_PATH handle
    // reports no extents.
    if (!file.readable) return false;
    return extentsOf(file.file, length, extents);
}

namespace {

// Alternates SEEK_DATA and SEEK_HOLE and clips to length. E.g. data at 0–1 MiB and 4–5 MiB with
// length 10 MiB gives (0, 1 MiB) and (4 MiB, 1 MiB). The seeks move the file position of the
// handle itself.
bool extentsOf(int handle, qint64 length, QList<QPair<qint64, qint64>>& extents) {
    for (qint64 at = 0; at < length;) {
        const off_t data = ::lseek(handle, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // nothing but a hole from here
            extents.clear();
            return false;            // no hole reporting here
        }
        // A data run starting at or past length ends the walk.
        if (qint64(data) >= length) break;
        off_t hole = ::lseek(handle, data, SEEK_HOLE);
        if (hole < 0) {
            extents.clear();
            return false;
        }
        // A run reaching past length is cut there, so extents never exceed the length asked for.
        const qint64 end = std::min<qint64>(hole, length);
        extents.append({qint64(data), end - qint64(data)});
        at = end;
    }
    return true;
}

} // namespace

qint64 PosixPlatform::writeAt(int handle, qint64 offset, const char* data, qint64 len) {
    if (handle < 0 || offset < 0 || len < 0) return -EINVAL;
    // A zero length returns 0 without a system call; otherwise the buffer is written as one block
    // repeated once, since blockLen equals len.
    return len == 0 ? 0 : PosixPlatform::writeRepeated(handle, offset, data, len, len);
}

// Writes len bytes at offset made of block repeated end to end; e.g. block "ab" with len 5 writes
// "ababa". After a short write of 3 bytes, within = 3 % 2 = 1, so the next vector starts at "b"
// and the pattern stays in phase.
qint64 PosixPlatform::writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len) {
    if (handle < 0 || offset < 0 || len < 0 || !block || blockLen <= 0) return -EINVAL;
    constexpr int kMaxVectors = 1024; // IOV_MAX on Linux
    iovec vectors[kMaxVectors];
    qint64 done = 0;
    while (done < len) {
        int count = 0;
        // Each vector covers at most the rest of one block, and at most 1024 are sent per call, so
        // a long run takes several pwritev calls.
        for (qint64 at = done; count < kMaxVectors && at < len;) {
            const qint64 within = at % blockLen;
            const qint64 n = std::min(blockLen - within, len - at);
            vectors[count].iov_base = const_cast<char*>(block + within);
            vectors[count].iov_len = size_t(n);
            ++count;
            at += n;
        }
        // pwritev writes at an explicit offset and leaves the handle's file position unchanged.
        const ssize_t n = ::pwritev(handle, vectors, count, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        // Zero bytes written would loop forever, so it becomes -EIO.
        if (n == 0) return -EIO;
        done += n;
    }
    return done;
}

void PosixPlatform::writeback(int handle, qint64 offset, qint64 len, bool wait) {
    if (handle < 0 || offset < 0 || len < 0) return;
    // With wait, earlier writeback of the range is waited for, this range is written and then
    // waited for; without it writing is only started. A len of 0 reaches to the end of the file,
    // as sync_file_range defines it.
    const unsigned flags = wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER
                                : SYNC_FILE_RANGE_WRITE;
    // Only a hint: file systems without it (tmpfs and others) just refuse.
    (void)::sync_file_range(handle, off_t(offset), off_t(len), flags);
}

// A negative handle gives false without any system call.
bool PosixPlatform::closeFile(int handle) { return handle >= 0 && ::close(handle) == 0; }

bool PosixPlatform::flushHeld(const HeldFile& file) {
    // The held handle is the file itself, whatever its name names by now.
    if (file.readable) return file.held() && ::fsync(file.file) == 0;
    // A hold with only a path handle reopens by name, so a name that has moved to another inode
    // fails as stale instead of syncing some other file.
    const int fd = reopen(file, O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool PosixPlatform::setHeldLength(const HeldFile& file, qint64 length) {
    if (length < 0) return false;
    // Opened for writing only for the truncation; reopen makes sure the handle is the held inode.
    const int fd = reopen(file, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, off_t(length)) == 0;
    ::close(fd);
    return ok;
}

// Unlinks the held name only while it still leads to the held inode; the held handles stay open,
// so the record still needs releaseFile.
bool PosixPlatform::deleteHeld(const HeldFile& file, int& error) {
    error = 0;
    struct stat st {};
    if (!file.held()) error = EBADF;
    else if (::fstatat(file.folder, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
    else if (!sameInode(st, file.id)) error = ESTALE;
    else if (::unlinkat(file.folder, file.name.constData(), 0) != 0) error = errno;
    return error == 0;
}

} // namespace platform
