#pragma once
// The "directorysizes" cache of a freedesktop trash: one line per trashed
// folder ("size mtime name", the name percent-encoded). A purge overwrites
// and deletes it with everything else; what still stands in the trash is then
// listed again, so that the desktop's figures stay true.

#include <QByteArray>
#include <QString>

namespace TrashCache {

// The cache's file name at the top of a trash.
QString FileName();

// The cache's contents before the purge; empty when there is none.
QByteArray Read(const QString& strTrashFolder);

// The lines of oldContent whose folder still stands in the trash's "files".
QByteArray Remaining(const QString& strTrashFolder, const QByteArray& oldContent);

// After the purge: writes the remaining lines to a new cache when the old one
// is gone and some remain. True when nothing needed writing or it was written.
bool Rewrite(const QString& strTrashFolder, const QByteArray& oldContent);

} // namespace TrashCache
