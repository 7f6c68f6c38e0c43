// "These files": several files and folders chosen at once in a file manager
// (or on the command line), shown in the selection labels, listed and purged
// through the report window's walks, with a purge question of their own.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/PurgeQuestion.h"
#include "run/frmPurgeConfirmation.h"
#include "run/frmReport.h"
#include "selection/TheseFiles.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kPurgeTitle = QStringLiteral("Purge files");
// The names the label's tooltip lists before it counts the rest.
constexpr qsizetype kTooltipNames = 40;

QString Shown(const QString& s) { return platform::Platform::shownName(s); }

} // namespace

void frmMain::ChooseTheseFiles(const QStringList& paths) {
    strTheseFiles = paths;
    strDirPath = TheseFiles::CommonFolder(paths);
    strFilespec.clear();
    // The chosen folders are taken with all their subfolders.
    blnSubdirectories = TheseFiles::FolderCount(paths) > 0;
    SetCaption(lblSetupFilename, QString());
    SetCaption(lblEstimatedTime, QString());
    ShowFileSelection();
    ShowDateRestriction();
}

void frmMain::DropTheseFiles() {
    if (strTheseFiles.isEmpty()) return;
    strTheseFiles.clear();
    lblFiles2[0]->setToolTip(QString());
    lblFiles->setToolTip(QString());
}

void frmMain::ShowTheseFiles() {
    bool shortened = false;
    SetCaption(lblDirectory, StrProc::ShortenWithEllipsis(Shown(strDirPath), 70, shortened));
    SetCaption(lblFiles, TheseFiles::CountText(strTheseFiles) + QStringLiteral(" chosen"));

    // Their names beside the count, as many as fit; the tooltip has more.
    const QStringList names = TheseFiles::ShownNames(strTheseFiles);
    QStringList shownNames;
    for (const QString& n : names) shownNames << Shown(n);
    QString tip = shownNames.mid(0, kTooltipNames).join(QLatin1Char('\n'));
    if (names.size() > kTooltipNames)
        tip += QStringLiteral("\n... and ") + QString::number(names.size() - kTooltipNames) + QStringLiteral(" more");
    lblFiles->setToolTip(tip);
    lblFiles2[0]->setToolTip(tip);
    const int right = WidthTw(this) - 150;
    int left = LeftTw(lblFiles) + WidthTw(lblFiles) + 300;
    int top = TopTw(lblFiles);
    if (right - left < 2000) {
        // Too little room beside it: on the free line of the hint below.
        left = LeftTw(lblFiles);
        top = TopTw(lblSingleFile);
    }
    const QFontMetrics metrics(lblFiles2[0]->font());
    const QString all = QLatin1Char('(') + shownNames.join(QStringLiteral(", ")) + QLatin1Char(')');
    SetCaption(lblFiles2[0], metrics.elidedText(all, Qt::ElideMiddle, tw(right - left)));
    MoveTw(lblFiles2[0], left, top);

    if (blnSubdirectories) {
        SetCaption(lblSubdirectories, QStringLiteral("Yes"));
        SetCaption(lblSubdirectories2, QStringLiteral("(Each chosen folder with all its subfolders.)"));
    } else {
        SetCaption(lblSubdirectories, QStringLiteral("No"));
        SetCaption(lblSubdirectories2, QStringLiteral("(Only the chosen files.)"));
    }
    // The hint for multiple files is free for the names that do not fit.
    if (top != TopTw(lblSingleFile)) ShowSingleFileHint();
    else SetCaption(lblSingleFile, QString());
    cmdClear->setVisible(true);
}

bool frmMain::SaveWithoutTheseFiles(const QString& title) {
    if (strTheseFiles.isEmpty()) return true;
    return MsgBox(QStringLiteral("A setup does not keep the files and folders chosen in the file manager (") +
                      TheseFiles::CountText(strTheseFiles) + QStringLiteral(").") + kCrLf +
                      QStringLiteral("It is saved without a folder or files: with the type of purge, the options and "
                                     "the date restriction."),
                  vbOKCancel | vbInformation, title) == vbOK;
}

void frmMain::ProcessTheseFiles(int index) {
    if (blnBusy || strTheseFiles.isEmpty()) return;
    // The drive is where files will be overwritten and removed.
    platform::Platform& p = platform::current();
    const QString where = p.kind(strDirPath) == platform::Kind::Folder ? strDirPath : strDirPath.left(3);
    QString errorText;
    if (DiskProc::CannotWriteToDrive(where, errorText)) {
        MsgBox(QStringLiteral("Cannot write to Drive ") + strDirPath.left(1).toUpper() + QLatin1Char('.') + kCrLf + kCrLf +
                   QStringLiteral("Disk may be write-protected."),
               vbOKOnly | vbExclamation, QStringLiteral("Error"));
        return;
    }
    if (blnAntiMalwareWarning && !AskAntiMalwareWarning()) return;
    if (index == 1)
        PurgeTheseFiles();
    else
        ListTheseFiles();
    ShowDateRestriction();
}

void frmMain::ListTheseFiles() {
    frmReport& report = frmReport::instance();
    report.mainWindow = this;
    fraSetup->setEnabled(false);
    EnableCommandFrame(false);
    blnBusy = true;
    report.strTheseFiles = strTheseFiles;
    // More than 100 files are listed by their folders, as a folder with
    // subfolders is.
    report.blnListFiles = false;
    report.blnPurgeFiles = false;
    report.blnStop = false;
    report.intStopAt = 101;
    report.lngNumFilesProcessed = 0;
    report.ListTheseFiles();
    report.blnListFiles = true;
    report.blnDisplayFolderNames = true;
    report.blnDisplayFileNames = report.lngNumFilesProcessed != -1;
    report.strNextDirPath = strDirPath;
    report.strCurrentFileSpec.clear();
    RunListing(QStringLiteral("List files"));
    report.strTheseFiles.clear();
}

void frmMain::PurgeTheseFiles() {
    frmReport& report = frmReport::instance();
    report.mainWindow = this;
    const auto finish = [this, &report]() {
        report.strTheseFiles.clear();
        report.blnPurgeFiles = false;
        EndReportRun(cmdProcessFiles[1]);
    };
    fraSetup->setEnabled(false);
    EnableCommandFrame(false);
    blnBusy = true;

    report.strTheseFiles = strTheseFiles;
    CountForPurgeQuestion([&report] { report.ListTheseFiles(); });
    // The program is to end: nothing more is asked.
    if (blnEnding) {
        finish();
        return;
    }
    if (report.lngNumFilesProcessed == 0) {
        MsgBox(QStringLiteral("There are no files to purge among the ") + TheseFiles::CountText(strTheseFiles) +
                   QStringLiteral(" chosen") +
                   (blnDateRestriction ? QStringLiteral(" (possibly due to the date restriction)") : QString()) +
                   QLatin1Char('.'),
               vbOKOnly | vbInformation, kPurgeTitle);
        finish();
        return;
    }

    PurgeQuestion::BuildTheseFilesQuestion(*this, report.lngNumFilesProcessed);
    if (!ConfirmPurge()) {
        finish();
        return;
    }
    RunPurge(QString());
    const frmPurgeConfirmation& confirmation = frmPurgeConfirmation::instance();
    // The purged files are gone: the folder they were in stays chosen.
    if (report.lngNumFilesPurged >= 1 && !confirmation.blnDoNotDeletePurgedFiles) {
        DropTheseFiles();
        ShowFileSelection();
        ShowSubfolderChoice();
    }
    finish();
}
