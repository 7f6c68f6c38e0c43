#include "purge/PurgeRecycleBinUi.h"

#include "app/frmMain.h"
#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"
#include "purge/frmTypeOfPurge.h"
#include "purge/TrashCache.h"
#include "run/FileOps.h"
#include "run/PurgeOptions.h"
#include "run/frmReport.h"
#include "selection/folder.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QSet>
#include <vector>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A trash always holds its "files" and "info" folders; it is empty when
// neither holds anything.
bool TrashIsEmpty(const QString& bin) {
    for (const char* part : {"files", "info"}) {
        bool denied = false;
        if (!folder::FolderIsEmpty(bin + QLatin1String(part), denied) || denied) return false;
    }
    return true;
}

// Every pass of the chosen purge over one listed file of a held folder,
// deleted after the last. A file with other names stays: the silent purge
// asks nothing, and their data is not the Recycle Bin's.
bool PurgeOneFile(const platform::HeldFolder& folder, const platform::Entry& file, const QString& path) {
    platform::Platform& os = platform::current();
    platform::HeldFile held;
    int error = 0;
    if (!os.holdListedFile(folder, file, path, held, error)) return false;
    bool purged = false;
    if (held.links == 1) {
        const frmTypeOfPurge& type = frmTypeOfPurge::instance();
        FilePurge::PassPlan plan;
        plan.purgeType = type.GetPurgeType();
        plan.passes = type.GetNumberOfPasses();
        plan.blockSize = GetClusterSize(path.left(1).toUpper());
        int passesDone = 0;
        purged = FilePurge::PurgeListedFile(held, plan, {}, passesDone) == FilePurge::PurgeOk &&
                 passesDone == plan.passes;
    }
    os.releaseFile(held);
    return purged;
}

// Opens a subfolder of a held folder by its listed name; false when it has none.
bool OpenListedFolder(const platform::HeldFolder& parent, const platform::Listing& listing, const QString& name,
                      platform::HeldFolder& out) {
    for (const platform::Entry& sub : listing.folders) {
        int error = 0;
        if (sub.name == name) return platform::current().openSubfolder(parent, sub, out, error);
    }
    return false;
}

// A trash item is its data under "files" and its information file under
// "info": the information goes only with the data, so that an item that
// could not be purged stays whole for the desktop to show and restore. The
// trash is opened once; everything in it is reached through its handle.
void PurgeTrash(const QString& bin, frmReport& report, bool hadCache, bool& cachePurged) {
    platform::Platform& os = platform::current();
    platform::HeldFolder trash;
    platform::Listing top;
    int error = 0;
    if (!os.openFolder(bin, trash, error)) return;
    const auto done = [&] { os.closeFolder(trash); };
    if (!os.listHeldFolder(trash, bin, top, error)) return done();
    for (const platform::Entry& sub : top.folders) {
        if (sub.name == QLatin1String("info")) continue;
        // "files", and what the desktop keeps aside while it empties the trash.
        platform::HeldFolder held;
        if (os.openSubfolder(trash, sub, held, error)) {
            report.VQesPurgeRecursive(held, bin + sub.name + QLatin1Char('\\'), QStringLiteral("*.*"));
            os.closeFolder(held);
        }
    }
    // What is left of the items after their purge.
    QSet<QString> left;
    platform::HeldFolder files, info;
    platform::Listing filesNow, infoNow;
    if (OpenListedFolder(trash, top, QStringLiteral("files"), files) &&
        os.listHeldFolder(files, bin + QStringLiteral("files\\"), filesNow, error)) {
        for (const platform::Entry& e : filesNow.files) left.insert(e.name);
        for (const platform::Entry& e : filesNow.folders) left.insert(e.name);
    }
    os.closeFolder(files);
    const QString infoPath = bin + QStringLiteral("info\\");
    if (OpenListedFolder(trash, top, QStringLiteral("info"), info) && os.listHeldFolder(info, infoPath, infoNow, error)) {
        const QString suffix = QStringLiteral(".trashinfo");
        std::vector<char> going(size_t(infoNow.files.size()));
        for (qsizetype i = 0; i < infoNow.files.size(); ++i) {
            const QString& name = infoNow.files[i].name;
            going[size_t(i)] = !(name.endsWith(suffix) && left.contains(name.chopped(suffix.size())));
        }
        FolderNames names;
        names.Hide(info, infoNow, going, {});
        for (qsizetype i = 0; i < infoNow.files.size(); ++i) {
            DoEventsThrottled();
            const platform::Entry& file = infoNow.files[i];
            if (going[size_t(i)] && PurgeOneFile(info, file, infoPath + file.name)) ++report.lngNumFilesPurged;
        }
    }
    os.closeFolder(info);
    // The trash's own cache is purged, and written again for what remains.
    for (const platform::Entry& file : top.files)
        if (hadCache && file.name == TrashCache::FileName())
            cachePurged = PurgeOneFile(trash, file, bin + file.name);
    done();
}

} // namespace

void PurgeRecycleBin(const QString& strRecycleFolder, frmMain* progressWindow) {
    QString bin = strRecycleFolder;
    StrProc::AddBackslash(bin);
    const QString letter = bin.left(1).toUpper();
    const QString title = QStringLiteral("Purge files in Recycle Bin deleted from Drive ") + letter;
    platform::Platform& os = platform::current();
    const bool trash = os.isTrashFolder(bin);

    QString errorText;
    const qint32 subfolders = folder::CountSubfolders(bin, errorText);
    if (!errorText.isEmpty() || subfolders < 0) {
        MsgBox(QStringLiteral("Cannot access Recycle Bin for Drive ") + letter + QLatin1Char(':') + kCrLf + errorText,
               vbOKOnly | vbExclamation, title);
        return;
    }
    if (subfolders == 0 || (trash && TrashIsEmpty(bin))) {
        MsgBox(QStringLiteral("The Recycle Bin is empty."), vbOKOnly, title);
        return;
    }

    qint64 lngNumFilesInRecycleBin = 0, lngNumDesktopIniFilesInRecycleBin = 0, errors = 0;
    qint32 status = 0;
    double size = 0;
    folder::GetNumFilesInAllSubfolders(true, bin, QStringLiteral("*.*"), lngNumFilesInRecycleBin, status, true, size,
                                       errors, false, 0);
    const double binBytes = size;
    status = 0;
    folder::GetNumFilesInAllSubfolders(true, bin, QStringLiteral("desktop.ini"), lngNumDesktopIniFilesInRecycleBin,
                                       status, false, size, errors, false, 0);
    // The trash's own cache is no deleted item: it is purged, and written
    // again for what remains, but not counted.
    const QByteArray cache = trash ? TrashCache::Read(bin) : QByteArray();
    const bool hadCache = trash && os.kind(bin + TrashCache::FileName()) == platform::Kind::File;
    const qint64 lngNumFilesToBePurged =
        lngNumFilesInRecycleBin - lngNumDesktopIniFilesInRecycleBin - (hadCache ? 1 : 0);
    if (lngNumFilesToBePurged <= 0) {
        MsgBox(QStringLiteral("The Recycle Bin does not contain any files which were deleted from Drive ") + letter +
                   QLatin1Char('.'),
               vbOKOnly, title);
        return;
    }
    const QString question =
        lngNumFilesToBePurged > 2
            ? QStringLiteral("There are files or folders in the Recycle Bin which were deleted from Drive ") + letter +
                  QLatin1Char('.') + kCrLf + QStringLiteral("Are you sure you wish to purge these files?")
            : QStringLiteral("There is one file or folder in the Recycle Bin which was deleted from Drive ") + letter +
                  QLatin1Char('.') + kCrLf + QStringLiteral("Are you sure you wish to purge this file?");
    if (MsgBox(question, vbYesNo, title) != vbYes) return;

    MainState& m = Main();
    frmReport& report = frmReport::instance();
    report.blnPurgeFiles = true;
    report.ClearReport();
    const bool savedDateRestriction = m.blnDateRestriction;
    const bool savedSubdirectories = m.blnSubdirectories;
    const bool savedPurging = m.blnPurgingRecycleBin;
    m.blnDateRestriction = false;
    m.blnSubdirectories = true;
    m.blnPurgingRecycleBin = true;

    PurgeOptions& o = Options();
    o.blnPurgeSlackOnly = false;
    o.blnDoNotDeletePurgedFiles = false;
    o.blnOKToPurgeReadOnlyFiles = true;
    o.blnOKToPurgeSystemFiles = true;
    o.blnOKToPurgeSensitiveFiles = true;
    o.blnFolderNamesOnly = false;
    o.blnConfirmFiles = false;
    o.blnDeleteEmptyFolders = true;
    GetClusterSize(letter);

    report.lngNumFilesPurged = 0;
    report.intNumFoldersRemoved = 0;
    report.blnStop = false;
    FileOps::InitExcludedExtensions(FileOps::PermissionAsk);
    if (progressWindow)
        progressWindow->StartRunProgress(lngNumFilesToBePurged, binBytes, letter.isEmpty() ? QChar() : letter.at(0),
                                         [&report] { return report.lngNumFilesPurged; });
    if (trash) {
        bool cachePurged = false;
        PurgeTrash(bin, report, hadCache, cachePurged);
        if (cachePurged) TrashCache::Rewrite(bin, cache);
    } else {
        report.VQesPurgeRecursive(bin, QStringLiteral("*.*"), false);
    }

    if (progressWindow) progressWindow->EndRunProgress();
    m.blnDateRestriction = savedDateRestriction;
    m.blnSubdirectories = savedSubdirectories;
    m.blnPurgingRecycleBin = savedPurging;
    report.blnPurgeFiles = false;

    const qint64 purged = report.lngNumFilesPurged;
    QString result;
    if (purged > 2)
        result = QLatin1Char(' ') + QString::number(purged) + QStringLiteral(" files in the Recycle Bin for Drive ") +
                 letter + QStringLiteral(" have been purged.");
    else if (purged > 0)
        result = QStringLiteral("One file in the Recycle Bin for Drive ") + letter + QStringLiteral(" has been purged.");
    else
        result = QStringLiteral("No file in the Recycle Bin for Drive ") + letter + QStringLiteral(" has been purged.");
    // Files passed over (in use, or failing) are not hidden behind a success.
    const qint64 left = lngNumFilesToBePurged - purged;
    if (left > 0 && purged < lngNumFilesToBePurged)
        result += kCrLf + QString::number(left) + QStringLiteral(" file") + PluralSuffix(left) +
                  QStringLiteral(" could not be purged.");
    MsgBox(result, vbOKOnly, title);
}
