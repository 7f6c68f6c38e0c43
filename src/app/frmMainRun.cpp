// The main window's two run commands, "Purge files" and "List and estimate
// time", with their checks and questions, and "Report".
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/PurgeQuestion.h"
#include "run/frmPurgeConfirmation.h"
#include "run/frmReport.h"
#include "selection/DatePr2.h"
#include "selection/Filespec.h"
#include "selection/folder.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QWindow>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kListTitle = QStringLiteral("List and estimate time");
const QString kPurgeTitle = QStringLiteral("Purge files");

QString Shown(const QString& s) { return platform::Platform::shownName(s); }

// Refuses an empty selection without subfolders; False when refused.
bool SelectionHasFiles(const MainState& m, const QString& title) {
    // With subfolders, files may lie below an empty top folder, so only a selection without
    // subfolders is counted here; the walk finds out the rest later.
    if (m.blnSubdirectories) return true;
    QString errorText;
    double size = 0;
    bool denied = false;
    const qint32 count = folder::CountMatchingFiles(m.strDirPath, m.strFilespec, false, false, errorText, size, denied);
    if (count > 0) return true;
    QString text;
    // The message depends on the selection: one named file, every file ("*.*"), or a pattern that
    // matched nothing in the folder.
    if (!m.blnMultipleFiles)
        text = QStringLiteral("File ") + Shown(m.strFilespec) + QStringLiteral(" not found.");
    else if (m.strFilespec == QLatin1String("*.*"))
        text = QStringLiteral("There are no files in ") + Shown(m.strDirPath) + QLatin1Char('.');
    else
        text = QStringLiteral("There are no files in ") + Shown(m.strDirPath) + QStringLiteral(" matching ") +
               Shown(m.strFilespec) + QLatin1Char('.');
    MsgBox(text, vbOKOnly | vbExclamation, title);
    return false;
}

// Maps the first letter of a drive path to 0 to 25, upper or lower case, so "d:\" gives 3.
// Anything else, such as "/", a digit or an empty text, gives -1, so callers can check the index
// before using it on the 26-entry speed table.
int DriveIndex(const QString& text) {
    if (text.isEmpty()) return -1;
    const int index = text.at(0).toUpper().unicode() - u'A';
    return index >= 0 && index < 26 ? index : -1;
}

} // namespace

// Index 1 purges and index 2 lists. The checks run in order (drive writable, selection complete,
// file and folder exist, question, date, anti-malware), and each one that fails returns before any
// report flag or busy state is set, except the date and anti-malware checks.
void frmMain::cmdProcessFiles_MouseUp(int index) {
    if (blnBusy) return;
    // Files and folders chosen in a file manager have a flow of their own.
    if (!strTheseFiles.isEmpty()) return ProcessTheseFiles(index);
    frmReport& report = frmReport::instance();
    platform::Platform& p = platform::current();

    // The folder itself is where files will be overwritten and removed.
    if (!strDirPath.isEmpty()) {
        // When strDirPath is not an existing folder, its first three characters are tested
        // instead, so "D:\gone" checks "D:\"; the folder's own existence is checked further down.
        const QString where = p.kind(strDirPath) == platform::Kind::Folder ? strDirPath : strDirPath.left(3);
        QString errorText;
        if (DiskProc::CannotWriteToDrive(where, errorText)) {
            MsgBox(QStringLiteral("Cannot write to Drive ") + strDirPath.left(1).toUpper() + QLatin1Char('.') + kCrLf +
                       kCrLf + QStringLiteral("Disk may be write-protected."),
                   vbOKOnly | vbExclamation, QStringLiteral("Error"));
            return;
        }
    }
    if (!SelectionIsComplete()) {
        MsgBox(QStringLiteral("No files specified."), vbOKOnly | vbExclamation, QStringLiteral("Error"));
        return;
    }
    // Recomputed from the spec, so a spec without wildcards is taken as one file that must exist.
    blnMultipleFiles = Filespec::HasWildcards(strFilespec);
    QString folderPath = strDirPath;
    StrProc::AddBackslash(folderPath);
    // A missing single file clears only the spec and keeps the folder, while a missing folder
    // below clears both.
    if (!blnMultipleFiles && p.kind(folderPath + strFilespec) != platform::Kind::File) {
        MsgBox(QStringLiteral("The file ") + Shown(strFilespec) + QStringLiteral(" does not exist."), vbOKOnly);
        strFilespec.clear();
        ShowFileSelection();
        return;
    }
    if (p.kind(strDirPath) != platform::Kind::Folder) {
        MsgBox(QStringLiteral("Folder does not exist."), vbOKOnly | vbExclamation, QStringLiteral("Error"));
        strDirPath.clear();
        strFilespec.clear();
        ShowFileSelection();
        return;
    }
    // Asked only before a purge with subfolders; No and Cancel both stop the run.
    if (index == 1 && blnSubdirectories &&
        MsgBox(Language::ProgramText(29) + QLatin1Char(' ') + Shown(strDirPath) + QStringLiteral(" ?"),
               vbYesNoCancel | vbQuestion, kPurgeTitle) != vbYes)
        return;

    report.blnPurgeFiles = index == 1;
    report.blnListFiles = index == 2;
    const QString operation = index == 1 ? kPurgeTitle : QStringLiteral("List files");

    // Only a single named file without subfolders is checked against the date limit here. A JDN of
    // -1 means its date could not be read, and a file dated on the limit day itself is refused as
    // "not before".
    if (!blnMultipleFiles && !blnSubdirectories && blnDateRestriction) {
        int error = 0;
        const qint32 jdn = DatePr2::GetFileJDN(folderPath + strFilespec, error);
        QString text;
        if (jdn == -1)
            text = QStringLiteral("Cannot ascertain the date of the specified file.");
        else if (jdn >= lngOnlyBeforeThisJDN)
            text = QStringLiteral("The date of the specified file is not before ") +
                   DatePr2::ShortDateText(lngOnlyBeforeThisJDN) + QLatin1Char('.');
        if (!text.isEmpty()) {
            MsgBox(text, vbOKOnly, operation);
            return;
        }
    }
    // Asked only while the warning is on; AskAntiMalwareWarning may switch it off for later runs.
    if (blnAntiMalwareWarning && !AskAntiMalwareWarning()) return;

    if (index == 1) {
        PurgeSelection();
        // The leftover folder is offered for deletion only if the program is not ending, the
        // folder lies in a Recycle Bin, and it is not a drive root (more than three characters). A
        // path whose part after the drive starts with "$RECYCLE.BIN", such as "C:\$RECYCLE.BIN\x",
        // gets no offer.
        if (!blnEnding && p.isInRecycleBin(strDirPath) && strDirPath.size() > 3 &&
            !strDirPath.mid(3).toUpper().startsWith(QLatin1String("$RECYCLE.BIN")) &&
            MsgBox(QStringLiteral("Delete folder ") + Shown(strDirPath) + QLatin1Char('?'), vbYesNo | vbQuestion,
                   QStringLiteral("Delete folder?")) == vbYes) {
            // What is left of a purged folder goes only when it holds nothing.
            int error = 0;
            if (p.removeEmptyFolder(strDirPath, error))
                SetCaption(lblTopLevelFolder, Shown(strDirPath) + QStringLiteral(" has been deleted."));
        }
    } else {
        if (blnSubdirectories) {
            // The drive letter comes from the directory label's caption, not from strDirPath.
            const QString drive = lblDirectory->text().left(1).toUpper();
            const int d = DriveIndex(drive);
            const bool measured = d >= 0 && sngDrivePurgeSpeed[size_t(d)] > 0;
            if (!measured &&
                MsgBox(QStringLiteral("The purge speed has not been measured for drive ") + drive + QLatin1Char('.') +
                           kCrLf +
                           QStringLiteral("For an estimate of the purge time test the purge speed for this drive then relist.") +
                           kCrLf + QStringLiteral("Do you wish to list subfolders without getting an estimate of purge time?"),
                       vbYesNoCancel | vbQuestion, kListTitle) != vbYes)
                return;
            // Only the answer No to "Suppress" shows folder names. Yes leaves both kinds of names
            // off, which ListSelection turns into an "Estimate purge time" run.
            report.blnDisplayFileNames = false;
            const int answer = MsgBox(QStringLiteral("Suppress display of folder names?"), vbYesNoCancel | vbQuestion,
                                      measured ? kListTitle : QStringLiteral("List folder names?"));
            if (answer == vbCancel) return;
            report.blnDisplayFolderNames = answer == vbNo;
        } else {
            report.blnDisplayFileNames = true;
            report.blnDisplayFolderNames = true;
        }
        ListSelection();
    }
    ShowDateRestriction();
}

// Returns false only when the second question is cancelled. A No to the first question switches
// the warning off. After OK, a Yes to the last question switches it off, and a No keeps it on for
// the next run.
bool frmMain::AskAntiMalwareWarning() {
    if (MsgBox(QStringLiteral("Is there any anti-malware software") + kCrLf +
                   QStringLiteral("(such as Kaspersky Internet Security)") + kCrLf +
                   QStringLiteral("currently active on this computer?"),
               vbYesNo | vbQuestion, QStringLiteral("Anti-malware software warning")) == vbNo) {
        blnAntiMalwareWarning = false;
        return true;
    }
    if (MsgBox(QStringLiteral("It is strongly recommended to disable your anti-malware software for the duration of "
                              "this run. ") +
                   QStringLiteral("If not disabled then it might quarantine or even delete this program.  (If that "
                                  "happens ") +
                   QStringLiteral("you can recover this program by running the installation program.)") + kCrLf +
                   kCrLf + QStringLiteral("If you wish to disable your anti-malware software then please do it now ...") +
                   kCrLf + kCrLf +
                   QStringLiteral("If you have disabled your anti-malware software (or do not wish to disable it) and "
                                  "you wish to continue, ") +
                   QStringLiteral("then click on 'OK', otherwise click on 'Cancel'."),
               vbOKCancel | vbExclamation, QStringLiteral("Proceed?")) != vbOK)
        return false;
    blnAntiMalwareWarning =
        MsgBox(QStringLiteral("Do you wish to disable this anti-malware warning during this run?"), vbYesNo | vbQuestion,
               QStringLiteral("Disable warning?")) == vbNo;
    return true;
}

void frmMain::ListSelection() {
    frmReport& report = frmReport::instance();
    report.mainWindow = this;
    blnMultipleFiles = Filespec::HasWildcards(strFilespec);
    if (!SelectionHasFiles(*this, kListTitle)) return;
    // A folder listing with subfolders first counts the files. If the count stops at
    // kLimitReached, file names are left out and only folders are listed.
    if (blnSubdirectories && report.blnDisplayFolderNames) {
        qint64 count = 0, errors = 0;
        qint32 status = 100;
        double size = 0;
        folder::GetNumFilesInAllSubfolders(true, strDirPath, strFilespec, count, status, false, size, errors, false, 0);
        report.blnDisplayFileNames = status != folder::kLimitReached;
    }

    // These three steps block the other commands: cmdProcessFiles_MouseUp and
    // cmdReportScreen_MouseUp return at once while blnBusy is set. EndReportRun, reached through
    // RunListing, undoes them.
    fraSetup->setEnabled(false);
    EnableCommandFrame(false);
    blnBusy = true;
    report.strNextDirPath = strDirPath;
    report.strCurrentFileSpec = strFilespec;
    QString caption;
    // The caption follows the display flags: file names first, then folder names only, and
    // otherwise an estimate.
    if (report.blnDisplayFileNames) {
        if (strFilespec == QLatin1String("*.*"))
            caption = QStringLiteral("List all files");
        else if (!Filespec::HasWildcards(strFilespec))
            caption = QStringLiteral("List files");
        else
            caption = QStringLiteral("List files ") + Shown(strFilespec);
    } else if (report.blnDisplayFolderNames) {
        caption = QStringLiteral("List folders");
    } else {
        caption = QStringLiteral("Estimate purge time");
    }
    RunListing(caption);
}

void frmMain::RunListing(const QString& caption) {
    frmReport& report = frmReport::instance();
    report.setWindowTitle(caption);
    report.move(frameGeometry().left(), frameGeometry().top() + tw(400));
    report.ClearReport();
    KeepInFrontOf(&report, this);
    report.show();
    // EndReportRun runs only after ProcessFiles returns, so the busy state lasts the whole
    // listing.
    report.ProcessFiles();
    EndReportRun(cmdProcessFiles[2]);
}

void frmMain::EndReportRun(QPushButton* button) {
    blnBusy = false;
    fraSetup->setEnabled(true);
    EnableCommandFrame(true);
    // Focus goes to the report when it is shown, else to the command that started the run, if that
    // is visible.
    if (frmReport::instance().isVisible())
        frmReport::instance().activateWindow();
    else if (button->isVisible())
        button->setFocus();
}

void frmMain::PurgeSelection() {
    frmReport& report = frmReport::instance();
    report.mainWindow = this;
    blnMultipleFiles = Filespec::HasWildcards(strFilespec);
    // Every exit after the busy state is set goes through finish, so blnPurgeFiles is cleared and
    // the setup and command frames are enabled again. The one exit before that clears only the
    // flag.
    const auto finish = [this, &report]() {
        report.blnPurgeFiles = false;
        EndReportRun(cmdProcessFiles[1]);
    };
    if (!SelectionHasFiles(*this, kPurgeTitle)) {
        report.blnPurgeFiles = false;
        return;
    }
    fraSetup->setEnabled(false);
    EnableCommandFrame(false);
    blnBusy = true;

    // The walk only counts here, because CountForPurgeQuestion turns listing and purging off
    // first.
    CountForPurgeQuestion([&report, this] { report.ListFilesRecursive(strDirPath, strFilespec); });
    // The program is to end: nothing more is asked.
    if (blnEnding) {
        finish();
        return;
    }
    if (report.lngNumFilesProcessed == 0) {
        MsgBox(QStringLiteral("There are no files in ") + Shown(strDirPath) +
                   QStringLiteral(" or in any of its subfolders matching ") + Shown(strFilespec) +
                   (blnDateRestriction ? QStringLiteral(" (possibly due to the date restriction)") : QString()) +
                   QLatin1Char('.'),
               vbOKOnly | vbInformation, kPurgeTitle);
        finish();
        return;
    }

    if (!PurgeQuestion::BuildPurgeQuestion(*this, report.lngNumFilesProcessed, kPurgeTitle)) {
        finish();
        return;
    }
    if (!ConfirmPurge()) {
        finish();
        return;
    }
    // The spec is passed on as it stands; PurgeTheseFiles passes an empty one instead.
    RunPurge(strFilespec);
    const frmPurgeConfirmation& confirmation = frmPurgeConfirmation::instance();
    // The purged files are gone.
    if (report.lngNumFilesPurged >= 1 && !confirmation.blnDoNotDeletePurgedFiles) {
        strFilespec.clear();
        ShowFileSelection();
    }
    finish();
}

// Resets the counters and turns listing and purging off, so the walk passed in only counts, up to
// intStopAt of 1001. The repaint draws the "counting" message before the walk keeps the thread
// busy. The totals are then kept as the run's expected work.
void frmMain::CountForPurgeQuestion(const std::function<void()>& countingWalk) {
    frmReport& report = frmReport::instance();
    SetCaption(lblLargePurgeMessage, QStringLiteral("Now counting files ..."));
    lblLargePurgeMessage->repaint();
    report.blnListFiles = false;
    report.blnPurgeFiles = false;
    report.blnStop = false;
    report.intStopAt = 1001;
    report.lngNumFilesProcessed = 0;
    report.dblTotalBytesPurged = 0;
    countingWalk();
    // What the run will go through, for its progress: known unless the
    // count stopped at its limit.
    report.lngExpectedFiles = report.lngNumFilesProcessed;
    report.dblExpectedBytes = report.dblTotalBytesPurged;
    SetCaption(lblLargePurgeMessage, QString());
}

// The dialog gets the drive letter from strDirPath's first character and is placed near the purge
// command. It is modal, and its blnConfirm flag alone decides the result.
bool frmMain::ConfirmPurge() {
    frmPurgeConfirmation& confirmation = frmPurgeConfirmation::instance();
    confirmation.strDriveLetter = strDirPath.left(1);
    const QPoint topLeft = frameGeometry().topLeft();
    confirmation.move(topLeft.x() + tw(50) + fraMenu->x(),
                      topLeft.y() + fraMenu->y() + cmdProcessFiles[1]->y() + tw(330));
    ShowModal(&confirmation, this);
    if (confirmation.blnConfirm) return true;
    MsgBox(QStringLiteral("No files purged."), vbOKOnly, QStringLiteral("Purge cancelled"));
    return false;
}

void frmMain::RunPurge(const QString& strSpec) {
    frmReport& report = frmReport::instance();
    report.setWindowTitle(kPurgeTitle);
    // The report window keeps its width; only its position and height are set.
    report.setGeometry(frameGeometry().left(), frameGeometry().top() + tw(425), report.width(), tw(5700));
    KeepInFrontOf(&report, this);
    report.show();
    // The stop flag and file counter are reset after the counting walk, so the purge's own totals
    // start from zero; lngExpectedFiles keeps the earlier count.
    report.blnStop = false;
    report.strNextDirPath = strDirPath;
    report.strCurrentFileSpec = strSpec;
    report.blnListFiles = false;
    report.blnPurgeFiles = true;
    report.lngNumFilesProcessed = 0;
    report.ProcessFiles();
}

void frmMain::cmdReportScreen_MouseUp() {
    if (blnBusy) return;
    frmReport& report = frmReport::instance();
    // The report is shown only when it holds text from an earlier run, with the caret moved to its
    // start.
    if (report.ReportText().isEmpty()) {
        MsgBox(QStringLiteral("Nothing to report!"), vbOKOnly, QStringLiteral("Report window"));
        return;
    }
    KeepInFrontOf(&report, this);
    report.show();
    report.CaretToStart();
    report.raise();
    report.activateWindow();
}
