// Folders held open for the walks, the way rm -r descends: a walk opens its
// top folder once, and from then on reaches each subfolder and file through
// the handle of the folder that listed it, by the exact name listed, never
// through a link, checked against the listing (device and inode) and never
// across into another mount.
#include "platform/PosixCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {

using namespace posix;

namespace {

// Entries between two calls of a listing's progress.
constexpr int kProgressEvery = 256;

// statx of a name in a folder, or of the folder itself for "", never
// following a link and never setting off an automount.
bool statEntry(int dir, const char* name, struct statx& sx) {
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    return ::statx(dir, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0;
}

// Makes an empty file of that name in the held folder and tells what it
// is. O_EXCL: an existing name, a link above all, is never opened.
bool createNew(int dir, const QByteArray& name, struct statx& sx, int& error) {
    error = 0;
    if (dir < 0 || name.isEmpty() || name.contains('/')) {
        error = EINVAL;
        return false;
    }
    const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool examined = statEntry(fd, "", sx);
    if (!examined) error = errno;
    ::close(fd);
    return examined;
}

// The mount id follows stx_dev_minor (kernel 5.8 on), whichever header
// names the field. 0 where the kernel does not tell.
quint64 mountOf(const struct statx& sx) {
    if (!(sx.stx_mask & STATX_MNT_ID)) return 0;
    quint64 id = 0;
    std::memcpy(&id, reinterpret_cast<const char*>(&sx.stx_dev_minor) + sizeof sx.stx_dev_minor, sizeof id);
    return id;
}

FileId idOf(const struct statx& sx) {
    return {quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino), true};
}

bool sameId(const FileId& a, const FileId& b) { return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino; }

// Another mount than the folder's: another device, or the same device
// bound a second time (a bind mount has a mount id of its own).
bool otherMount(const struct statx& sx, const HeldFolder& folder) {
    if (quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)) != folder.id.dev) return true;
    const quint64 m = mountOf(sx);
    return m != 0 && folder.mount != 0 && m != folder.mount;
}

// The name as it lies on the disk.
QByteArray nativeOf(const Entry& e) { return e.native.isEmpty() ? Platform::encodeName(e.name) : e.native; }

// Takes fd as the held folder when it is a real folder on a file system
// that holds user data; closes it otherwise.
bool adopt(int fd, HeldFolder& out, int& error, const FileId* expected) {
    struct statx sx {};
    struct statfs sf {};
    if (!statEntry(fd, "", sx) || ::fstatfs(fd, &sf) != 0) {
        error = errno;
    } else if (!S_ISDIR(sx.stx_mode)) {
        error = ENOTDIR;
    } else if (expected && !sameId(idOf(sx), *expected)) {
        error = ESTALE;
    } else if (isVirtualMagic(sf.f_type)) {
        error = EPERM;
    } else {
        out.fd = fd;
        out.id = idOf(sx);
        out.mount = mountOf(sx);
        return true;
    }
    ::close(fd);
    return false;
}

} // namespace

bool PosixPlatform::openFolder(const QString& drivePath, HeldFolder& out, int& error) {
    closeFolder(out);
    error = 0;
    const int fd = openPath(drivePath, O_RDONLY | O_DIRECTORY, nullptr, false);
    if (fd < 0) {
        error = errno;
        return false;
    }
    if (!adopt(fd, out, error, nullptr)) return false;
    if (isVirtualDev(dev_t(out.id.dev))) {
        closeFolder(out);
        error = EPERM;
        return false;
    }
    return true;
}

bool PosixPlatform::openSubfolder(const HeldFolder& parent, const Entry& sub, HeldFolder& out, int& error) {
    closeFolder(out);
    error = 0;
    if (!parent.held() || !sub.id.valid) {
        error = EBADF;
        return false;
    }
    if (sub.mountPoint) {
        error = EXDEV;
        return false;
    }
    const int fd = ::openat(parent.fd, nativeOf(sub).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link or a file in its place is not the folder listed.
        error = (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) ? ESTALE : errno;
        return false;
    }
    if (!adopt(fd, out, error, &sub.id)) return false;
    // Mounted on since it was listed: the mounted root has another identity
    // and was refused above; a folder of ours bound onto itself has not.
    struct statx sx {};
    if (statEntry(out.fd, "", sx) && otherMount(sx, parent)) {
        closeFolder(out);
        error = EXDEV;
        return false;
    }
    return true;
}

bool PosixPlatform::openParent(const HeldFolder& child, const FileId& expected, HeldFolder& out, int& error) {
    closeFolder(out);
    error = 0;
    if (!child.held()) {
        error = EBADF;
        return false;
    }
    const int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    return adopt(fd, out, error, &expected);
}

void PosixPlatform::closeFolder(HeldFolder& folder) {
    if (folder.fd >= 0) ::close(folder.fd);
    folder = HeldFolder();
}

bool PosixPlatform::listHeldFolder(const HeldFolder& folder, const QString& shownPath, Listing& out, int& error,
                                   const std::function<void()>& progress) {
    Q_UNUSED(shownPath);
    out = Listing();
    error = 0;
    if (!folder.held()) {
        error = EBADF;
        return false;
    }
    // A reading position of its own: the held handle is left as it is.
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return false;
    }
    // Entries are made as they are read and sorted in place: a large folder
    // costs one entry each, nothing beside it.
    const auto entryOf = [&](const char* rawName, const struct statx& sx, bool isFile, Entry& en) {
        en.native = QByteArray(rawName);
        en.name = decodeName(en.native);
        if (!isPlainAscii(en.native) && encodeName(en.name) != en.native) return false;
        en.id = idOf(sx);
        en.links = qint64(sx.stx_nlink);
        en.size = isFile ? qint64(sx.stx_size) : 0;
        en.writtenSec = qint64(sx.stx_mtime.tv_sec);
        en.writtenNsec = qint32(sx.stx_mtime.tv_nsec);
        // A file or folder of another mount (a bind mount covers either).
        en.mountPoint = otherMount(sx, folder);
        return true;
    };
    int seen = 0;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                error = errno;
                ::closedir(dir);
                out = Listing();
                return false;
            }
            break;
        }
        if (progress && ++seen % kProgressEvery == 0) progress();
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct statx sx {};
        if (!statEntry(::dirfd(dir), e->d_name, sx)) { // gone meanwhile?
            if (errno != ENOENT) ++out.others;
            continue;
        }
        Entry en;
        if (S_ISREG(sx.stx_mode)) {
            if (entryOf(e->d_name, sx, true, en)) out.files << std::move(en);
            else ++out.others; // a name the program cannot show
        } else if (S_ISDIR(sx.stx_mode)) {
            if (otherMount(sx, folder)) {
                // Virtual file systems stay out of sight; a real one is shown
                // as the mount point it is, and never entered.
                if (isVirtualDev(makedev(sx.stx_dev_major, sx.stx_dev_minor))) {
                    ++out.others;
                    continue;
                }
                const int sub = ::openat(::dirfd(dir), e->d_name, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
                struct statfs ssf {};
                const bool isVirtual = sub < 0 || ::fstatfs(sub, &ssf) != 0 || isVirtualMagic(ssf.f_type);
                if (sub >= 0) ::close(sub);
                if (isVirtual) {
                    ++out.others;
                    continue;
                }
            }
            if (entryOf(e->d_name, sx, false, en)) out.folders << std::move(en);
            else ++out.others;
        } else {
            ++out.others;
        }
    }
    ::closedir(dir);
    const auto byName = [](const Entry& a, const Entry& b) { return a.native < b.native; };
    std::sort(out.files.begin(), out.files.end(), byName);
    std::sort(out.folders.begin(), out.folders.end(), byName);
    return true;
}

bool PosixPlatform::holdListedFile(const HeldFolder& folder, const Entry& file, const QString& shownPath,
                                   HeldFile& out, int& error) {
    releaseFile(out);
    error = 0;
    if (!folder.held() || !file.id.valid) {
        error = EBADF;
        return false;
    }
    // The file keeps a handle of its folder of its own.
    const int dir = ::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) {
        error = errno;
        return false;
    }
    if (!holdAt(dir, nativeOf(file), shownPath, &file.id, out, error)) return false;
    out.ownName = file.ownNative;
    return true;
}

bool PosixPlatform::removeListedFolder(const HeldFolder& parent, const Entry& sub, const QString& shownPath,
                                       int& error) {
    Q_UNUSED(shownPath);
    error = 0;
    if (!parent.held() || !sub.id.valid) {
        error = EBADF;
        return false;
    }
    if (sub.mountPoint) {
        error = EBUSY;
        return false;
    }
    const QByteArray name = nativeOf(sub);
    struct statx sx {};
    if (!statEntry(parent.fd, name.constData(), sx)) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(sx.stx_mode)) {
        error = S_ISLNK(sx.stx_mode) ? ELOOP : ENOTDIR;
        return false;
    }
    if (!sameId(idOf(sx), sub.id)) {
        error = ESTALE;
        return false;
    }
    if (otherMount(sx, parent)) {
        error = EBUSY;
        return false;
    }
    // The kernel removes it only when it holds nothing at that moment.
    if (::unlinkat(parent.fd, name.constData(), AT_REMOVEDIR) != 0) {
        error = errno == EEXIST ? ENOTEMPTY : errno;
        return false;
    }
    return true;
}

// ---- A purge's work in a held folder -----------------------------------------

bool PosixPlatform::duplicateFolder(const HeldFolder& folder, HeldFolder& out) {
    closeFolder(out);
    if (!folder.held()) return false;
    const int fd = ::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    out = folder;
    out.fd = fd;
    return true;
}

bool PosixPlatform::renameListed(const HeldFolder& folder, const Entry& entry, const QByteArray& newName,
                                 int& error) {
    error = 0;
    if (!folder.held() || !entry.id.valid) error = EBADF;
    else if (newName.isEmpty() || newName.contains('/') || newName == "." || newName == "..") error = EINVAL;
    else if (entry.mountPoint) error = EBUSY;
    if (error != 0) return false;
    const QByteArray name = nativeOf(entry);
    // The very entry listed, on this mount, under that name.
    const auto isEntry = [&](const QByteArray& n) {
        struct statx sx {};
        return statEntry(folder.fd, n.constData(), sx) && !S_ISLNK(sx.stx_mode) && sameId(idOf(sx), entry.id) &&
               !otherMount(sx, folder);
    };
    if (!isEntry(name)) {
        error = ESTALE;
        return false;
    }
    if (!renameNoReplace(folder.fd, name, newName, error)) return false;
    // Swapped between the check and the rename: what was moved goes back.
    if (!isEntry(newName)) {
        (void)::renameat2(folder.fd, newName.constData(), folder.fd, name.constData(), RENAME_NOREPLACE);
        error = ESTALE;
        return false;
    }
    return true;
}

bool PosixPlatform::makeJunkEntry(const HeldFolder& folder, const QByteArray& name, FileId& id, int& error) {
    id = FileId();
    struct statx sx {};
    if (!createNew(folder.held() ? folder.fd : -1, name, sx, error)) return false;
    id = idOf(sx);
    return true;
}

bool PosixPlatform::linkJunkEntry(const HeldFolder& folder, const QByteArray& existing, const FileId& id,
                                  const QByteArray& name, int& error) {
    error = 0;
    struct statx sx {};
    if (!folder.held() || name.isEmpty() || name.contains('/')) error = EINVAL;
    else if (!statEntry(folder.fd, existing.constData(), sx)) error = errno;
    else if (!S_ISREG(sx.stx_mode) || !sameId(idOf(sx), id)) error = ESTALE;
    else if (::linkat(folder.fd, existing.constData(), folder.fd, name.constData(), 0) != 0) error = errno;
    // Swapped between the check and the link: the name just made shows
    // another file, and goes again.
    else if (!statEntry(folder.fd, name.constData(), sx) || !sameId(idOf(sx), id)) {
        (void)::unlinkat(folder.fd, name.constData(), 0);
        error = ESTALE;
    }
    return error == 0;
}

bool PosixPlatform::removeJunkEntry(const HeldFolder& folder, const QByteArray& name, const FileId& id, int& error) {
    error = 0;
    struct statx sx {};
    if (!folder.held() || !statEntry(folder.fd, name.constData(), sx)) error = folder.held() ? errno : EBADF;
    else if (!S_ISREG(sx.stx_mode) || !sameId(idOf(sx), id)) error = ESTALE;
    else if (::unlinkat(folder.fd, name.constData(), 0) != 0) error = errno;
    return error == 0;
}

qint64 PosixPlatform::folderFootprint(const HeldFolder& folder) const {
    struct stat st {};
    if (!folder.held() || ::fstat(folder.fd, &st) != 0) return -1;
    if (st.st_size > 0) return qint64(st.st_size);
    // A folder whose size is not told (some FUSE file systems): the space
    // its file system has in use grows with it.
    struct statvfs sv {};
    if (::fstatvfs(folder.fd, &sv) != 0) return -1;
    return qint64(sv.f_blocks - sv.f_bfree) * qint64(sv.f_frsize);
}

FolderFacts PosixPlatform::folderFacts(const HeldFolder& folder) const {
    FolderFacts facts;
    if (!folder.held()) return facts;
    struct statfs sf {};
    if (::fstatfs(folder.fd, &sf) == 0) {
        if (sf.f_namelen > 0) facts.longestName = int(std::min<long>(sf.f_namelen, 255));
        if (sf.f_bsize > 0) facts.blockSize = qint64(sf.f_bsize);
    }
    struct stat st {};
    if (::fstat(folder.fd, &st) == 0 && st.st_blksize > 0) facts.blockSize = qint64(st.st_blksize);
    int flags = 0;
    if (::ioctl(folder.fd, FS_IOC_GETFLAGS, &flags) == 0) facts.hashed = (flags & FS_INDEX_FL) != 0;
    // The kind as the mount table names it (a FUSE file system tells its
    // own there), else by the file system's number.
    QByteArray type;
    for (const Mount& m : mounts())
        if (quint64(m.dev) == folder.id.dev) type = m.fsType;
    if (type.isEmpty()) {
        switch (sf.f_type) {
        case 0xEF53: type = "ext4"; break;
        case 0x58465342: type = "xfs"; break;
        case 0x4d44: type = "vfat"; break;
        default: break;
        }
    }
    if (type == "ext2" || type == "ext3" || type == "ext4") {
        facts.entries = FolderFacts::Entries::Ext;
        facts.journaled = facts.writeBackBeforeRemoval = type != "ext2";
    } else if (type == "xfs") {
        facts.entries = FolderFacts::Entries::Xfs;
        facts.journaled = true;
    } else if (type == "vfat" || type == "msdos" || type == "fat" || type == "fuse.fusefat") {
        facts.entries = FolderFacts::Entries::Fat;
    }
    return facts;
}

bool PosixPlatform::flushFolder(const HeldFolder& folder) { return folder.held() && ::fsync(folder.fd) == 0; }

bool PosixPlatform::writeBackFolder(const HeldFolder& folder) { return folder.held() && ::syncfs(folder.fd) == 0; }

bool PosixPlatform::makeHeldSubfolder(const HeldFolder& parent, const QByteArray& name, HeldFolder& out,
                                      int& error) {
    closeFolder(out);
    error = 0;
    if (!parent.held() || name.isEmpty() || name.contains('/')) {
        error = EINVAL;
        return false;
    }
    if (::mkdirat(parent.fd, name.constData(), 0700) != 0) {
        error = errno;
        return false;
    }
    const int fd = ::openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) ? ESTALE : errno;
        return false;
    }
    if (!adopt(fd, out, error, nullptr)) return false;
    // What we made lies on the parent's mount; anything else was put there.
    struct statx sx {};
    if (!statEntry(out.fd, "", sx) || otherMount(sx, parent)) {
        closeFolder(out);
        error = EXDEV;
        return false;
    }
    return true;
}

bool PosixPlatform::createHeldFile(const HeldFolder& folder, const QByteArray& name, const QString& shownPath,
                                   HeldFile& out, Entry& entry, int& error) {
    releaseFile(out);
    struct statx sx {};
    if (!createNew(folder.held() ? folder.fd : -1, name, sx, error)) return false;
    entry = Entry();
    entry.name = decodeName(name);
    entry.native = name;
    entry.id = idOf(sx);
    entry.links = qint64(sx.stx_nlink);
    return holdListedFile(folder, entry, shownPath, out, error);
}

bool PosixPlatform::heldNameExists(const HeldFile& file) const {
    struct stat st {};
    return file.folder >= 0 && (::fstatat(file.folder, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                                errno != ENOENT);
}

} // namespace platform
