// What decides whether an overwrite in place reaches the data: the kind of
// file system and device behind a drive, and where a file's extents lie.
// Also the steps that prove and finish a purge: reading back from the
// device, renaming the held file, flushing its folder.
#include "platform/PosixCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

using namespace posix;

namespace {

constexpr int kMaxDeviceDepth = 8; // device-mapper and loop stacks

QByteArray sysBlockOf(dev_t dev) {
    return "/sys/dev/block/" + QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
}

// Combines the rotational facts of a device's parts: one flash part is
// enough for wear levelling to keep copies.
Tri combineRotational(Tri a, Tri b) {
    if (a == Tri::No || b == Tri::No) return Tri::No;
    if (a == Tri::CannotTell || b == Tri::CannotTell) return Tri::CannotTell;
    return Tri::Yes;
}

Tri rotationalAt(const QByteArray& sysDir, Tri* encrypted, int depth) {
    if (depth > kMaxDeviceDepth) return Tri::CannotTell;
    QByteArray dir = realPath(sysDir);
    struct stat st {};
    if (dir.isEmpty() || ::stat(dir.constData(), &st) != 0) return Tri::CannotTell;
    // A partition answers through its disk.
    if (::stat((dir + "/partition").constData(), &st) == 0) dir = realPath(dir + "/..");

    // A loop device answers through the file behind it.
    const QString backing = readSmallFile(dir + "/loop/backing_file");
    if (!backing.isEmpty()) {
        struct stat file {};
        if (::stat(backing.toLocal8Bit().constData(), &file) != 0 || major(file.st_dev) == 0) return Tri::CannotTell;
        return rotationalAt(sysBlockOf(file.st_dev), encrypted, depth + 1);
    }

    // A device-mapper device answers through the devices it is made of.
    const QString uuid = readSmallFile(dir + "/dm/uuid");
    if (!uuid.isEmpty() || ::stat((dir + "/dm").constData(), &st) == 0) {
        if (uuid.startsWith(QLatin1String("CRYPT-")) && encrypted) *encrypted = Tri::Yes;
        QList<QByteArray> slaves;
        if (!sortedNames(dir + "/slaves", slaves) || slaves.isEmpty()) return Tri::CannotTell;
        Tri out = Tri::Yes;
        for (const QByteArray& s : slaves) out = combineRotational(out, rotationalAt(dir + "/slaves/" + s, encrypted, depth + 1));
        return out;
    }

    const QString rotational = readSmallFile(dir + "/queue/rotational");
    if (rotational == QLatin1String("1")) return Tri::Yes;
    if (rotational == QLatin1String("0")) return Tri::No;
    return Tri::CannotTell;
}

// The kind of a file system found only by its magic number.
QByteArray typeOfMagic(unsigned long magic) {
    switch (magic) {
    case EXT4_SUPER_MAGIC: return "ext4"; // ext2 and ext3 share it
    case XFS_SUPER_MAGIC: return "xfs";
    case BTRFS_SUPER_MAGIC: return "btrfs";
    case TMPFS_MAGIC: return "tmpfs";
    case RAMFS_MAGIC: return "ramfs";
    case MSDOS_SUPER_MAGIC: return "vfat";
    case NFS_SUPER_MAGIC: return "nfs";
    case SMB_SUPER_MAGIC: return "cifs";
    case F2FS_SUPER_MAGIC: return "f2fs";
    default: return {};
    }
}

} // namespace

Tri PosixPlatform::rotationalOf(const QByteArray& sysBlock, Tri* encrypted) {
    if (encrypted) *encrypted = Tri::No;
    const Tri out = rotationalAt(sysBlock, encrypted, 0);
    if (out == Tri::CannotTell && encrypted && *encrypted == Tri::No) *encrypted = Tri::CannotTell;
    return out;
}

StorageFacts PosixPlatform::storageFacts(QChar letter) const {
    StorageFacts facts;
    const Drive* d = drive(letter);
    if (!d) return facts;
    facts.kind = driveKind(letter);
    const Mount* m = mountOf(d->root);
    dev_t dev = 0;
    if (m) {
        facts.fileSystem = m->fsType;
        dev = m->dev;
        struct stat src {};
        // btrfs and others show an anonymous device number: the source names the real one.
        if (m->source.startsWith("/dev/") && ::stat(m->source.constData(), &src) == 0 && S_ISBLK(src.st_mode))
            dev = src.st_rdev;
    } else {
        struct statfs sf {};
        if (::statfs(d->root.constData(), &sf) == 0) facts.fileSystem = typeOfMagic(static_cast<unsigned long>(sf.f_type));
        struct stat st {};
        if (::stat(d->root.constData(), &st) == 0) dev = st.st_dev;
    }
    // Memory and network file systems have no block device of their own.
    if (major(dev) != 0) facts.rotational = rotationalOf(sysBlockOf(dev), &facts.encrypted);
    return facts;
}

FileLayout PosixPlatform::heldLayout(const HeldFile& file) const {
    FileLayout layout;
    if (!file.held()) return layout;
    struct stat st {};
    if (::fstat(file.file, &st) != 0 || quint64(st.st_ino) != file.id.ino) return layout;
    layout.links = qint64(st.st_nlink);

    int fd = file.readable ? file.file : -1;
    if (fd < 0) {
        fd = ::openat(file.folder, file.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat rst {};
        if (fd >= 0 && (::fstat(fd, &rst) != 0 || rst.st_ino != st.st_ino || rst.st_dev != st.st_dev)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) return layout;
    }
    constexpr int kBatch = 64;
    constexpr int kMaxExtents = 1 << 20;
    alignas(fiemap) char buffer[sizeof(fiemap) + kBatch * sizeof(fiemap_extent)];
    bool ok = true;
    bool shared = false, inlined = false, encoded = false, unknown = false;
    quint64 start = 0;
    for (int seen = 0; seen < kMaxExtents;) {
        std::fill(std::begin(buffer), std::end(buffer), 0);
        auto* map = reinterpret_cast<fiemap*>(buffer);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Synced first: delayed allocation shows extents without a place.
        map->fm_flags = seen == 0 ? FIEMAP_FLAG_SYNC : 0;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            ok = false;
            break;
        }
        if (map->fm_mapped_extents == 0) break;
        bool last = false;
        for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            shared = shared || (e.fe_flags & FIEMAP_EXTENT_SHARED);
            inlined = inlined || (e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL));
            encoded = encoded || (e.fe_flags & (FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_ENCRYPTED));
            unknown = unknown || (e.fe_flags & FIEMAP_EXTENT_UNKNOWN);
            last = last || (e.fe_flags & FIEMAP_EXTENT_LAST);
            start = e.fe_logical + e.fe_length;
        }
        seen += int(map->fm_mapped_extents);
        if (last) break;
    }
    if (fd != file.file) ::close(fd);
    if (ok) {
        layout.shared = shared ? Tri::Yes : Tri::No;
        layout.inlineData = inlined ? Tri::Yes : Tri::No;
        layout.encoded = encoded ? Tri::Yes : Tri::No;
        layout.unknownPlace = unknown ? Tri::Yes : Tri::No;
    }
    return layout;
}

namespace {

bool isHeldName(const HeldFile& file, const QByteArray& name) {
    struct stat st {};
    return file.held() && ::fstatat(file.folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && quint64(st.st_dev) == file.id.dev && quint64(st.st_ino) == file.id.ino;
}

} // namespace

int PosixPlatform::openHeldForReading(const HeldFile& file) {
    if (!file.held()) return -EBADF;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int fd = ::openat(file.folder, file.name.constData(), flags);
    if (fd < 0) return -errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_ino) != file.id.ino ||
        quint64(st.st_dev) != file.id.dev) {
        ::close(fd);
        return -ESTALE;
    }
    // Clean pages (the file was flushed) go; what is read next comes from
    // the device. Reads past the cache where the file system allows it.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) (void)::fcntl(fd, F_SETFL, current | O_DIRECT);
    return fd;
}

qint64 PosixPlatform::readAt(int handle, qint64 offset, char* data, qint64 len) {
    if (handle < 0 || offset < 0 || len < 0 || !data) return -EINVAL;
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(handle, data + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // A read the device cannot take directly (alignment) goes
            // through the cache, whose pages were dropped.
            const int flags = ::fcntl(handle, F_GETFL);
            if (errno == EINVAL && flags >= 0 && (flags & O_DIRECT)) {
                (void)::fcntl(handle, F_SETFL, flags & ~O_DIRECT);
                continue;
            }
            return -errno;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool PosixPlatform::renameHeld(HeldFile& file, const QByteArray& newName, int& error) {
    error = 0;
    if (newName.isEmpty() || newName.contains('/') || newName == "." || newName == "..") error = EINVAL;
    else if (!isHeldName(file, file.name)) error = ESTALE;
    if (error != 0) return false;
    if (!renameNoReplace(file.folder, file.name, newName, error)) return false;
    // Swapped between the check and the rename: what was moved goes back.
    if (!isHeldName(file, newName)) {
        (void)::renameat2(file.folder, newName.constData(), file.folder, file.name.constData(), RENAME_NOREPLACE);
        error = ESTALE;
        return false;
    }
    file.name = newName;
    return true;
}

bool PosixPlatform::flushHeldFolder(const HeldFile& file) {
    if (file.folder < 0) return false;
    // A walk's folder handle can be flushed as it is; a path handle cannot.
    if (::fsync(file.folder) == 0) return true;
    if (errno != EBADF) return false;
    const int fd = ::openat(file.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace platform
