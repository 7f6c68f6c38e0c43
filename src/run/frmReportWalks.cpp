// The report window's walks over a folder tree: the listing (and counting)
// walk and the purge walk. Both descend as rm -r does (support/Descent.h): every
// folder and file is reached through the handle of the folder that listed
// it, by its exact listed name, and is acted on only while it is still what
// the listing saw; links, special files, virtual file systems and other
// mounts are never entered.
#include "run/frmReport.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "support/Descent.h"
#include "run/FileOps.h"
#include "run/PurgeOptions.h"
#include "run/frmConfirmFiles.h"
#include "selection/Filespec.h"
#include "selection/Selection.h"
#include "selection/TheseFiles.h"
#include "selection/folder.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QLocale>
#include <QSet>
#include <cerrno>
#include <vector>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDigits = QStringLiteral("123456789");

using platform::Platform;

QString Shown(const QString& s) { return Platform::shownName(s); }

// Upper-case drive letter, exactly one trailing backslash.
QString NormalizedFolder(const QString& path) {
    QString p = path;
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':')) p[0] = p.at(0).toUpper();
    StrProc::AddBackslash(p);
    return p;
}

QString WithoutBackslash(const QString& path) {
    QString p = path;
    while (p.size() > 3 && p.endsWith(QLatin1Char('\\'))) p.chop(1);
    return p;
}

QString FileDateText(const platform::Entry& file) {
    static const QLocale locale = QLocale::system();
    return locale.toString(Platform::localTime(file.writtenSec, file.writtenNsec).date(), QLocale::ShortFormat);
}

// What the report says of a folder a walk could not go through; empty for
// one that is gone.
QString MissedText(int error, const QString& what) {
    switch (error) {
    case ENOENT:
        return {};
    case EXDEV:
        return QStringLiteral(": another drive is mounted on this folder, not ") + what + QLatin1Char('.');
    case ESTALE:
        return QStringLiteral(": folder was moved or replaced during the run, not ") + what + QLatin1Char('.');
    default:
        return QStringLiteral(": folder cannot be read, not ") + what + QLatin1Char('.');
    }
}

bool Contains(const QList<platform::FileId>& ids, const platform::FileId& id) {
    for (const platform::FileId& i : ids)
        if (FileOps::SameFile(i, id)) return true;
    return false;
}

// Which folders of a walk lie in a Recycle Bin: its top (by its path, once)
// and below, each folder that is a bin or lies below one (by identity).
class BinTracker {
  public:
    BinTracker(const QString& topPath)
        : bins_(platform::current().recycleBins(topPath.isEmpty() ? QChar() : topPath.at(0))),
          topInBin_(!folder::RecycleBinRoot(topPath).isEmpty()) {}
    // Called with each folder entered, at its depth.
    bool Enter(const Descent& d) {
        const size_t depth = size_t(d.Depth());
        inBin_.resize(depth + 1);
        inBin_[depth] = (depth == 0 ? topInBin_ : inBin_[depth - 1]) || Contains(bins_.bins, d.Folder().id);
        return inBin_[depth];
    }
    // Never removed: a Recycle Bin and the trash's own folders.
    bool Kept(const platform::Entry& sub) const { return Contains(bins_.kept, sub.id); }

  private:
    platform::RecycleBins bins_;
    bool topInBin_;
    std::vector<char> inBin_;
};

// "These files": the walk of a folder that holds chosen files and folders
// takes, at its top, only the chosen names (exact, as listed) and, below a
// chosen folder, everything. No names: the folder whole.
struct Chosen {
    QStringList names;
    QSet<QString> found;
    // Taken at the walk's top: a chosen name, or every name when none is.
    bool Takes(const Descent& d, const platform::Entry& e) {
        if (d.Depth() > 0 || names.isEmpty()) return true;
        if (!names.contains(e.name)) return false;
        found.insert(e.name);
        return true;
    }
};

// Which files of the current folder a walk takes: the chosen ones of
// "these files" at its top, and those the specification and the date
// restriction select; their count.
qint64 MatchFiles(const Descent& d, const QString& spec, Chosen* chosen, std::vector<char>& matches) {
    const QList<platform::Entry>& files = d.Listing().files;
    matches.assign(size_t(files.size()), 0);
    qint64 count = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        matches[size_t(i)] = (!chosen || chosen->Takes(d, files[i])) &&
                             Selection::SatisfiesFilespecAndDateRestriction(files[i], spec, false);
        if (i % 256 == 255) DoEventsThrottled(); // a large folder lets events through
        if (matches[size_t(i)]) ++count;
    }
    return count;
}

// Subfolders are walked for "these files" below its top, else as the
// selection says.
Descent::Action AfterFiles(const Chosen* chosen) {
    return chosen || Main().blnSubdirectories ? Descent::Continue : Descent::SkipSubfolders;
}

} // namespace

// ---- Listing and counting --------------------------------------------------------

class frmReport::ListingWalk : public Descent::Visitor {
  public:
    ListingWalk(frmReport& report, const QString& spec, Chosen* chosen = nullptr)
        : r_(report), spec_(spec), counting_(!report.blnListFiles && !report.blnPurgeFiles), chosen_(chosen) {}

    bool Wants(const Descent& d, const platform::Entry& sub) override { return !chosen_ || chosen_->Takes(d, sub); }

    Descent::Action Files(Descent& d) override {
        MainState& m = Main();
        if (d.Depth() > 0) r_.strNextDirPath = WithoutBackslash(d.Path());
        const QList<platform::Entry>& files = d.Listing().files;
        std::vector<char> matches;
        const qint64 count = MatchFiles(d, spec_, chosen_, matches);
        m.intNumFiles = count;

        if (count >= 1 && !counting_) {
            if (r_.blnDisplayFolderNames)
                r_.AppendReport(Shown(d.Path()) + kCrLf, true);
            else
                r_.AddToBox(QStringLiteral(" ."));
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            DoEventsThrottled();
            if (!matches[size_t(i)]) continue;
            const platform::Entry& file = files[i];
            ++r_.lngNumFilesProcessed;
            const qint64 length = std::max<qint64>(file.size, 0);
            if (counting_) {
                if (r_.intStopAt > 0 && r_.lngNumFilesProcessed >= r_.intStopAt) {
                    r_.lngNumFilesProcessed = -1;
                    return Descent::Stop;
                }
                // The size too: a purge that follows shows how far it is.
                r_.dblTotalBytesPurged += double(length);
                continue;
            }
            if (r_.blnListFiles && r_.blnDisplayFileNames)
                r_.AddToBox(Shown(file.name) + QStringLiteral(" (") + FileDateText(file) + QStringLiteral(", ") +
                            StrProc::SizeText(double(length), 2) + QStringLiteral(")   ") + kCrLf);
            r_.dblTotalBytesPurged += double(length);
            r_.PauseCheck();
            if (r_.blnStop) return Descent::Stop;
        }
        return AfterFiles(chosen_);
    }

    Descent::Action Missed(Descent&, const QString& path, int error) override {
        const QString text = MissedText(error, QStringLiteral("listed"));
        if (!counting_ && !text.isEmpty()) r_.AppendReport(Shown(path) + text + kCrLf, true);
        return Descent::Continue;
    }

    Descent::Action After(Descent&, const platform::Entry&, bool) override {
        if (counting_) return r_.lngNumFilesProcessed == -1 ? Descent::Stop : Descent::Continue;
        r_.PauseCheck();
        return r_.blnStop ? Descent::Stop : Descent::Continue;
    }

  private:
    frmReport& r_;
    QString spec_;
    bool counting_;
    Chosen* chosen_;
};

// The files of a selection and their bytes, for the progress of its purge.
class ProgressCount : public Descent::Visitor {
  public:
    explicit ProgressCount(const QString& spec) : spec_(spec) {}
    Descent::Action Files(Descent& d) override {
        for (const platform::Entry& file : d.Listing().files) {
            if (!Selection::SatisfiesFilespecAndDateRestriction(file, spec_, false)) continue;
            ++files;
            bytes += double(std::max<qint64>(file.size, 0));
        }
        DoEventsThrottled();
        return Main().blnSubdirectories ? Descent::Continue : Descent::SkipSubfolders;
    }
    qint64 files = 0;
    double bytes = 0;

  private:
    QString spec_;
};

void frmReport::CountForProgress(const QString& strDirPath, const QString& strFilespec, qint64& lngFiles,
                                 double& dblBytes) {
    if (!strTheseFiles.isEmpty()) {
        // The chosen files and folders, counted as their counting walk does,
        // without its limit; the run's own counters stay as they were.
        const bool list = blnListFiles, purge = blnPurgeFiles;
        const qint16 stopAt = intStopAt;
        const qint64 processed = lngNumFilesProcessed;
        const double bytes = dblTotalBytesPurged;
        blnListFiles = blnPurgeFiles = false;
        intStopAt = 0;
        lngNumFilesProcessed = 0;
        dblTotalBytesPurged = 0;
        ListTheseFiles();
        lngFiles = lngNumFilesProcessed;
        dblBytes = dblTotalBytesPurged;
        blnListFiles = list;
        blnPurgeFiles = purge;
        intStopAt = stopAt;
        lngNumFilesProcessed = processed;
        dblTotalBytesPurged = bytes;
        return;
    }
    ProgressCount count(strFilespec);
    Descent(count).Run(NormalizedFolder(strDirPath));
    lngFiles = count.files;
    dblBytes = count.bytes;
}

void frmReport::ListFilesRecursive(const QString& strDirPath, const QString& strFilespec) {
    ListingWalk walk(*this, strFilespec);
    Descent(walk).Run(NormalizedFolder(strDirPath));
}

// ---- Purge ---------------------------------------------------------------------------

class frmReport::PurgeWalk : public Descent::Visitor {
  public:
    PurgeWalk(frmReport& report, const QString& topPath, const QString& spec, Chosen* chosen = nullptr)
        : r_(report), spec_(spec), recycle_(Main().blnPurgingRecycleBin), bins_(topPath),
          singleFile_(!chosen && !spec.contains(QLatin1Char('?')) && !spec.contains(QLatin1Char('*'))),
          chosen_(chosen) {
        // Files whose overwrite takes longer than about a second show a mark per pass.
        const MainState& m = Main();
        letter_ = topPath.isEmpty() ? QChar() : topPath.at(0).toUpper();
        double speed = 1.0;
        if (!recycle_) {
            const int index = letter_.unicode() - u'A';
            const float measured = index >= 0 && index < 26 ? m.sngDrivePurgeSpeed[size_t(index)] : 0.0f;
            if (measured > 0)
                speed = measured;
            else if (letter_ == QLatin1Char('A') || letter_ == QLatin1Char('B'))
                speed = 1.0 / 60.0;
        }
        threshold_ = double(qRound64(speed * 1048576.0));
        blockSize_ = letter_.isNull() ? 0 : GetClusterSize(QString(letter_));
    }

    Descent::Action Files(Descent& d) override;

    bool Wants(const Descent& d, const platform::Entry& sub) override { return !chosen_ || chosen_->Takes(d, sub); }

    Descent::Action Missed(Descent&, const QString& path, int error) override {
        const QString text = MissedText(error, QStringLiteral("purged"));
        if (!recycle_ && !r_.blnReportBufferFull && !text.isEmpty())
            r_.AppendReport(kCrLf + Shown(path) + text + kCrLf, true);
        return Descent::Continue;
    }

    Descent::Action After(Descent& d, const platform::Entry& sub, bool mayRemove) override {
        if (!recycle_ && r_.blnStop) {
            r_.AppendReport(kCrLf, false);
            return Descent::Stop;
        }
        // Removed only when it is still the folder listed and holds nothing
        // at all at this moment; never a Recycle Bin or the trash's own.
        int error = 0;
        const bool remove = Options().blnDeleteEmptyFolders && mayRemove && !bins_.Kept(sub);
        if (names_.Back(d.Depth(), d.Folder(), sub, d.PathOf(sub), remove, error)) {
            ++r_.intNumFoldersRemoved;
            if (!recycle_ && !r_.blnReportBufferFull)
                r_.AddToBox(kCrLf + QStringLiteral("Folder ") + Shown(d.PathOf(sub)) + QStringLiteral(" removed.") +
                            kCrLf);
        }
        return Descent::Continue;
    }

  private:
    // The question of a file whose extension needs the user's permission;
    // false when the run is to stop.
    bool AskSensitive(const QString& strCurrentFile, const QString& extension, qint16& intResult);
    // Files with other names: asked once per run; false when the run is to stop.
    bool AskOtherNames(const QString& strCurrentFile, qint64 links, qint16& intResult);
    // Purges one file that passed every check; true when it was purged.
    bool PurgeOne(platform::HeldFile& held, qint64 length, qint16& intResult);
    // The matching files that go without a question asked first: their
    // names are hidden together before the first of them is overwritten.
    std::vector<char> Certain(const Descent& d, const std::vector<char>& matches, bool inBin) const;

    frmReport& r_;
    QString spec_;
    bool recycle_;
    BinTracker bins_;
    bool singleFile_;
    QChar letter_;
    double threshold_ = 0;
    qint32 blockSize_ = 0;
    WalkNames names_;
    Chosen* chosen_;
};

std::vector<char> frmReport::PurgeWalk::Certain(const Descent& d, const std::vector<char>& matches,
                                                bool inBin) const {
    const PurgeOptions& o = Options();
    const QList<platform::Entry>& files = d.Listing().files;
    std::vector<char> certain(size_t(files.size()));
    if (singleFile_ || o.blnDoNotDeletePurgedFiles || (o.blnConfirmFiles && !r_.blnPurgeRemainingFiles))
        return certain;
    const bool otherNames = !recycle_ && FileOps::OtherNamesPermission() == FileOps::PermissionAllowed;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!matches[size_t(i)]) continue;
        const platform::Entry& file = files[i];
        qint16 exclusion = FileOps::ExcludedFile(d.PathOf(file), file.id, d.Folder().id, inBin);
        if (o.blnOKToPurgeSensitiveFiles && exclusion == FileOps::SensitiveAsk) exclusion = FileOps::MayBePurged;
        certain[size_t(i)] = exclusion == FileOps::MayBePurged && (file.links == 1 || otherNames);
    }
    return certain;
}

bool frmReport::PurgeWalk::AskSensitive(const QString& strCurrentFile, const QString& extension, qint16& intResult) {
    const QChar first = extension.isEmpty() ? QChar() : extension.at(0);
    const bool an = first == QLatin1Char('e') || first == QLatin1Char('i') || first == QLatin1Char('o');
    r_.SyncBox(true);
    const int answer = MsgBox(
        Shown(strCurrentFile) + kCrLf + kCrLf + QStringLiteral("You have requested to purge a file with a") +
            (an ? QStringLiteral("n") : QString()) + QLatin1Char(' ') + QLatin1Char('"') + Shown(extension) +
            QLatin1Char('"') + QStringLiteral(" extension.") + kCrLf +
            QStringLiteral("Do you wish to allow all files with this ") + QStringLiteral("extension to be purged?") +
            kCrLf + QStringLiteral("(Permission lasts only during the course of this operation.)"),
        vbYesNoCancel | vbDefaultButton2, QStringLiteral("Purge query"));
    if (answer == vbYes) {
        FileOps::SetExtensionPermission(extension, FileOps::PermissionAllowed);
        intResult = 0;
    } else if (answer == vbNo) {
        FileOps::SetExtensionPermission(extension, FileOps::PermissionRefused);
    } else {
        r_.AddToBox(kCrLf + kCrLf);
        r_.blnStop = true;
        return false;
    }
    return true;
}

bool frmReport::PurgeWalk::AskOtherNames(const QString& strCurrentFile, qint64 links, qint16& intResult) {
    // The Recycle Bin purge asks nothing: such an item stays whole.
    qint16 permission = recycle_ ? qint16(FileOps::PermissionRefused) : FileOps::OtherNamesPermission();
    if (permission == FileOps::PermissionAsk) {
        r_.SyncBox(true);
        const int answer = MsgBox(
            Shown(strCurrentFile) + kCrLf + kCrLf + QStringLiteral("This file has ") + QString::number(links) +
                QStringLiteral(" names (hard links). Its other names show the same data, so purging it") + kCrLf +
                QStringLiteral("destroys what they show too, and they stay behind, pointing to the overwritten data.") +
                kCrLf + kCrLf + QStringLiteral("Do you wish to purge all files with other names?") + kCrLf +
                QStringLiteral("(Yes: purge all such files.  No: skip all such files.  Cancel: stop this purge.)") +
                kCrLf + QStringLiteral("(Permission lasts only during the course of this operation.)"),
            vbYesNoCancel | vbDefaultButton2, QStringLiteral("Purge query"));
        if (answer == vbCancel) {
            r_.AddToBox(kCrLf + kCrLf);
            r_.blnStop = true;
            return false;
        }
        permission = answer == vbYes ? qint16(FileOps::PermissionAllowed) : qint16(FileOps::PermissionRefused);
        FileOps::SetOtherNamesPermission(permission);
    }
    if (permission != FileOps::PermissionAllowed) intResult = FileOps::OtherNames;
    return true;
}

bool frmReport::PurgeWalk::PurgeOne(platform::HeldFile& held, qint64 length, qint16& intResult) {
    const PurgeOptions& o = Options();
    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    const qint16 intNumPasses = type.GetNumberOfPasses();
    const qint16 intNumOverwrites = type.GetNumOverwrites();
    const int marks = std::min<int>(intNumPasses, 10);
    const bool showMarks = intNumPasses >= 2 && double(length) * intNumOverwrites > threshold_;
    if (!recycle_ && !o.blnFolderNamesOnly) {
        r_.AppendReport(QStringLiteral(" (") + QLocale().toString(length) + QStringLiteral(" bytes) purging"), true);
        if (showMarks) r_.AppendReport(QLatin1Char(' ') + QString(marks, QLatin1Char('_')), true);
    }

    FilePurge::PassPlan plan;
    plan.purgeType = type.GetPurgeType();
    plan.passes = intNumPasses;
    plan.deleteAfterLast = !o.blnDoNotDeletePurgedFiles;
    plan.readOnlyAllowed = o.blnOKToPurgeReadOnlyFiles;
    plan.systemAllowed = o.blnOKToPurgeSystemFiles;
    plan.verifyLast = o.blnVerifyLastOverwrite;
    plan.blockSize = blockSize_;
    int passesDone = 0;
    intResult = FilePurge::PurgeListedFile(
        held, plan,
        [&](int pass, qint16 code) {
            if (!recycle_ && !r_.blnReportBufferFull && !o.blnFolderNamesOnly && showMarks) {
                r_.ChopBox(marks);
                if (pass < intNumPasses) {
                    r_.AddToBox(kDigits.left(std::min(pass, 9)) + QString(std::max(0, marks - pass), QLatin1Char('_')));
                    r_.SyncBox(true);
                    if (r_.cmdPauseContinue->isVisible()) r_.cmdPauseContinue->setFocus();
                }
            }
            if (code < 0) return false;
            // After the last pass the file is gone: the run pauses once its
            // line says so, at the next file.
            if (pass == intNumPasses) return true;
            r_.PauseCheck(true);
            return !r_.blnStop;
        },
        passesDone);
    DoEventsThrottled();
    return passesDone == intNumPasses && intResult == 0;
}

Descent::Action frmReport::PurgeWalk::Files(Descent& d) {
    MainState& m = Main();
    const PurgeOptions& o = Options();
    const QString& path = d.Path();
    r_.setWindowTitle(Shown(d.Depth() == 0 ? path : WithoutBackslash(path)));
    if (d.Depth() > 0) r_.strNextDirPath = WithoutBackslash(path);
    const bool inBin = bins_.Enter(d);
    FolderNames& names = names_.Enter(d.Depth());

    const QList<platform::Entry>& files = d.Listing().files;
    std::vector<char> matches;
    const qint64 count = MatchFiles(d, spec_, chosen_, matches);
    m.intNumFiles = count;
    if (count < 1) return AfterFiles(chosen_);
    names.Hide(d.Folder(), d.Listing(), Certain(d, matches, inBin), {});

    bool folderLineOpen = false;
    if (!recycle_) {
        if (!r_.blnReportBufferFull) r_.AddToBox(kCrLf + Shown(path));
        folderLineOpen = true;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        DoEventsThrottled();
        // Closed meanwhile: no question is asked of a file not begun.
        if (r_.blnStop) return Descent::Stop;
        const platform::Entry& file = files[i];
        if (matches[size_t(i)]) {
            const QString strCurrentFile = d.PathOf(file);
            ++r_.lngNumFilesProcessed;
            if (!recycle_) {
                if (folderLineOpen) {
                    r_.AppendReport(kCrLf, false);
                    folderLineOpen = false;
                }
                if (o.blnFolderNamesOnly)
                    r_.AppendReport(QStringLiteral(". "), true);
                else
                    r_.AppendReport(Shown(file.name), false);
            }

            const QString extension = Filespec::GetExtension(strCurrentFile, true);
            qint16 intResult = FileOps::ExcludedFile(strCurrentFile, file.id, d.Folder().id, inBin);
            if (o.blnOKToPurgeSensitiveFiles && intResult == FileOps::SensitiveAsk) intResult = 0;
            if (intResult == FileOps::SensitiveAsk && !AskSensitive(strCurrentFile, extension, intResult))
                return Descent::Stop;
            if (intResult == FileOps::SensitiveRefused) intResult = FileOps::SensitiveAsk;

            bool purged = false;
            const qint64 length = std::max<qint64>(0, file.size);
            QString notes; // where the file's own layout defeats the overwrite
            platform::HeldFile held;
            if (intResult == 0) {
                // Held from here to its removal, and only while it is the file listed.
                int error = 0;
                if (!d.HoldFile(file, held, error)) intResult = FilePurge::PurgeCannotOpen;
                else if (held.links > 1 && !AskOtherNames(strCurrentFile, held.links, intResult)) {
                    platform::current().releaseFile(held);
                    return Descent::Stop;
                }
            }
            if (intResult == 0) {
                frmConfirmFiles& confirm = frmConfirmFiles::instance();
                confirm.blnPurgeThisFile = true;
                if (o.blnConfirmFiles && !r_.blnPurgeRemainingFiles) {
                    confirm.lblFile->setText(StrProc::LowerCaseAccented(Shown(strCurrentFile)) +
                                             QStringLiteral("     ") + StrProc::SizeText(double(length), 2) +
                                             QStringLiteral("     ") + FileDateText(file));
                    const bool stopShown = r_.cmdStop->isVisible();
                    const bool pauseShown = r_.cmdPauseContinue->isVisible();
                    r_.cmdStop->setVisible(false);
                    r_.cmdPauseContinue->setVisible(false);
                    r_.SyncBox(true);
                    ShowModal(&confirm);
                    r_.cmdStop->setVisible(stopShown);
                    r_.cmdPauseContinue->setVisible(pauseShown && !r_.blnStop);
                }
                if (confirm.blnPurgeThisFile) {
                    // Asked before: a deleted file has no layout to tell.
                    if (!recycle_) notes = PurgeVerdict::FileNotes(platform::current().heldLayout(held));
                    purged = PurgeOne(held, length, intResult);
                }
            }
            platform::current().releaseFile(held);

            if (purged) {
                if (!recycle_ && !o.blnFolderNamesOnly)
                    r_.AppendReport(o.blnVerifyLastOverwrite ? QStringLiteral(" purged (verified)")
                                                             : QStringLiteral(" purged"),
                                    false);
                if (!recycle_ && !notes.isEmpty()) {
                    if (o.blnFolderNamesOnly)
                        r_.AppendReport(kCrLf + Shown(file.name) + QStringLiteral(": ") + notes + kCrLf, false);
                    else
                        r_.AppendReport(QStringLiteral("; ") + notes, false);
                }
                r_.dblTotalBytesPurged += double(length);
                ++r_.lngNumFilesPurged;
            } else if (!recycle_) {
                if (o.blnFolderNamesOnly) r_.AppendReport(kCrLf + Shown(file.name), false);
                r_.AppendReport(FileOps::ResultText(intResult, Shown(extension)), false);
            }
            if (!recycle_ && !(purged && o.blnFolderNamesOnly)) r_.AppendReport(kCrLf, true);

            if (singleFile_) break;
        }
        r_.PauseCheck();
        if (r_.blnStop) return Descent::Stop;
    }
    return AfterFiles(chosen_);
}

void frmReport::VQesPurgeRecursive(const QString& strDirPath, const QString& strFilespec, bool blnPurgeSlackOnly) {
    Q_UNUSED(blnPurgeSlackOnly); // has no effect on the purge
    const QString top = NormalizedFolder(strDirPath);
    setWindowTitle(Shown(strDirPath));
    PurgeWalk walk(*this, top, strFilespec);
    Descent(walk).Run(top);
}

void frmReport::VQesPurgeRecursive(const platform::HeldFolder& folder, const QString& strDirPath,
                                   const QString& strFilespec) {
    const QString top = NormalizedFolder(strDirPath);
    setWindowTitle(Shown(strDirPath));
    PurgeWalk walk(*this, top, strFilespec);
    Descent(walk).Run(folder, top);
}

// ---- These files -----------------------------------------------------------------------

QString frmReport::TheseFilesHeading() const {
    QString text = QStringLiteral("Purging ") + TheseFiles::CountText(strTheseFiles) + QStringLiteral(" in ") +
                   Shown(TheseFiles::CommonFolder(strTheseFiles));
    if (TheseFiles::FolderCount(strTheseFiles) > 0)
        text += kCrLf + QStringLiteral("(including all files in their subfolders) ");
    return text;
}

void frmReport::ListTheseFiles() {
    const bool counting = !blnListFiles && !blnPurgeFiles;
    for (const TheseFiles::Group& g : TheseFiles::Groups(strTheseFiles)) {
        Chosen chosen{g.names, {}};
        ListingWalk walk(*this, QStringLiteral("*.*"), &chosen);
        Descent(walk).Run(g.folder);
        if (blnStop || lngNumFilesProcessed == -1) return;
        // A chosen file or folder that is gone since it was chosen.
        if (counting) continue;
        for (const QString& name : g.names)
            if (!chosen.found.contains(name))
                AppendReport(Shown(g.folder + name) + QStringLiteral(": not found, not listed.") + kCrLf, true);
    }
}

void frmReport::PurgeTheseFiles() {
    for (const TheseFiles::Group& g : TheseFiles::Groups(strTheseFiles)) {
        Chosen chosen{g.names, {}};
        setWindowTitle(Shown(g.folder));
        PurgeWalk walk(*this, g.folder, QStringLiteral("*.*"), &chosen);
        Descent(walk).Run(g.folder);
        if (blnStop) return;
        for (const QString& name : g.names)
            if (!chosen.found.contains(name))
                AppendReport(kCrLf + Shown(g.folder + name) + QStringLiteral(": not found, not purged.") + kCrLf, true);
    }
}
