/*
 * Maps drive paths such as "D:\a\b" onto native paths below a mapped drive's root, and native
 * paths back to drive paths. components splits and tidies a path, and findName picks the spelling
 * that is on the disk. locate walks from the root one folder at a time without following links, or
 * in one openat2 call where the kernel has it, and leaves the parent folder open with the leaf's
 * name for statPath and openPath. resolve does the same mapping with joined strings and lstat for
 * toNative and exactPath. Both rewrite a Recycle Bin alias first.
 */
#include "platform/PosixCommon.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __has_include
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
// Defined only when the kernel header is present; the single-call path in locate and openBeneath
// is compiled only then.
#define VELDRANE_HAVE_OPENAT2 1
#endif
#endif

namespace platform {

using namespace posix;

namespace {

// The parts of a drive path below its root; "." dropped, ".." never above
// the root. False when a name cannot be written natively.
bool components(const QString& rest, QList<QByteArray>& out, QStringList& shown) {
    QString r = rest;
    // Both separators are accepted, so "a/b\c" gives three parts.
    r.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& comp : r.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (comp == QLatin1String(".")) continue;
        if (comp == QLatin1String("..")) {
            // A ".." at the root is dropped: "\..\a" yields just "a". The shown list is trimmed
            // with out so their indexes stay paired.
            if (!out.isEmpty()) {
                out.removeLast();
                shown.removeLast();
            }
            continue;
        }
        QByteArray enc;
        if (!encodeStrict(comp, enc)) return false;
        out << enc;
        shown << comp;
    }
    return true;
}

// The entry of a folder that the name means: the exact name when there is
// one, else the first that matches without regard to case. errno ENOENT
// when none does.
bool findName(int dir, QByteArray& name, QString& shown, bool anyCase) {
    struct stat st {};
    // The exact name wins even with anyCase on. Because the link is not followed, a link counts as
    // found.
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // Errors other than ENOENT, such as EACCES, pass through unchanged; only a missing name starts
    // the search that ignores case.
    if (errno != ENOENT || !anyCase) return false;
    QList<QByteArray> names;
    // The names are sorted, so when "Foo" and "FOO" both match, the choice is the same each time.
    if (sortedNamesAt(dir, names)) {
        for (const QByteArray& n : names) {
            const QString dn = Platform::decodeName(n);
            if (sameNameNoCase(dn, shown)) {
                // Both are rewritten in place, so the caller's parts and shown lists hold the
                // spelling found on the disk.
                name = n;
                shown = dn;
                return true;
            }
        }
    }
    // Set again because the listing and decoding may have changed errno.
    errno = ENOENT;
    return false;
}

// One folder down, never through a link.
int openFolderAt(int dir, const QByteArray& name) {
    const int fd = ::openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With O_PATH and O_NOFOLLOW a link opens as itself, and O_DIRECTORY then fails it with
    // ENOTDIR. The lstat below turns that case into ELOOP, so a link is told apart from a file.
    if (fd >= 0 || errno != ENOTDIR) return fd;
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    else errno = ENOTDIR;
    return -1;
}

#ifdef VELDRANE_HAVE_OPENAT2
// Cleared after the first refusal, so later calls skip the system call.
bool openat2Works = true;

// The whole folder path in one call where the kernel offers it; -1 with
// errno ENOSYS when it does not, so the walk takes over.
int openBeneath(int root, const QByteArray& rel) {
    if (!openat2Works) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // RESOLVE_BENEATH refuses a path leaving root, and RESOLVE_NO_SYMLINKS makes any link on the
    // way fail.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const int fd = int(::syscall(SYS_openat2, root, rel.constData(), &how, sizeof how));
    // These three errors mean the call cannot be used here, not that the path is wrong, so the
    // walk takes over from then on.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        openat2Works = false;
        errno = ENOSYS;
    }
    return fd;
}
#endif

} // namespace

// Where a drive has no real "$RECYCLE.BIN" folder, "X:\$RECYCLE.BIN\..." names
// its Recycle Bin all the same: the trash that stands in for it.
QString PosixPlatform::withRecycleBinAlias(const QString& drivePath) const {
    static const QString kBin = QStringLiteral("$RECYCLE.BIN");
    // The shortest match is "D:\$RECYCLE.BIN", 3 + 12 = 15 characters; the name is compared
    // without regard to case.
    if (drivePath.size() < 3 + kBin.size() || drivePath.at(1) != QLatin1Char(':') ||
        (drivePath.at(2) != QLatin1Char('\\') && drivePath.at(2) != QLatin1Char('/')) ||
        drivePath.mid(3, kBin.size()).compare(kBin, Qt::CaseInsensitive) != 0)
        return drivePath;
    const QString rest = drivePath.mid(3 + kBin.size());
    // Rejects "D:\$RECYCLE.BINX", so that only the whole component matches.
    if (!rest.isEmpty() && rest.at(0) != QLatin1Char('\\') && rest.at(0) != QLatin1Char('/')) return drivePath;
    QString bin = recycleBinFolder(drivePath.at(0));
    // When the bin is itself a real "$RECYCLE.BIN", nothing is rewritten. chop drops bin's final
    // separator: bin "D:\T\" with rest "\a" gives "D:\T\a".
    if (bin.isEmpty() || bin.mid(3, kBin.size()).compare(kBin, Qt::CaseInsensitive) == 0) return drivePath;
    bin.chop(1);
    return bin + rest;
}

bool PosixPlatform::locate(const QString& aliasedPath, Located& out, QString* resolved, bool anyCase) const {
    const QString drivePath = withRecycleBinAlias(aliasedPath);
    // Reset so that on failure dir is -1 and the caller has nothing to close.
    out = Located();
    // "D" and "C\x" both fail here with ENOENT.
    if (drivePath.size() < 2 || drivePath.at(1) != QLatin1Char(':')) {
        errno = ENOENT;
        return false;
    }
    const Drive* d = drive(drivePath.at(0));
    QList<QByteArray> parts;
    QStringList shown;
    if (!d || !components(drivePath.mid(2), parts, shown)) {
        errno = ENOENT;
        return false;
    }
    // The root itself is where the map puts it; below it nothing is followed.
    int dir = ::open(d->root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    // Closes whatever dir holds by then, the root or a folder reached later.
    const auto fail = [&dir](int e) {
        if (dir >= 0) ::close(dir);
        errno = e;
        return false;
    };
    qsizetype walked = 0;
#ifdef VELDRANE_HAVE_OPENAT2
    // Only with two or more parts is there a folder path above the leaf; the leaf itself is always
    // looked up by findName.
    if (parts.size() > 1) {
        QByteArray rel;
        // The parts a, b, c give rel "a/b".
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) rel += (i ? "/" : "") + parts[i];
        const int fd = openBeneath(dir, rel);
        // openat2 matches exact spellings only, so a case mismatch ends in ENOENT and the walk
        // below, which can ignore case, starts again from the root.
        if (fd >= 0) {
            ::close(dir);
            dir = fd;
            walked = parts.size() - 1;
        } else if (errno == ELOOP || errno == EXDEV) {
            return fail(ELOOP);
        } else if (errno == ENOTDIR) {
            return fail(ENOTDIR);
        }
    }
#endif
    // Starts at 0, or past every folder when openat2 succeeded.
    for (qsizetype i = walked; i + 1 < parts.size(); ++i) {
        if (!findName(dir, parts[i], shown[i], anyCase)) return fail(errno);
        const int fd = openFolderAt(dir, parts[i]);
        if (fd < 0) return fail(errno);
        ::close(dir);
        dir = fd;
    }
    if (!parts.isEmpty()) {
        QByteArray& leaf = parts.last();
        // A missing leaf is not a failure: out.name keeps the spelled name so callers can create
        // it, while other errors fail.
        if (!findName(dir, leaf, shown.last(), anyCase) && errno != ENOENT) return fail(errno);
        out.name = leaf;
    }
    // The caller now owns dir and closes it.
    out.dir = dir;
    if (resolved) {
        QString s = QString(d->info.letter) + QLatin1Char(':');
        for (const QString& c : shown) s += QLatin1Char('\\') + c;
        // The root itself gives "D:\".
        if (shown.isEmpty()) s += QLatin1Char('\\');
        *resolved = s;
    }
    return true;
}

bool PosixPlatform::statPath(const QString& drivePath, struct stat& st, QByteArray* name) const {
    Located at;
    if (!locate(drivePath, at)) return false;
    // An empty name means dir is the drive's root itself.
    const int rc = at.name.isEmpty() ? ::fstat(at.dir, &st)
                                     : ::fstatat(at.dir, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW);
    // Saved before close can overwrite errno.
    const int saved = errno;
    ::close(at.dir);
    if (name) *name = at.name;
    errno = saved;
    return rc == 0;
}

int PosixPlatform::openPath(const QString& drivePath, int flags, QString* resolved, bool anyCase) const {
    Located at;
    if (!locate(drivePath, at, resolved, anyCase)) return -1;
    // "." opens the root through its held handle; O_NOFOLLOW refuses a link as the leaf.
    const int fd = ::openat(at.dir, at.name.isEmpty() ? "." : at.name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(at.dir);
    errno = saved;
    return fd;
}

bool PosixPlatform::resolve(const QString& aliasedPath, QByteArray& native, QString* resolved, bool search) const {
    const QString drivePath = withRecycleBinAlias(aliasedPath);
    native.clear();
    if (drivePath.size() < 2 || drivePath.at(1) != QLatin1Char(':')) return false;
    const Drive* d = drive(drivePath.at(0));
    if (!d) return false;
    QString rest = drivePath.mid(2);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));

    struct Level {
        QByteArray native;
        QString shown;
        bool exists;
    };
    QList<Level> levels;
    for (const QString& comp : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (comp == QLatin1String(".")) continue;
        if (comp == QLatin1String("..")) { // never above the drive's root
            if (!levels.isEmpty()) levels.removeLast();
            continue;
        }
        QByteArray enc;
        if (!encodeStrict(comp, enc)) return false;
        QByteArray dir = d->root;
        // Built from the levels' native names, so spellings corrected above are used.
        for (const Level& l : levels) dir = joinPath(dir, l.native);
        // Once a level is missing, deeper names are taken as spelled without reading the disk.
        const bool parentExists = levels.isEmpty() || levels.last().exists;
        Level level{enc, comp, false};
        if (search && parentExists) {
            struct stat st {};
            // lstat leaves only the last name unfollowed; the folders above it are reached through
            // the joined string.
            if (::lstat(joinPath(dir, enc).constData(), &st) == 0) {
                level.exists = true;
            } else if (errno == ENOENT) {
                QList<QByteArray> names;
                if (sortedNames(dir, names)) {
                    for (const QByteArray& n : names) {
                        const QString dn = decodeName(n);
                        if (sameNameNoCase(dn, comp)) {
                            // The first sorted name that matches without regard to case replaces
                            // the spelling as given.
                            level = {n, dn, true};
                            break;
                        }
                    }
                }
            }
        }
        levels << level;
    }
    native = d->root;
    for (const Level& l : levels) native = joinPath(native, l.native);
    if (resolved) {
        QString s = QString(d->info.letter) + QLatin1Char(':');
        for (const Level& l : levels) s += QLatin1Char('\\') + l.shown;
        if (levels.isEmpty()) s += QLatin1Char('\\');
        *resolved = s;
    }
    return true;
}

QString PosixPlatform::exactPath(const QString& drivePath) const {
    QByteArray native;
    QString resolved;
    // On failure the input comes back unchanged.
    if (!resolve(drivePath, native, &resolved) || resolved.isEmpty()) return drivePath;
    // Keeps a trailing separator the caller gave: "D:\a\" becomes "D:\A\", not "D:\A".
    if ((drivePath.endsWith(QLatin1Char('\\')) || drivePath.endsWith(QLatin1Char('/'))) &&
        !resolved.endsWith(QLatin1Char('\\')))
        resolved += QLatin1Char('\\');
    return resolved;
}

QByteArray PosixPlatform::toNative(const QString& drivePath) const {
    QByteArray native;
    // Empty when the drive is unmapped or a name cannot be encoded.
    return resolve(drivePath, native, nullptr) ? native : QByteArray();
}

QString PosixPlatform::toDrivePath(const QByteArray& nativePath) const {
    const QByteArray clean = cleanNative(nativePath);
    if (clean.isEmpty()) return {};
    // A chooser may hand back a path through a linked folder: it stands for
    // the folder's real place, so that no link is left on the path.
    const QByteArray path = realPath(clean);
    const Drive* best = nullptr;
    QByteArray bestRoot;
    for (const Drive& d : drives_) {
        // Each root is tried as mapped and with its links resolved. The longest root wins, so a
        // drive at "/home/u" beats one at "/".
        for (const QByteArray& root : {d.root, realPath(d.root)}) {
            if (isWithin(path, root) && (!best || root.size() > bestRoot.size())) {
                best = &d;
                bestRoot = root;
            }
        }
    }
    if (!best) return {};
    // With root "/home/u", the path "/home/u/docs/x" gives rel "docs/x" and "D:\docs\x".
    const QByteArray rel = bestRoot == "/" ? path.mid(1) : path.mid(bestRoot.size() + 1);
    QString out = QString(best->info.letter) + QLatin1Char(':');
    if (rel.isEmpty()) return out + QLatin1Char('\\');
    for (const QByteArray& c : rel.split('/')) out += QLatin1Char('\\') + decodeName(c);
    return out;
}

} // namespace platform
