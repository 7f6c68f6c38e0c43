/*
 * Lists folders, answers kind and identity questions, creates folders and removes whole folder
 * trees for the POSIX platform. listFolder reads entries relative to the open folder handle, sorts
 * files and folders by their raw bytes, and counts in others whatever it hides. Hidden entries are
 * those that cannot be examined for reasons other than vanishing, those neither regular nor
 * folders, virtual mounts, and names that do not decode back to their bytes. removeFolderTree and
 * removeContents act only through folder handles and O_NOFOLLOW, never cross to another device,
 * and go on past failures while keeping the first error.
 */
#include "platform/PosixCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

using namespace posix;

bool PosixPlatform::listFolder(const QString& folder, Listing& out, int& error) {
    out = Listing();
    error = 0;
    QString resolved;
    // resolved receives openPath's form of the folder, which becomes the prefix of each entry's
    // path below.
    const int fd = openPath(folder, O_RDONLY | O_DIRECTORY, &resolved);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat dst {};
    struct statfs sf {};
    if (::fstat(fd, &dst) != 0 || ::fstatfs(fd, &sf) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    // A folder on a virtual file system is refused with EPERM before any entry is read.
    if (isVirtualMagic(sf.f_type) || isVirtualDev(dst.st_dev)) {
        ::close(fd);
        error = EPERM;
        return false;
    }
    // From here closedir owns fd; the failure path closes it directly because fdopendir did not
    // take it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return false;
    }
    struct Item {
        QByteArray name;
        struct stat st;
    };
    std::vector<Item> files, folders;
    for (;;) {
        // Reset so that readdir returning null can be told apart: end of listing leaves errno at
        // 0, a read error sets it.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                error = errno;
                ::closedir(dir);
                return false;
            }
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        // Links are not followed, so a link is neither regular nor a folder and counts among
        // others.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) { // gone meanwhile?
            if (errno != ENOENT) ++out.others;
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            files.push_back({QByteArray(e->d_name), st});
        } else if (S_ISDIR(st.st_mode)) {
            // A folder on another device than the listed one is a mount point.
            if (st.st_dev != dst.st_dev) { // a mount point: keep virtual ones out of sight
                if (isVirtualDev(st.st_dev)) {
                    ++out.others;
                    continue;
                }
                const int sub = ::openat(::dirfd(dir), e->d_name, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
                if (sub < 0) {
                    ++out.others;
                    continue;
                }
                struct statfs ssf {};
                // A mount that cannot be opened or examined is hidden as if it were virtual.
                const bool isVirtual = ::fstatfs(sub, &ssf) != 0 || isVirtualMagic(ssf.f_type);
                ::close(sub);
                if (isVirtual) {
                    ++out.others;
                    continue;
                }
            }
            folders.push_back({QByteArray(e->d_name), st});
        } else {
            ++out.others;
        }
    }
    ::closedir(dir);
    // Plain byte order, so "B" sorts before "a".
    const auto byName = [](const Item& a, const Item& b) { return a.name < b.name; };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    QString prefix = resolved;
    // A backslash is added only when missing, so a resolved form already ending in one does not
    // get a second.
    if (!prefix.endsWith(QLatin1Char('\\'))) prefix += QLatin1Char('\\');
    const auto fill = [&](const std::vector<Item>& items, QList<Entry>& list, bool isFile) {
        list.reserve(qsizetype(items.size()));
        for (const Item& it : items) {
            const QString name = decodeName(it.name);
            // A name that is not plain ASCII must encode back to exactly its bytes; otherwise its
            // entry's path would not lead back to the file, so it is counted in others instead.
            if (!isPlainAscii(it.name) && encodeName(name) != it.name) {
                ++out.others;
                continue;
            }
            Entry en;
            en.name = name;
            en.path = prefix + name;
            // Folders always report size 0.
            en.size = isFile ? qint64(it.st.st_size) : 0;
            // With withoutTimes_ set, lastWrite keeps its default value.
            if (!withoutTimes_) en.lastWrite = localTime(it.st.st_mtim.tv_sec, it.st.st_mtim.tv_nsec);
            list << en;
        }
    };
    fill(files, out.files, true);
    fill(folders, out.folders, false);
    return true;
}

Kind PosixPlatform::kind(const QString& path) const {
    struct stat st {};
    if (!statPath(path, st))
        return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) ? Kind::Missing : Kind::Other;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    return Kind::Other;
}

FileId PosixPlatform::fileId(const QString& path) const {
    FileId id;
    struct stat st {};
    // A failed stat returns the default id, whose valid flag the code never sets.
    if (!statPath(path, st)) return id;
    id.dev = quint64(st.st_dev);
    id.ino = quint64(st.st_ino);
    id.valid = true;
    return id;
}

bool PosixPlatform::createFolder(const QString& path, int& error) {
    error = 0;
    Located at;
    if (!locate(path, at)) {
        error = errno;
        return false;
    }
    // An empty name means the path is a root, reported as EEXIST; mkdirat's 0777 is further
    // limited by the umask.
    const bool ok = !at.name.isEmpty() && ::mkdirat(at.dir, at.name.constData(), 0777) == 0;
    error = at.name.isEmpty() ? EEXIST : ok ? 0 : errno;
    ::close(at.dir);
    return ok;
}

namespace {

// Empties the folder open as fd, on device dev. Goes on past what it
// cannot remove and keeps the first error.
void removeContents(int fd, dev_t dev, int& firstError) {
    const auto fail = [&](int e) {
        if (firstError == 0) firstError = e;
    };
    // Duplicated because closedir closes the handle fdopendir takes, while fd is still needed for
    // fstatat, unlinkat and openat below.
    const int dupFd = ::dup(fd);
    if (dupFd < 0) return fail(errno);
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        fail(errno);
        ::close(dupFd);
        return;
    }
    QList<QByteArray> names;
    // All names are gathered before anything is removed, so removals never happen while readdir is
    // still iterating.
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) fail(errno);
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names << QByteArray(e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& n : names) {
        struct stat st {};
        if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(errno);
            continue;
        }
        // Anything but a folder, a link included, is unlinked by name without following it; ENOENT
        // is ignored since it is already gone.
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(fd, n.constData(), 0) != 0 && errno != ENOENT) fail(errno);
            continue;
        }
        if (st.st_dev != dev) { // another mount: never crossed
            // The mount point is left in place, so removing its parent later fails too; EBUSY is
            // kept only if nothing failed earlier.
            fail(EBUSY);
            continue;
        }
        const int sub = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            fail(errno);
            continue;
        }
        struct stat sst {};
        // The inode seen by name and the one opened must match, or the entry is skipped without
        // touching its contents.
        if (::fstat(sub, &sst) != 0 || sst.st_dev != st.st_dev || sst.st_ino != st.st_ino) {
            fail(ESTALE); // swapped since it was looked at
            ::close(sub);
            continue;
        }
        // Recursion goes as deep as the folders are nested, with one open handle per level.
        removeContents(sub, dev, firstError);
        ::close(sub);
        // Removed by name once emptied; if anything inside could not be removed, the ENOTEMPTY is
        // recorded unless an earlier error came first.
        if (::unlinkat(fd, n.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) fail(errno);
    }
}

} // namespace

bool PosixPlatform::removeFolderTree(const QString& path, int& error) {
    error = 0;
    Located at;
    if (!locate(path, at)) {
        // A link met on the way is reported as ENOTDIR rather than ELOOP.
        error = errno == ELOOP ? ENOTDIR : errno;
        return false;
    }
    if (at.name.isEmpty()) { // never a drive's root
        ::close(at.dir);
        error = EPERM;
        return false;
    }
    // With O_NOFOLLOW a final link fails with ELOOP, reported as ENOTDIR, so a link to a folder is
    // never entered or emptied.
    const int fd = ::openat(at.dir, at.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? ENOTDIR : errno;
        ::close(at.dir);
        return false;
    }
    struct stat st {};
    struct statfs sf {};
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &sf) != 0) {
        error = errno;
        ::close(fd);
        ::close(at.dir);
        return false;
    }
    if (isVirtualMagic(sf.f_type) || isVirtualDev(st.st_dev)) {
        ::close(fd);
        ::close(at.dir);
        error = EPERM;
        return false;
    }
    int first = 0;
    // Removal goes on after a failure inside; first keeps the earliest error, ahead of the final
    // folder's own ENOTEMPTY.
    removeContents(fd, st.st_dev, first);
    ::close(fd);
    // Removed by its name in the parent held all along, and only while it
    // is still the folder that was emptied.
    struct stat now {};
    if (::fstatat(at.dir, at.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino) {
        // ESTALE is reported only when nothing failed before, and the swapped entry is left alone.
        if (first == 0) first = ESTALE;
    } else if (::unlinkat(at.dir, at.name.constData(), AT_REMOVEDIR) != 0 && first == 0) {
        first = errno;
    }
    ::close(at.dir);
    error = first;
    return first == 0;
}

} // namespace platform
