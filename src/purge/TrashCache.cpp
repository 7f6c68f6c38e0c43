/*
 * Reads, filters and writes again the trash's "directorysizes" cache through the current platform.
 * Read must run before the purge, because the purge deletes the file. After the purge, Rewrite
 * writes a new file only when the old one is gone. It keeps just the lines (from Remaining) whose
 * percent-decoded folder still exists under "files".
 */
#include "purge/TrashCache.h"

#include "platform/Platform.h"
#include "support/StrProc.h"

#include <QList>

namespace TrashCache {

namespace {

// Adds the trailing backslash so that file and folder names can be appended directly.
QString Folder(const QString& strTrashFolder) {
    QString f = strTrashFolder;
    StrProc::AddBackslash(f);
    return f;
}

} // namespace

QString FileName() { return QStringLiteral("directorysizes"); }

QByteArray Read(const QString& strTrashFolder) {
    platform::Platform& os = platform::current();
    const QString path = Folder(strTrashFolder) + FileName();
    if (os.kind(path) != platform::Kind::File) return {};
    QByteArray content;
    int error = 0;
    // The desktop keeps it small; anything far larger is not its cache.
    if (os.fileLength(path) > (qint64(16) << 20) || !os.readTextFile(path, content, error)) return {};
    return content;
}

QByteArray Remaining(const QString& strTrashFolder, const QByteArray& oldContent) {
    platform::Platform& os = platform::current();
    const QString files = Folder(strTrashFolder) + QStringLiteral("files\\");
    QByteArray kept;
    for (const QByteArray& line : oldContent.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        // A line must split on single spaces into exactly three fields with a non-empty name. For
        // example, "4096 123 My%20Dir" is kept and decodes to "My Dir", while a line with two
        // spaces in a row gets an empty field and is dropped.
        if (fields.size() != 3 || fields.at(2).isEmpty()) continue;
        const QByteArray name = QByteArray::fromPercentEncoding(fields.at(2));
        // A name with a slash, "." or ".." would point outside "files" or at "files" itself, so
        // its line is dropped.
        if (name.isEmpty() || name.contains('/') || name == "." || name == "..") continue;
        // A line is dropped only when the platform reports its folder as Missing; any other kind
        // keeps it.
        if (os.kind(files + platform::Platform::decodeName(name)) == platform::Kind::Missing) continue;
        // Kept lines are trimmed and each ends in a newline.
        kept += line.trimmed() + '\n';
    }
    return kept;
}

bool Rewrite(const QString& strTrashFolder, const QByteArray& oldContent) {
    platform::Platform& os = platform::current();
    const QString path = Folder(strTrashFolder) + FileName();
    // A cache that could not be purged stays as it is: replacing it would
    // leave its old lines unoverwritten on the disk.
    if (oldContent.isEmpty() || os.kind(path) != platform::Kind::Missing) return true;
    const QByteArray kept = Remaining(strTrashFolder, oldContent);
    // When no lines remain, no file is created, and that still counts as success.
    if (kept.isEmpty()) return true;
    int error = 0;
    return os.writeTextFile(path, kept, error);
}

} // namespace TrashCache
