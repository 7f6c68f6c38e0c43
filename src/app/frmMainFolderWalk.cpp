// The main window's own walk over a top folder's selected subfolders: first
// counting their files, then purging every one of them and removing the
// subfolders it empties. Files lying directly in the top folder are never
// touched, and a folder is only ever removed when nothing at all is left in it.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "purge/frmTypeOfPurge.h"
#include "run/FileOps.h"
#include "run/frmReport.h"
#include "selection/folder.h"
#include "support/FormUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Purging this much takes long enough that the label must name the file.
constexpr qint64 kLongFileBytes = 8LL << 20;
const QString kContinue = QStringLiteral("Click 'OK' to continue, or 'Cancel' to terminate this operation.");

QString WithBackslash(const QString& path) {
    QString p = path;
    StrProc::AddBackslash(p);
    return p;
}

QString WithoutBackslash(const QString& path) {
    QString p = path;
    while (p.size() > 3 && p.endsWith(QLatin1Char('\\'))) p.chop(1);
    return p;
}

bool SameFolder(const QString& a, const QString& b) {
    return WithoutBackslash(a).compare(WithoutBackslash(b), Qt::CaseInsensitive) == 0;
}

qint64 MonotonicMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

} // namespace

QString frmMain::FolderPurgeProgress() const {
    const qint32 purged = frmReport::instance().lngNumFilesPurged;
    if (purged < 2 || lngFolderPurgeCount <= 0) return {};
    const QLocale locale;
    const qint64 percent = qint64(purged) * 100 / lngFolderPurgeCount;
    return locale.toString(purged) + QStringLiteral(" files purged (") + locale.toString(percent) +
           QStringLiteral("% of ") + locale.toString(lngFolderPurgeCount) + QStringLiteral("). ");
}

bool frmMain::ContinueFolderPurge(const QString& strCaption, const QString& strProgress) {
    if (MsgBox(strProgress + kContinue, vbOKCancel, strCaption) == vbOK) {
        blnStop = false;
        return true;
    }
    blnStop = true;
    SetCaption(lblPurgeFoldersMessage, QString());
    return false;
}

// The label follows the walk at most every 50 ms, so that showing it never
// costs more than the purge of a small file.
bool frmMain::LabelIsDue(bool blnForce) const {
    return blnForce || MonotonicMs() - lngFolderLabelShownAt >= 50;
}

void frmMain::ShowFolderPurgeLabel(const QString& strText) {
    lngFolderLabelShownAt = MonotonicMs();
    SetCaption(lblPurgeFoldersMessage, strText);
    lblPurgeFoldersMessage->raise();
}

// The count so far, in the tens the counting label moves in.
void frmMain::ShowFolderCountLabel() {
    const qint32 shown = lngFolderPurgeCount - lngFolderPurgeCount % 10;
    if (shown <= 0) return;
    lngFolderLabelShownAt = MonotonicMs();
    SetCaption(lblPurgeFoldersMessage,
               QStringLiteral("Now counting number of files to purge:") + QLatin1Char(' ') + QString::number(shown));
}

// A subfolder is walked when it is a selected folder or lies below one; a
// sibling whose name merely begins like a selected one is not.
bool frmMain::SelectedForFolderPurge(const QString& strPath) const {
    const QString path = WithoutBackslash(strPath);
    for (qsizetype i = 0; i < qMin<qsizetype>(intNumSelectedFolders, strSelectedFolders.size()); ++i) {
        const QString selected = WithoutBackslash(strSelectedFolders.at(i));
        if (selected.isEmpty()) continue;
        if (path.compare(selected, Qt::CaseInsensitive) == 0 ||
            path.startsWith(WithBackslash(selected), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void frmMain::VQesPurgeRecursive2(const QString& strFolder, qint16 intSelectedFolders, const QString& strCaption) {
    // An F10 that came between two folders is answered here, like any other.
    if (blnStop && !ContinueFolderPurge(strCaption, FolderPurgeProgress())) return;
    if (strFolder.size() < 3) return;

    frmReport& report = frmReport::instance();
    platform::Platform& os = platform::current();
    const QString folderPath = WithBackslash(strFolder);
    GetClusterSize(QString(folderPath.at(0).toUpper()));
    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    const qint16 intPurgeType = type.GetPurgeType();
    const qint16 intNumPasses = type.GetNumberOfPasses();

    platform::Listing listing;
    int error = 0;
    // A folder that cannot be read keeps its files; its removal fails below
    // and is counted.
    if (!os.listFolderWithoutTimes(folderPath, listing, error)) return;
    std::vector<platform::FileId> folderIds;
    folderIds.reserve(size_t(listing.folders.size()));
    for (const platform::Entry& sub : listing.folders) folderIds.push_back(os.fileId(sub.path));

    // The folder purge acts on the selected subfolders only.
    // The program's own files stay, and so does a swap file in use: only
    // what truly is one, not every file whose name ends in ".swp".
    const bool topFolder = SameFolder(folderPath, strTopFolder);
    const bool programFolder = !topFolder && !listing.files.isEmpty() && FileOps::IsProgramFolder(folderPath);
    for (qsizetype i = 0; !topFolder && !programFolder && i < listing.files.size(); ++i) {
        const platform::Entry& file = listing.files[i];
        DoEventsThrottled();
        if (blnStop && !ContinueFolderPurge(strCaption, FolderPurgeProgress())) return;
        if (FileOps::IsActiveSwapFile(file.path)) continue;

        if (blnCountingOnly) {
            ++lngFolderPurgeCount;
            // Laying the label out costs more than counting ten files; the
            // count it must end on is shown once the walk is through.
            if (lngFolderPurgeCount % 10 == 0 && LabelIsDue(false)) ShowFolderCountLabel();
            continue;
        }

        // A hidden file needs nothing here: the engine clears the attributes
        // of the file it holds before it deletes it.
        // The first file of the pass replaces the count at once, and a large
        // file, which takes long, is always named; the others wait their turn.
        const bool firstOfPass = i == 0 && report.lngNumFilesPurged == 0;
        if (LabelIsDue(firstOfPass || file.size >= kLongFileBytes)) {
            bool shortened = false;
            ShowFolderPurgeLabel(FolderPurgeProgress() + QStringLiteral("Now purging") + QLatin1Char(':') + kCrLf +
                                 StrProc::ShortenWithEllipsis(platform::Platform::shownName(file.path), 65, shortened));
        }
        qint16 intResult = 0;
        for (int pass = 1; pass <= intNumPasses; ++pass) {
            FilePurge::VQesPurgeFile(file.path, intPurgeType, 1, pass == intNumPasses, true, true, intResult);
            DoEventsThrottled();
            // A failed pass is not repeated: its file is reported below.
            if (intResult < 0) break;
            if (blnStop && !ContinueFolderPurge(strCaption, QString())) return;
        }
        // A file in use is passed over without a word.
        if (intResult == FilePurge::PurgeCannotOpen) continue;
        if (intResult < 0) {
            intFolderPurgeErrors = qint16(qMin(intFolderPurgeErrors + 1, 32767));
            const QString what = intResult == FilePurge::PurgeNotDeleted
                                     ? QStringLiteral("File deletion error.  File (shown below) may be hidden.")
                                     : QStringLiteral("An error (") + QString::number(intResult) +
                                           QStringLiteral(") has been reported.");
            if (MsgBox(what + kCrLf + platform::Platform::shownName(file.path) + kCrLf + kContinue,
                       vbOKCancel, strCaption) != vbOK) {
                blnStop = true;
                SetCaption(lblPurgeFoldersMessage, QString());
                return;
            }
            continue;
        }
        ++report.lngNumFilesPurged;
    }

    for (qsizetype i = 0; i < listing.folders.size(); ++i) {
        const platform::Entry& sub = listing.folders[i];
        if (intSelectedFolders == 1 && !SelectedForFolderPurge(sub.path)) continue;
        if (folder::IsRecycleBinFolder(sub.path)) continue;
        // Replaced by a link or by something else since it was listed.
        if (!FileOps::SameFile(os.fileId(sub.path), folderIds[size_t(i)])) continue;
        VQesPurgeRecursive2(sub.path, intSelectedFolders, strCaption);
        if (blnStop) return;
        if (blnCountingOnly || SameFolder(sub.path, strTopFolder)) continue;
        // Removed only when nothing at all is left in it: a file that failed or
        // was in use, a link or any other entry keeps it.
        int removeError = 0;
        if (!os.removeEmptyFolder(sub.path, removeError))
            intFoldersNotRemoved = qint16(qMin(intFoldersNotRemoved + 1, 32767));
    }
    if (blnCountingOnly && topFolder) ShowFolderCountLabel();
}
