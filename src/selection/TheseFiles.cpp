/*
 * Works on lists of chosen paths written with backslashes, in which a folder is whatever IsFolder
 * accepts and a drive's root is three characters long. It removes duplicates and paths lying
 * inside chosen folders, finds the folder the paths share, groups the chosen names by their parent
 * folder, and builds count text and shortened names for display. Names are always compared with
 * case, so paths that differ only in case stay distinct.
 */
#include "selection/TheseFiles.h"

namespace TheseFiles {

namespace {

// The folder that holds the path ("C:\a\" for "C:\a\b" and "C:\a\b\"); a
// drive's root holds itself.
QString Parent(const QString& path) {
    QString p = path;
    // The size test keeps a root such as "C:\" whole, so its parent is itself.
    if (IsFolder(p) && p.size() > 3) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('\\'));
    // A path with no backslash has no parent and gives an empty string.
    return slash < 0 ? QString() : p.left(slash + 1);
}

QString Name(const QString& path) {
    QString p = path;
    // For "C:\a\b\" the trailing backslash is dropped first, giving "b".
    if (IsFolder(p)) p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Exact names: on this system "data" and "DATA" are two folders.
bool Inside(const QString& path, const QString& folder) {
    // Strictly longer, so a folder is never inside itself.
    return path.size() > folder.size() && path.startsWith(folder, Qt::CaseSensitive);
}

QString Count(qsizetype n, const char* one) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(one) + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QStringList WithoutOverlaps(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        // A repeated path is kept only once.
        if (out.contains(p)) continue;
        bool inside = false;
        // The original list is searched, so {"C:\a\x", "C:\a\"} keeps only "C:\a\" whatever the
        // order.
        for (const QString& other : paths)
            if (IsFolder(other) && Inside(p, other)) inside = true;
        if (!inside) out << p;
    }
    return out;
}

QString CommonFolder(const QStringList& paths) {
    QString common;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString parent = Parent(paths[i]);
        if (i == 0) {
            common = parent;
            continue;
        }
        // For the parents "C:\a\b\" and "C:\a\c\", common shrinks from "C:\a\b\" to "C:\a\".
        while (!common.isEmpty() && !parent.startsWith(common, Qt::CaseSensitive)) {
            // Once a root no longer prefixes a parent, as with paths on two drives, nothing is
            // shared and the result is empty.
            if (common.size() <= 3) return {};
            common = Parent(common);
        }
    }
    return common;
}

QList<Group> Groups(const QStringList& paths) {
    QList<Group> groups;
    for (const QString& p : paths) {
        const QString folder = Parent(p);
        // Only a root is its own parent.
        const bool whole = folder == p; // a drive's root
        qsizetype at = -1;
        for (qsizetype i = 0; i < groups.size(); ++i)
            if (groups[i].folder == folder) at = i;
        if (at < 0) {
            groups.append({folder, {}});
            at = groups.size() - 1;
        }
        // A root adds no name, so its group may be left with none.
        if (!whole) groups[at].names << Name(p);
    }
    // A root chosen whole takes in the names chosen in it.
    for (Group& g : groups)
        if (paths.contains(g.folder)) g.names.clear();
    return groups;
}

qsizetype FileCount(const QStringList& paths) {
    qsizetype n = 0;
    for (const QString& p : paths)
        if (!IsFolder(p)) ++n;
    return n;
}

// Every path that is not a file counts as a folder.
qsizetype FolderCount(const QStringList& paths) { return paths.size() - FileCount(paths); }

QString CountText(const QStringList& paths) {
    const qsizetype files = FileCount(paths), folders = FolderCount(paths);
    // This gives text such as "1 file", "3 folders" or "2 files and 1 folder".
    if (folders == 0) return Count(files, "file");
    if (files == 0) return Count(folders, "folder");
    return Count(files, "file") + QStringLiteral(" and ") + Count(folders, "folder");
}

QStringList ShownNames(const QStringList& paths) {
    const QString common = CommonFolder(paths);
    QStringList out;
    for (const QString& p : paths) {
        const QString below = common.isEmpty() ? QString() : p.mid(common.size());
        // A path equal to the common folder is shown in full, and "C:\a\b\f" under "C:\a\" is
        // shown as "b\f".
        out << (below.isEmpty() ? p : below);
    }
    return out;
}

} // namespace TheseFiles
