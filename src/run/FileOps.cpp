/*
 * Holds one process-wide table of purge permissions and protected places, and decides for each
 * file whether a purge may touch it. InitExcludedExtensions sets every sensitive-extension
 * permission to one value, resets the other-names permission to Ask, and reads again the program
 * folders and active swap files. The query functions read those places on first use if Init has
 * not run. ExcludedFile checks in a fixed order: Recycle Bin desktop.ini, program folder, swap
 * file, then extension permission. ResultText turns an exclusion code or a purge status into
 * report text.
 */
#include "run/FileOps.h"

#include "platform/Platform.h"
#include "selection/Filespec.h"
#include "selection/folder.h"
#include "support/StrProc.h"

#include <QCoreApplication>
#include <QList>
#include <array>

namespace FileOps {

namespace {

// A folder can match either by its lower-case path or by its file identity, so another spelling or
// drive letter of the same folder is still caught.
struct Place {
    QString lowerPath; // drive path, lower case, ending in "\"
    platform::FileId id;
};

struct Table {
    // This array is indexed by position in SensitiveExtensions(), so the list and
    // kNumSensitiveExtensions must stay in step. It is all zero until InitExcludedExtensions fills
    // it.
    std::array<qint16, kNumSensitiveExtensions> permission{};
    qint16 otherNames = PermissionAsk;
    bool placesRead = false;
    QList<Place> programFolders; // the executable's folder and the data folder
    QList<platform::FileId> swapFiles;
};

// A function-local static, built on first use and shared by every caller.
Table& table() {
    static Table t;
    return t;
}

// The lists are cleared first, so a second call replaces the places instead of adding to them. A
// program folder is kept even without a valid id and then matches by path alone. A swap file is
// kept only with a valid id, because swap files match only by identity.
void ReadPlaces() {
    Table& t = table();
    platform::Platform& p = platform::current();
    t.programFolders.clear();
    t.swapFiles.clear();
    QStringList natives{p.programFolder()};
    // The executable's folder is added only when a QCoreApplication exists.
    if (QCoreApplication::instance()) natives << QCoreApplication::applicationDirPath();
    for (const QString& native : natives) {
        QString drive = p.toDrivePath(native);
        if (drive.isEmpty()) continue;
        StrProc::AddBackslash(drive);
        t.programFolders << Place{StrProc::LowerCaseAccented(drive), p.fileId(drive)};
    }
    for (const QByteArray& native : p.activeSwapFiles()) {
        const QString drive = p.toDrivePath(native);
        if (drive.isEmpty()) continue;
        const platform::FileId id = p.fileId(drive);
        if (id.valid) t.swapFiles << id;
    }
    t.placesRead = true;
}

// Matching ignores case by lowering the extension first. For example, "EXE" becomes "exe" and
// gives index 5; an extension not in the list gives -1.
int IndexOf(const QString& strExtension) {
    return int(SensitiveExtensions().indexOf(StrProc::LowerCaseAccented(strExtension)));
}


} // namespace

// An invalid id on either side never matches, so two files that could not be identified are not
// taken as the same file.
bool SameFile(const platform::FileId& a, const platform::FileId& b) {
    return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}

const QStringList& SensitiveExtensions() {
    static const QStringList list{QStringLiteral("bat"), QStringLiteral("bin"), QStringLiteral("com"),
                                  QStringLiteral("dll"), QStringLiteral("drv"), QStringLiteral("exe"),
                                  QStringLiteral("ini"), QStringLiteral("ovl"), QStringLiteral("pif"),
                                  QStringLiteral("sys"), QStringLiteral("ocx"), QStringLiteral("kbd")};
    return list;
}

// Each call also reads the places again, so the swap files reflect the moment the run begins.
void InitExcludedExtensions(qint16 intPermission) {
    table().permission.fill(intPermission);
    table().otherNames = PermissionAsk;
    ReadPlaces();
}

void SetExtensionPermission(const QString& strExtension, qint16 intPermission) {
    const int i = IndexOf(strExtension);
    // An extension that is not in the list is ignored.
    if (i >= 0) table().permission[size_t(i)] = intPermission;
}

qint16 OtherNamesPermission() { return table().otherNames; }

void SetOtherNamesPermission(qint16 intPermission) { table().otherNames = intPermission; }

qint16 ExtensionPermission(const QString& strExtension) {
    const int i = IndexOf(strExtension);
    // An extension that is not in the list reads as Ask, which ExcludedFile then treats as
    // purgeable.
    return i >= 0 ? table().permission[size_t(i)] : qint16(PermissionAsk);
}

// Matches the folder itself, not its subfolders. A valid id from the caller saves looking the
// identity up again.
bool IsProgramFolder(const QString& strFolder, const platform::FileId& id) {
    Table& t = table();
    if (!t.placesRead) ReadPlaces();
    QString folderPart = strFolder;
    StrProc::AddBackslash(folderPart);
    const QString lower = StrProc::LowerCaseAccented(folderPart);
    // The same folder reached under another spelling or drive letter.
    const platform::FileId folder = id.valid ? id : platform::current().fileId(folderPart);
    for (const Place& place : t.programFolders)
        if (place.lowerPath == lower || SameFile(place.id, folder)) return true;
    return false;
}

// True when strFolder is a program folder or one of its ancestors, by path prefix only. For
// example, "c:\" holds "c:\app\", but "c:\ap\" does not, because both paths end in a backslash.
bool HoldsProgramFolder(const QString& strFolder) {
    Table& t = table();
    if (!t.placesRead) ReadPlaces();
    QString folderPart = strFolder;
    StrProc::AddBackslash(folderPart);
    const QString lower = StrProc::LowerCaseAccented(folderPart);
    for (const Place& place : t.programFolders)
        if (place.lowerPath.startsWith(lower)) return true;
    return false;
}

bool IsActiveSwapFile(const platform::FileId& id) {
    Table& t = table();
    if (!t.placesRead) ReadPlaces();
    for (const platform::FileId& swap : t.swapFiles)
        if (SameFile(swap, id)) return true;
    return false;
}

// Looks up the file and folder ids itself. An empty folder part gives an invalid folder id, so
// only the path comparison can match the program folder.
qint16 ExcludedFile(const QString& strCurrentFile) {
    const QString folderPart = Filespec::GetFolderPart(strCurrentFile);
    platform::Platform& p = platform::current();
    return ExcludedFile(strCurrentFile, p.fileId(strCurrentFile), folderPart.isEmpty() ? platform::FileId() : p.fileId(folderPart),
                        !folder::RecycleBinRoot(strCurrentFile).isEmpty());
}

qint16 ExcludedFile(const QString& strCurrentFile, const platform::FileId& file, const platform::FileId& folder,
                    bool inRecycleBin) {
    Table& t = table();
    if (!t.placesRead) ReadPlaces();
    const QString lower = StrProc::LowerCaseAccented(strCurrentFile);
    const QString name = Filespec::GetFileName(lower);
    // A desktop.ini file is excluded only inside a Recycle Bin; elsewhere it goes through the
    // remaining tests.
    if (inRecycleBin && name == QLatin1String("desktop.ini")) return RecycleBinDesktopIni;
    // The program's own folder, under any spelling or drive letter.
    const QString lowerFolder = Filespec::GetFolderPart(lower);
    // Only the file's own folder is compared, so a file in a subfolder of a program folder does
    // not match here.
    for (const Place& place : t.programFolders)
        if (place.lowerPath == lowerFolder || SameFile(place.id, folder)) return InProgramFolder;
    // A swap file in use is one whatever its name.
    for (const platform::FileId& swap : t.swapFiles)
        if (SameFile(swap, file)) return SwapFile;
    const QString extension = Filespec::GetExtension(lower);
    // A file without an extension may be purged as soon as the identity checks pass, before any
    // name check.
    if (extension.isEmpty()) return MayBePurged;
    if (name == QLatin1String("pagefile.sys") || extension == QLatin1String("swp")) return SwapFile;
    // Allowed or Refused decides at once. Any other permission asks only for listed extensions:
    // "txt" gives MayBePurged, while "dll" set to Ask gives SensitiveAsk.
    switch (ExtensionPermission(extension)) {
    case PermissionRefused:
        return SensitiveRefused;
    case PermissionAllowed:
        return MayBePurged;
    default:
        return IndexOf(extension) >= 0 ? qint16(SensitiveAsk) : qint16(MayBePurged);
    }
}

// Negative literals are purge status codes and the named cases are ExcludedFile results; any other
// value gives " not purged.". strExtension is used only in the SensitiveAsk text.
QString ResultText(qint16 intResult, const QString& strExtension) {
    switch (intResult) {
    case -54:
        return QStringLiteral(": file is a system file, not purged.");
    case -53:
        return QStringLiteral(": file is a read-only file, not purged.") + QStringLiteral("\r\n") +
               QStringLiteral("(Perhaps file is in use by another program.)");
    case -13:
        return QStringLiteral(": overwritten, but it could not be read back to verify it, so it was kept.");
    case -12:
        return QStringLiteral(": overwritten, but it did not read back as written, so it was kept.");
    case -11:
        return QStringLiteral(": error when restoring filesize.");
    case -9:
        return QStringLiteral(": invalid cluster size.");
    case -8:
        return QStringLiteral(": invalid purge type.");
    case -7:
        return QStringLiteral(": error when flushing file.");
    case -4:
        return QStringLiteral(": file overwritten but not deleted.");
    case -3:
        return QStringLiteral(": error when writing to file.");
    case -2:
        return QStringLiteral(": unable to open file for writing.");
    case -1:
        return QStringLiteral(": empty file name.");
    case InProgramFolder:
        return QStringLiteral(": a file in the current application folder, not purged.");
    case SwapFile:
        return QStringLiteral(": the page file (swap file), not purged.");
    case RecycleBinDesktopIni:
        return QStringLiteral(": a desktop.ini file in the Recycle Bin, not purged.");
    case SensitiveAsk:
        return QStringLiteral(": ") + QLatin1Char('"') + strExtension + QLatin1Char('"') +
               QStringLiteral(" files are not purged.");
    case OtherNames:
        return QStringLiteral(": file has other names (hard links), not purged.");
    default:
        return QStringLiteral(" not purged.");
    }
}

} // namespace FileOps
