#pragma once
// "These files": several files and folders chosen outside the program (a
// file manager's selection, the command line), held as drive paths spelled
// as on the disk; a folder's path ends in "\". A run walks each folder that
// holds chosen ones once, taking at its top only the chosen names (by their
// exact listed names) and everything below a chosen folder.

#include <QList>
#include <QString>
#include <QStringList>

namespace TheseFiles {

inline bool IsFolder(const QString& path) { return path.endsWith(QLatin1Char('\\')); }

// Without repeats and without what lies inside another chosen folder, in
// the order given: nothing is walked twice.
QStringList WithoutOverlaps(const QStringList& paths);

// The deepest folder that holds them all, ending in "\"; empty when they lie
// on different drives.
QString CommonFolder(const QStringList& paths);

// One walk: the folder that holds chosen files and folders, and their names
// there; no names: the folder whole (a drive's root was chosen).
struct Group {
    QString folder;
    QStringList names;
};
QList<Group> Groups(const QStringList& paths);

qsizetype FileCount(const QStringList& paths);
qsizetype FolderCount(const QStringList& paths);
// "3 files and 1 folder", "2 folders", "1 file".
QString CountText(const QStringList& paths);
// The names below the common folder, for showing ("a.txt", "photos\").
QStringList ShownNames(const QStringList& paths);

} // namespace TheseFiles
