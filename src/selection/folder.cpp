#include "selection/folder.h"

#include "platform/Platform.h"
#include "selection/Filespec.h"
#include "support/Descent.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <cerrno>

namespace folder {

namespace {

// The error the program has always treated as "permission denied".
bool IsPermissionDenied(int error) { return error == EACCES || error == EPERM; }

QString Describe(int error) {
    QString text = platform::current().errorText(error);
    if (text.isEmpty()) text = QStringLiteral("Error ") + QString::number(error);
    return text;
}

// Counts a tree's matching files, descending as every walk does.
class TreeCount : public Descent::Visitor {
  public:
    QString top;
    QString spec;
    qint32 limit = 0;
    bool withSize = false;
    bool skipProtected = false;
    qint32 folderLimit = 0;
    qint32 foldersEntered = 0;
    bool stopped = false;
    qint64* count = nullptr;
    double* size = nullptr;
    qint64* errors = nullptr;

    Descent::Action Files(Descent& d) override {
        ++foldersEntered;
        for (const platform::Entry& file : d.Listing().files) {
            if (!Filespec::MatchesFilespec(file.name, spec, false)) continue;
            ++*count;
            if (withSize) *size += double(file.size);
            if (limit > 0 && *count >= limit) {
                stopped = true;
                return Descent::Stop;
            }
        }
        DoEventsThrottled();
        return Descent::Continue;
    }
    bool Wants(const Descent& d, const platform::Entry& sub) override {
        if (folderLimit > 0 && foldersEntered >= folderLimit) {
            stopped = true;
            return false;
        }
        return !(skipProtected && IsProtectedFolder(d.PathOf(sub)));
    }
    Descent::Action Missed(Descent&, const QString& path, int error) override {
        // A subfolder removed since its parent was listed holds nothing to
        // count, and one of another mount or put in its place is not walked;
        // anything else could not be read.
        if (path == top || (error != ENOENT && error != EXDEV && error != ESTALE)) ++*errors;
        return Descent::Continue;
    }
    Descent::Action After(Descent&, const platform::Entry&, bool) override {
        return stopped ? Descent::Stop : Descent::Continue;
    }
};

// A path whose removal could reach beyond the folder it names: a drive's
// root, or one written with "." or ".." components.
bool IsUnsafeToRemove(const QString& path) {
    if (path.size() < 2 || path.at(1) != QLatin1Char(':')) return true;
    const QStringList parts = path.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return true;
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String("..")) return true;
    return false;
}

// True when the tree holds a read-only file or folder (the folder itself
// included) or cannot be read through.
bool HoldsReadOnlyItem(const QString& path) {
    platform::Platform& p = platform::current();
    const int attributes = p.attributes(path);
    if (attributes < 0 || (attributes & platform::AttrReadOnly)) return true;
    platform::Listing listing;
    int error = 0;
    if (!p.listFolder(path, listing, error)) return true;
    for (const platform::Entry& file : listing.files) {
        const int a = p.attributes(file.path);
        if (a >= 0 && (a & platform::AttrReadOnly)) return true;
    }
    for (const platform::Entry& sub : listing.folders)
        if (HoldsReadOnlyItem(sub.path)) return true;
    return false;
}

} // namespace

qint32 CountMatchingFiles(const QString& strFolder, const QString& strFilespec, bool blnStopAtFirst,
                          bool blnShowError, QString& strErrorText, double& dblTotalSize,
                          bool& blnPermissionDenied) {
    blnPermissionDenied = false;
    strErrorText.clear();
    const bool blnWantSize = dblTotalSize == -1;
    platform::Listing listing;
    int error = 0;
    if (!platform::current().listFolder(strFolder, listing, error)) {
        // A size that was asked for never comes back as the -1 of the request.
        if (blnWantSize) dblTotalSize = 0;
        if (IsPermissionDenied(error)) {
            blnPermissionDenied = true;
            return 0;
        }
        strErrorText = Describe(error);
        if (blnShowError) MsgBox(strErrorText, vbOKOnly | vbExclamation, QStringLiteral("Error"));
        return -1;
    }
    if (strFilespec == QLatin1String("*.*") && !blnWantSize) return qint32(listing.files.size());

    dblTotalSize = 0;
    qint32 count = 0;
    for (const platform::Entry& file : listing.files) {
        if (Filespec::MatchesFilespec(file.name, strFilespec, false)) {
            ++count;
            if (blnWantSize) dblTotalSize += double(file.size);
            if (blnStopAtFirst) break;
        }
        DoEventsThrottled();
    }
    return count;
}

void GetNumFilesInAllSubfolders(bool blnTop, const QString& strFolder, const QString& strFilespec,
                                qint64& lngCount, qint32& lngLimitStatus, bool blnSizeFlag, double& dblSize,
                                qint64& lngErrorCount, bool blnSkipProtected, qint32 lngFolderLimit) {
    if (blnTop) {
        lngCount = 0;
        dblSize = 0;
        lngErrorCount = 0;
    }
    TreeCount t;
    t.spec = strFilespec;
    t.limit = lngLimitStatus;
    t.withSize = blnSizeFlag;
    t.skipProtected = blnSkipProtected;
    t.folderLimit = lngFolderLimit;
    t.count = &lngCount;
    t.size = &dblSize;
    t.errors = &lngErrorCount;
    t.top = strFolder;
    StrProc::AddBackslash(t.top);
    Descent(t).Run(t.top);
    lngLimitStatus = t.stopped ? kLimitReached : kFinished;
}

bool AnyMatchingFileInTree(const QString& strFolder, const QString& strFilespec, bool& blnUnreadable) {
    qint64 count = 0;
    qint32 status = 1;
    double size = 0;
    qint64 errors = 0;
    GetNumFilesInAllSubfolders(true, strFolder, strFilespec, count, status, false, size, errors, false, 0);
    blnUnreadable = errors > 0;
    return count > 0;
}

qint32 CountSubfolders(const QString& strFolder, QString& strErrorText) {
    strErrorText.clear();
    QString path = strFolder;
    StrProc::AddBackslash(path);
    platform::Listing listing;
    int error = 0;
    if (!platform::current().listFolder(path, listing, error)) {
        strErrorText = Describe(error);
        return -1;
    }
    return qint32(listing.folders.size());
}

bool FolderIsEmpty(const QString& strFolder, bool& blnPermissionDenied) {
    blnPermissionDenied = false;
    platform::Listing listing;
    int error = 0;
    if (!platform::current().listFolder(strFolder, listing, error)) {
        blnPermissionDenied = IsPermissionDenied(error);
        return true;
    }
    // A link or a special file is something the empty-folder removal must
    // not take with it.
    return listing.files.isEmpty() && listing.folders.isEmpty() && listing.others == 0;
}

bool DeleteFolder(const QString& strFolder, QString& strErrorText, bool blnForce) {
    QString path = strFolder;
    while (path.size() >= 4 && path.endsWith(QLatin1Char('\\'))) path.chop(1);
    strErrorText.clear();
    platform::Platform& p = platform::current();
    if (IsUnsafeToRemove(path)) {
        strErrorText = Describe(EPERM);
        return false;
    }
    const platform::Kind kind = p.kind(path);
    if (kind != platform::Kind::Folder) {
        strErrorText = Describe(kind == platform::Kind::Missing ? ENOENT : ENOTDIR);
        return false;
    }
    if (!blnForce && HoldsReadOnlyItem(path)) {
        strErrorText = Describe(EACCES);
        return false;
    }
    int error = 0;
    const bool removed = p.removeFolderTree(path, error);
    // Success is judged by what is left on the disk, not by the call.
    if (p.kind(path) == platform::Kind::Missing) return true;
    strErrorText = Describe(removed || error == 0 ? EEXIST : error);
    return false;
}

namespace {

const char* const kRecycleFolderNames[] = {"$RECYCLE.BIN", "RECYCLER", "RECYCLED"};

QString WithoutTrailingBackslash(QString path) {
    while (path.size() > 3 && path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path;
}

} // namespace

namespace {

// The top of this user's trash that holds the path; empty when none does.
QString TrashRoot(const QString& strPath) {
    platform::Platform& p = platform::current();
    if (!p.isInRecycleBin(strPath)) return {};
    QString path = WithoutTrailingBackslash(strPath);
    while (path.size() > 3) {
        if (p.isTrashFolder(path)) return path + QLatin1Char('\\');
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 2) break;
        path = WithoutTrailingBackslash(path.left(cut));
    }
    return {};
}

} // namespace

namespace {

// The name of the path's first folder below the drive's root.
QString FirstFolderName(const QString& strPath) {
    const QString rest = strPath.mid(3);
    const qsizetype cut = rest.indexOf(QLatin1Char('\\'));
    return cut < 0 ? rest : rest.left(cut);
}

} // namespace

bool IsRecycleBinFolder(const QString& strPath) { return !RecycleBinRoot(strPath).isEmpty(); }

QString RecycleBinRoot(const QString& strPath) {
    // A Recycle Bin is the folder of that whole name at a drive's root; a
    // user's "Recycled art", or a "$RECYCLE.BIN" deep in copied data, is not.
    if (strPath.size() >= 3 && strPath.at(1) == QLatin1Char(':') && strPath.at(2) == QLatin1Char('\\')) {
        const QString first = FirstFolderName(strPath);
        for (const char* name : kRecycleFolderNames)
            if (first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return strPath.left(3 + first.size()) + QLatin1Char('\\');
    }
    return TrashRoot(strPath);
}

void ProtectedFolderName(const QString& strPath, QString& strName) {
    strName.clear();
    if (IsRecycleBinFolder(strPath)) {
        strName = QStringLiteral("Recycle Bin");
        return;
    }
    static const char* const kProtected[] = {"Users", "Windows", "Program Files", "Documents and Settings",
                                             "System Volume Information"};
    const QString upper = strPath.mid(3).toUpper();
    for (const char* name : kProtected) {
        const QString n = QLatin1String(name);
        if (upper.left(n.size()) == n.toUpper()) {
            strName = n;
            return;
        }
    }
}

bool IsProtectedFolder(const QString& strPath) {
    QString name;
    ProtectedFolderName(strPath, name);
    return !name.isEmpty();
}

} // namespace folder
