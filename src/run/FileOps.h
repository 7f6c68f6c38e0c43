#pragma once
// Which selected files a purge must never touch or must ask about first, the
// per-run permissions of the sensitive extensions, and the report text of
// every file result.

#include "platform/Platform.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace FileOps {

// Results of ExcludedFile.
enum Exclusion : qint16 {
    MayBePurged = 0,
    InProgramFolder = 1,
    SwapFile = 2,
    RecycleBinDesktopIni = 5,
    SensitiveAsk = 7,
    SensitiveRefused = 8,
    // A file with other names (hard links), which would keep its data:
    // passed over unless the user agreed.
    OtherNames = 9,
};

// Permission values of a sensitive extension.
enum Permission : qint16 {
    PermissionAsk = 0,
    PermissionAllowed = 1,
    PermissionRefused = -1,
};

constexpr int kNumSensitiveExtensions = 12;

// "bat", "bin", "com", "dll", "drv", "exe", "ini", "ovl", "pif", "sys", "ocx", "kbd".
const QStringList& SensitiveExtensions();

// Fills the table and gives every extension the permission; also reads
// again which files are the system's swap files and the program's folders.
void InitExcludedExtensions(qint16 intPermission);
// Sets one listed extension's permission; an unlisted one is ignored.
void SetExtensionPermission(const QString& strExtension, qint16 intPermission);
// Whether files with other names may be purged in this run (PermissionAsk
// until the user answers; set back by InitExcludedExtensions).
qint16 OtherNamesPermission();
void SetOtherNamesPermission(qint16 intPermission);
// PermissionAsk for an unlisted extension too.
qint16 ExtensionPermission(const QString& strExtension);

// True when both identities are known and name the same file or folder.
bool SameFile(const platform::FileId& a, const platform::FileId& b);

// The exclusion result of a file (a full drive path).
qint16 ExcludedFile(const QString& strCurrentFile);
// The same for a listed file, whose identity and its folder's the walk
// knows, so that nothing is looked up by name; inRecycleBin: it lies in a
// Recycle Bin.
qint16 ExcludedFile(const QString& strCurrentFile, const platform::FileId& file, const platform::FileId& folder,
                    bool inRecycleBin);

// The program's own folder (or the folder of its data), under any spelling;
// its identity when known, else looked up.
bool IsProgramFolder(const QString& strFolder, const platform::FileId& id = {});
// The program's own folder or one that holds it, by its drive path: a
// folder not to be renamed while the program runs.
bool HoldsProgramFolder(const QString& strFolder);
// A swap file the system is using now, whatever its name.
bool IsActiveSwapFile(const platform::FileId& id);

// The text written behind a file's name in the report for a result of the
// purge or of the exclusion test; strExtension is used by 7.
QString ResultText(qint16 intResult, const QString& strExtension);

} // namespace FileOps
