// The main window's own walk over a top folder's selected subfolders: first
// counting their files, then purging every one of them and removing the
// subfolders it empties. Files lying directly in the top folder are never
// touched, and a folder is only ever removed when nothing at all is left in
// it. The walk descends as rm -r does (support/Descent.h): each folder and file
// is reached through its parent's handle by its exact listed name and acted
// on only while it is still what the listing saw; other mounts and the
// Recycle Bins are never entered.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "support/Descent.h"
#include "run/FileOps.h"
#include "run/frmReport.h"
#include "support/FormUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <QLocale>
#include <cerrno>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Purging this much takes long enough that the label must name the file.
constexpr qint64 kLongFileBytes = 8LL << 20;
const QString kContinue = QStringLiteral("Click 'OK' to continue, or 'Cancel' to terminate this operation.");

QString WithoutBackslash(const QString& path) {
    QString p = path;
    while (p.size() > 3 && p.endsWith(QLatin1Char('\\'))) p.chop(1);
    return p;
}

// A selected folder as the walk looks it up: the drive letter in upper
// case, the rest exactly as spelled (on this system "data" and "DATA" are
// two folders, and "ab" is not "a"), no backslash at its end.
QString SelectionKey(const QString& path) {
    QString key = WithoutBackslash(path);
    if (!key.isEmpty()) key[0] = key.at(0).toUpper();
    return key;
}

qint64 MonotonicMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

bool Contains(const QList<platform::FileId>& ids, const platform::FileId& id) {
    for (const platform::FileId& i : ids)
        if (FileOps::SameFile(i, id)) return true;
    return false;
}

} // namespace

QString frmMain::FolderPurgeProgress() const {
    // The counting pass has purged nothing yet, whatever an earlier run did.
    if (blnCountingOnly) return {};
    const qint64 purged = frmReport::instance().lngNumFilesPurged;
    if (purged < 2 || lngFolderPurgeCount <= 0) return {};
    const QLocale locale;
    const qint64 percent = purged * 100 / lngFolderPurgeCount;
    return locale.toString(purged) + QStringLiteral(" files purged (") + locale.toString(percent) +
           QStringLiteral("% of ") + locale.toString(lngFolderPurgeCount) + QStringLiteral("). ");
}

bool frmMain::ContinueFolderPurge(const QString& strCaption, const QString& strProgress) {
    // Quit or a close asked nothing more: the walk ends here.
    if (!blnEnding && MsgBox(strProgress + kContinue, vbOKCancel, strCaption) == vbOK) {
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
    const qint64 shown = lngFolderPurgeCount - lngFolderPurgeCount % 10;
    if (shown <= 0) return;
    lngFolderLabelShownAt = MonotonicMs();
    SetCaption(lblPurgeFoldersMessage,
               QStringLiteral("Now counting number of files to purge:") + QLatin1Char(' ') + QString::number(shown));
}

class frmMain::FolderWalk : public Descent::Visitor {
  public:
    FolderWalk(frmMain& main, qint16 intSelectedFolders, const QString& strCaption, const QString& topPath)
        : m_(main), selectedOnly_(intSelectedFolders == 1), caption_(strCaption), top_(topPath),
          bins_(platform::current().recycleBins(topPath.isEmpty() ? QChar() : topPath.at(0))) {
        for (qsizetype i = 0; i < std::min<qsizetype>(m_.intNumSelectedFolders, m_.strSelectedFolders.size()); ++i)
            selected_.insert(SelectionKey(m_.strSelectedFolders.at(i)));
        const frmTypeOfPurge& type = frmTypeOfPurge::instance();
        plan_.purgeType = type.GetPurgeType();
        plan_.passes = type.GetNumberOfPasses();
        plan_.blockSize = topPath.isEmpty() ? 0 : GetClusterSize(QString(topPath.at(0).toUpper()));
    }

    bool Wants(const Descent& d, const platform::Entry& sub) override {
        // Below the top folder the walk is inside a selected folder already;
        // the selected ones themselves are looked up in a set, as many as
        // the user ticked.
        if (selectedOnly_ && d.Depth() == 0 && !selected_.contains(SelectionKey(d.PathOf(sub)))) return false;
        // A Recycle Bin is no folder of the user's to purge whole.
        return !Contains(bins_.bins, sub.id);
    }

    Descent::Action Files(Descent& d) override;

    // The files that go without a question asked first, and the subfolders
    // to be walked and removed: their names are hidden together before the
    // first file of the folder is overwritten.
    std::vector<char> Certain(const Descent& d, bool purgeFiles) const {
        const QList<platform::Entry>& files = d.Listing().files;
        std::vector<char> certain(size_t(files.size()));
        const bool otherNames = FileOps::OtherNamesPermission() == FileOps::PermissionAllowed;
        for (qsizetype i = 0; purgeFiles && i < files.size(); ++i)
            certain[size_t(i)] = !FileOps::IsActiveSwapFile(files[i].id) && (files[i].links == 1 || otherNames);
        return certain;
    }
    std::vector<char> Walked(Descent& d) {
        const QList<platform::Entry>& folders = d.Listing().folders;
        std::vector<char> walked(size_t(folders.size()));
        for (qsizetype i = 0; i < folders.size(); ++i)
            walked[size_t(i)] = Wants(d, folders[i]) && !FileOps::HoldsProgramFolder(d.PathOf(folders[i]));
        return walked;
    }

    Descent::Action Missed(Descent&, const QString& path, int error) override {
        // A top folder that cannot be read keeps everything, and is no
        // subfolder to remove.
        if (m_.blnCountingOnly || error == ENOENT || path == top_) return Descent::Continue;
        // Not walked, so not removed; another drive mounted there is named
        // in the outcome.
        ++m_.intFoldersNotRemoved;
        if (error == EXDEV) m_.strFoldersMountedOn << WithoutBackslash(path);
        return Descent::Continue;
    }

    Descent::Action After(Descent& d, const platform::Entry& sub, bool mayRemove) override {
        // An F10 that came during the last file of the folder is answered
        // here, like any other.
        if (m_.blnStop && !m_.ContinueFolderPurge(caption_, m_.FolderPurgeProgress())) return Descent::Stop;
        // Removed only when nothing at all is left in it: a file that failed or
        // was in use, a link or any other entry keeps it.
        int error = 0;
        const bool remove = !m_.blnCountingOnly && mayRemove;
        if (!names_.Back(d.Depth(), d.Folder(), sub, d.PathOf(sub), remove, error) && remove) ++m_.intFoldersNotRemoved;
        return Descent::Continue;
    }

  private:
    frmMain& m_;
    bool selectedOnly_;
    QString caption_;
    QString top_;
    QSet<QString> selected_;
    platform::RecycleBins bins_;
    FilePurge::PassPlan plan_;
    WalkNames names_;
};

Descent::Action frmMain::FolderWalk::Files(Descent& d) {
    // An F10 that came between two folders is answered here, like any other.
    if (m_.blnStop && !m_.ContinueFolderPurge(caption_, m_.FolderPurgeProgress())) return Descent::Stop;
    // The folder purge acts on the selected subfolders only, and the
    // program's own files stay.
    const QList<platform::Entry>& files = d.Listing().files;
    const bool purgeFiles = d.Depth() > 0 && !files.isEmpty() && !FileOps::IsProgramFolder(d.Path(), d.Folder().id);
    FolderNames& names = names_.Enter(d.Depth());
    if (!m_.blnCountingOnly) names.Hide(d.Folder(), d.Listing(), Certain(d, purgeFiles), Walked(d));
    if (!purgeFiles) return Descent::Continue;
    frmReport& report = frmReport::instance();
    platform::Platform& os = platform::current();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const platform::Entry& file = files[i];
        DoEventsThrottled();
        if (m_.blnStop && !m_.ContinueFolderPurge(caption_, m_.FolderPurgeProgress())) return Descent::Stop;
        // Only a swap file truly in use is passed over, not every "*.swp".
        if (FileOps::IsActiveSwapFile(file.id)) continue;

        if (m_.blnCountingOnly) {
            ++m_.lngFolderPurgeCount;
            m_.dblFolderPurgeBytes += double(std::max<qint64>(file.size, 0));
            // Laying the label out costs more than counting ten files; the
            // count it must end on is shown once the walk is through.
            if (m_.lngFolderPurgeCount % 10 == 0 && m_.LabelIsDue(false)) m_.ShowFolderCountLabel();
            continue;
        }

        const QString path = d.PathOf(file);
        // Gone through, whatever becomes of it below.
        const auto done = qScopeGuard([this] { ++m_.lngFolderPurgeDone; });
        // The first file of the pass replaces the count at once, and a large
        // file, which takes long, is always named; the others wait their turn.
        const bool firstOfPass = report.lngNumFilesPurged == 0 && i == 0;
        if (m_.LabelIsDue(firstOfPass || file.size >= kLongFileBytes)) {
            bool shortened = false;
            m_.ShowFolderPurgeLabel(m_.FolderPurgeProgress() + QStringLiteral("Now purging") + QLatin1Char(':') +
                                    kCrLf +
                                    StrProc::ShortenWithEllipsis(platform::Platform::shownName(path), 65, shortened));
        }

        // Held from its first pass to its removal, and only while it is the
        // file listed; one that cannot be held is passed over like a file in use.
        platform::HeldFile held;
        int error = 0;
        if (!d.HoldFile(file, held, error)) continue;
        if (held.links > 1) {
            qint16 permission = FileOps::OtherNamesPermission();
            if (permission == FileOps::PermissionAsk) {
                const int answer = m_.blnEnding ? int(vbCancel) : MsgBox(
                    platform::Platform::shownName(path) + kCrLf + kCrLf + QStringLiteral("This file has ") +
                        QString::number(held.links) +
                        QStringLiteral(" names (hard links). Its other names show the same data, so purging it") +
                        kCrLf +
                        QStringLiteral("destroys what they show too, and they stay behind, pointing to the overwritten data.") +
                        kCrLf + kCrLf + QStringLiteral("Do you wish to purge all files with other names?") + kCrLf +
                        QStringLiteral("(Yes: purge all such files.  No: skip all such files.  Cancel: stop this purge.)"),
                    vbYesNoCancel | vbDefaultButton2, caption_);
                if (answer == vbCancel) {
                    os.releaseFile(held);
                    m_.blnStop = true;
                    SetCaption(m_.lblPurgeFoldersMessage, QString());
                    return Descent::Stop;
                }
                permission = answer == vbYes ? qint16(FileOps::PermissionAllowed) : qint16(FileOps::PermissionRefused);
                FileOps::SetOtherNamesPermission(permission);
            }
            if (permission != FileOps::PermissionAllowed) {
                os.releaseFile(held);
                ++m_.lngFilesWithOtherNames;
                continue;
            }
        }

        // Said in the outcome: what the overwrite of this file falls short of.
        const QList<PurgeVerdict::Sentence> notes = PurgeVerdict::FileSentences(os.heldLayout(held));
        bool cancelled = false;
        int passesDone = 0;
        const qint16 intResult = FilePurge::PurgeListedFile(
            held, plan_,
            [&](int, qint16 code) {
                DoEventsThrottled();
                // A failed pass is not repeated: its file is reported below.
                if (code < 0) return false;
                if (m_.blnStop && !m_.ContinueFolderPurge(caption_, QString())) {
                    cancelled = true;
                    return false;
                }
                return true;
            },
            passesDone);
        os.releaseFile(held);
        if (cancelled) return Descent::Stop;
        // A file in use is passed over without a word.
        if (intResult == FilePurge::PurgeCannotOpen) continue;
        if (intResult < 0) {
            ++m_.intFolderPurgeErrors;
            const QString what = intResult == FilePurge::PurgeNotDeleted
                                     ? QStringLiteral("File deletion error.  File (shown below) may be hidden.")
                                     : QStringLiteral("An error (") + QString::number(intResult) +
                                           QStringLiteral(") has been reported.");
            if (m_.blnEnding || MsgBox(what + kCrLf + platform::Platform::shownName(path) + kCrLf + kContinue,
                                       vbOKCancel, caption_) != vbOK) {
                m_.blnStop = true;
                SetCaption(m_.lblPurgeFoldersMessage, QString());
                return Descent::Stop;
            }
            continue;
        }
        ++report.lngNumFilesPurged;
        for (const PurgeVerdict::Sentence note : notes) ++m_.lngFileNotes[int(note)];
    }
    return Descent::Continue;
}

void frmMain::VQesPurgeRecursive2(const QString& strFolder, qint16 intSelectedFolders, const QString& strCaption) {
    // An F10 that came before the walk is answered here, like any other.
    if (blnStop && !ContinueFolderPurge(strCaption, FolderPurgeProgress())) return;
    if (strFolder.size() < 3) return;
    QString top = strFolder;
    StrProc::AddBackslash(top);
    FolderWalk walk(*this, intSelectedFolders, strCaption, top);
    // A top folder that cannot be read keeps everything; nothing is counted.
    Descent(walk).Run(top);
    if (blnCountingOnly) ShowFolderCountLabel();
}
