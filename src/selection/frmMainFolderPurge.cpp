// "Purge folders" once a top folder is chosen: the warnings before system
// folders are touched, the subfolder selection, the summary, the counting
// pass, the second question, the purge pass and its outcome.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/PurgeVerdict.h"
#include "run/FileOps.h"
#include "run/frmReport.h"
#include "selection/folder.h"
#include "selection/frmSelectSubfolders.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QLocale>

namespace {

// Message texts break lines with CR LF; CompletedSummary looks for this pair doubled to join
// paragraphs, so the summary must be built with the same constant.
const QString kCrLf = QStringLiteral("\r\n");

// Every path put before the user goes through the platform's shown form rather than the stored
// drive spelling.
QString Shown(const QString& s) { return platform::Platform::shownName(s); }

// The closing question for a folder included among the selected subfolders, where all of it goes;
// a chosen top folder is asked about "some or all subfolders" instead.
QString SureAboutWholeFolder() {
    return QStringLiteral("Are you SURE that you wish to purge all files in that folder (and its subfolders)?");
}

// The host's own folders carry other names than a Windows drive's; they get a
// warning of the same kind.
QString HostFolderWarning(const QString& folderPath, platform::HostFolder kind, bool top) {
    // With top set, the text speaks of the chosen top folder and asks about its subfolders;
    // otherwise it speaks of an included subfolder and ends with SureAboutWholeFolder.
    QString text = (top ? QStringLiteral("You have selected the ") : QStringLiteral("You have included the ")) +
                   Shown(folderPath) + QStringLiteral(" folder!") + kCrLf;
    // Home gets the home-folder text; any other kind gets the system text, so a new HostFolder
    // value would read as a system folder.
    if (kind == platform::HostFolder::Home)
        text += QStringLiteral("This is your home folder. It holds all your own files and the") + kCrLf +
                QStringLiteral("settings of your programs. Purging files in this folder will") + kCrLf +
                QStringLiteral("destroy your documents and may leave your desktop unusable.");
    else
        text += QStringLiteral("This folder holds files of the operating system or of the") + kCrLf +
                QStringLiteral("installed programs of the computer that you are using. Purging") + kCrLf +
                QStringLiteral("files in this folder will almost certainly make your computer") + kCrLf +
                QStringLiteral("unbootable and unusable unless you reinstall the system.");
    text += kCrLf + kCrLf;
    if (top)
        text += QStringLiteral("Are you SURE that you wish to purge files") + kCrLf +
                QStringLiteral("in some or all subfolders of this folder?");
    else
        text += SureAboutWholeFolder();
    return text;
}

// "The total size of the files to be purged is" and the rest in the past
// tense, with single line breaks.
QString CompletedSummary(QString summary, bool oneFolder) {
    // For example "One folder will be purged:" becomes "One folder has been purged:", and "Three
    // folders will be purged:" becomes "... have been purged:".
    summary.replace(QStringLiteral(" will be purged:"),
                    oneFolder ? QStringLiteral(" has been purged:") : QStringLiteral(" have been purged:"));
    summary.replace(QStringLiteral("The total size of the files to be purged is "),
                    QStringLiteral("The total size of the files purged was "));
    // Joining the doubled breaks pulls the size sentence and the notes up against the folder list,
    // since the result is shown in a label rather than a message box.
    summary.replace(kCrLf + kCrLf, kCrLf);
    return summary;
}

} // namespace

void frmMain::PurgeFolders() {
    // The caption of the purge-folders button titles every message box of this run.
    const QString caption = cmdSpecifyDirectory[1]->text();
    platform::Platform& os = platform::current();
    const QString top = strTopFolder;

    // Warnings about the top folder itself.
    if (top.mid(3, 7).compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0 &&
        MsgBox(QStringLiteral("You have selected the ") + Shown(top) + QStringLiteral(" folder!") + kCrLf +
                   QStringLiteral("This folder contains the files for the operating system for") + kCrLf +
                   QStringLiteral("the PC that you are using. Purging files in this folder") + kCrLf +
                   QStringLiteral("will may make your computer unbootable and unusable") + kCrLf +
                   QStringLiteral("unless you reinstall Windows.") + kCrLf + kCrLf +
                   QStringLiteral("Are you SURE that you wish to purge files") + kCrLf +
                   QStringLiteral("in some or all subfolders of this folder?"),
               vbYesNo | vbExclamation | vbDefaultButton2, caption) != vbYes)
        return;
    // A host folder (home or system) chosen as the top gets its own warning after the Windows
    // check; None skips it, and answering No ends the purge before any selection is made.
    const platform::HostFolder topKind = os.hostFolder(top);
    if (topKind != platform::HostFolder::None &&
        MsgBox(HostFolderWarning(top, topKind, true), vbYesNo | vbExclamation | vbDefaultButton2, caption) != vbYes)
        return;

    // The flag is cleared before the dialog runs so a stale acceptance from an earlier purge
    // cannot pass for this one.
    frmSelectSubfolders& dialog = frmSelectSubfolders::instance();
    dialog.blnFolderSelectionAccepted = false;
    SelectSubfolders(top, QStringLiteral("Select subfolders of ") + top + QStringLiteral(" to be purged."));
    // Cancelling, or accepting with no folder ticked, ends the run; the message is left out when
    // the top is a Recycle Bin folder.
    if (!dialog.blnFolderSelectionAccepted || intNumSelectedFolders <= 0) {
        if (!folder::IsRecycleBinFolder(top))
            MsgBox(Language::ProgramText(24), vbOKOnly | vbInformation, caption);
        return;
    }
    // Only the first intNumSelectedFolders entries belong to this selection, so the list is cut to
    // that count.
    const QStringList selected = strSelectedFolders.mid(0, intNumSelectedFolders);

    // Warnings about the selected folders, each given once, for the first
    // folder it concerns.
    const QString drive = top.left(1).toUpper();
    // Asks only about the first selected folder the test concerns, so each warning appears at most
    // once. It returns false only when that question is answered No, and true when no folder is
    // concerned.
    const auto warnFirst = [&](const std::function<bool(const QString&)>& concerns,
                               const std::function<QString(const QString&)>& text) {
        for (const QString& s : selected)
            if (concerns(s)) return MsgBox(text(s), vbYesNo | vbExclamation | vbDefaultButton2, caption) == vbYes;
        return true;
    };
    const auto windowsText = [](const QString& s) {
        return QStringLiteral("You have included the ") + Shown(s) + QStringLiteral(" folder!") + kCrLf +
               QStringLiteral("If this folder contains the files for the operating system for") + kCrLf +
               QStringLiteral("the PC that you are using then purging the files in this folder") + kCrLf +
               QStringLiteral("will almost certainly make your computer unbootable and unusable") + kCrLf +
               QStringLiteral("unless you reinstall Windows.") + kCrLf + kCrLf + SureAboutWholeFolder();
    };
    const auto programFilesText = [](const QString& s) {
        return QStringLiteral("You have included the ") + Shown(s) + QStringLiteral(" folder!") + kCrLf +
               QStringLiteral("This folder normally contains many files allowing execution of installed programs.") +
               kCrLf + QStringLiteral("If you delete these files then you won't be able to run these programs.") +
               kCrLf + kCrLf + SureAboutWholeFolder();
    };
    // A whole-path match ignoring case: "C:\Program Files" is warned about, "C:\Program
    // Files\Tool" is not.
    const auto equalsFolder = [](const QString& name) {
        return [name](const QString& s) { return s.toLower() == name.toLower(); };
    };
    // The Windows test compares the first ten characters only, so "C:\Windows\Temp" is warned
    // about too, but "D:\Windows" is not when the top lies on C.
    if (!warnFirst([&](const QString& s) { return s.left(10).toUpper() == drive + QStringLiteral(":\\WINDOWS"); },
                   windowsText) ||
        !warnFirst(equalsFolder(drive + QStringLiteral(":\\program files")), programFilesText) ||
        !warnFirst(equalsFolder(drive + QStringLiteral(":\\program files (x86)")), programFilesText))
        return;
    // System folders are asked about before home folders; the first No ends the run.
    for (const platform::HostFolder kind : {platform::HostFolder::System, platform::HostFolder::Home}) {
        if (!warnFirst([&](const QString& s) { return os.hostFolder(s) == kind; },
                       [&](const QString& s) { return HostFolderWarning(s, kind, false); }))
            return;
    }

    // The label shows the top folder from here on.
    SetCaption(lblTopLevelFolder, Shown(top));

    // The summary.
    const int n = int(selected.size());
    QString summary;
    // A single path of 40 or more characters goes on a line of its own after the heading; shorter
    // ones follow it on the same line.
    if (n == 1) {
        summary = QStringLiteral("One folder will be purged:") +
                  (selected.at(0).size() >= 40 ? kCrLf : QStringLiteral(" ")) + Shown(selected.at(0));
    } else {
        summary = StrProc::NumberWords(n) + QStringLiteral(" folders will be purged:");
        // At most six paths are listed: with n = 9, six names then "and 3 more."
        for (int i = 0; i < qMin(n, 6); ++i) summary += kCrLf + Shown(selected.at(i));
        if (n > 6) summary += kCrLf + QStringLiteral("and") + QLatin1Char(' ') + QString::number(n - 6) + QStringLiteral(" more.");
    }
    // When some selected subfolder has subfolders, the dialog's byte total is a lower bound, so
    // the size is given as "over" it and a note follows.
    const bool over = dialog.blnSomeSubfolderHasSubfolders;
    summary += kCrLf + kCrLf + QStringLiteral("The total size of the files to be purged is ") +
               (over ? QStringLiteral("over ") : QString()) + StrProc::SizeText(dialog.dblTotalBytesSelected, 1) +
               QLatin1Char('.');
    if (over)
        summary += kCrLf + QStringLiteral("Note that not all files in each folder were checked for size") + kCrLf +
                   QStringLiteral("so the actual total size may be MUCH greater than this.");
    // The date restriction set for ordinary purges is ignored here, and the summary says so.
    if (blnDateRestriction)
        summary += kCrLf + kCrLf + QStringLiteral("Note also that THE CURRENT DATE RESTRICTION DOES NOT APPLY") + kCrLf +
                   QStringLiteral("when purging folders.  ALL files in the selected subfolders") + kCrLf +
                   QStringLiteral("(and their subfolders) will be purged regardless of date.");

    // Declining the anti-malware warning ends the run before the summary is shown.
    if (blnAntiMalwareWarning && !AskAntiMalwareWarning()) return;
    // What an overwrite in place cannot reach on this drive, where it falls short.
    const QString verdict = PurgeVerdict::DriveVerdict(top.isEmpty() ? QChar() : top.at(0));
    // The drive verdict appears only when DriveVerdict returns text for the top's drive letter;
    // Cancel is the default button.
    if (MsgBox(summary + (verdict.isEmpty() ? QString() : kCrLf + kCrLf + verdict) + kCrLf + kCrLf +
                   QStringLiteral("Click 'OK' to begin purging the files in the selected folders") +
                   kCrLf + QStringLiteral("or click 'Cancel' to terminate this operation.") + kCrLf + kCrLf +
                   QStringLiteral("The operation can be interrupted (and then stopped)") + kCrLf +
                   QStringLiteral("by pressing the F10 key twice."),
               vbOKCancel | vbDefaultButton2, caption) != vbOK)
        return;

    // The counting pass.
    EnableCommandFrame(false);
    // From here on every way out must call finish, which puts the labels back, clears blnBusy and
    // enables the command frame again.
    blnBusy = true;
    const auto finish = [this]() {
        PlaceFolderPurgeLabels(false);
        blnBusy = false;
        EnableCommandFrame(true);
    };
    PlaceFolderPurgeLabels(true);
    // The folder-purge counters are zeroed so neither pass adds to the figures of an earlier run.
    lngFolderPurgeCount = 0;
    dblFolderPurgeBytes = 0;
    lngFolderPurgeDone = 0;
    intFolderPurgeErrors = 0;
    intFoldersNotRemoved = 0;
    // The swap files in use are read again for this run, and the answer about
    // files with other names holds for this run only.
    FileOps::InitExcludedExtensions(FileOps::PermissionAsk);
    blnStop = false;
    // The same recursive walk runs twice: first with blnCountingOnly set to count, then cleared to
    // purge. The flag has to be reset before the second call, which would otherwise only count
    // again.
    blnCountingOnly = true;
    VQesPurgeRecursive2(top, 1, caption);
    blnCountingOnly = false;
    SetCaption(lblPurgeFoldersMessage, QString());
    // An F10 stop during counting ends the run quietly and leaves blnStop cleared for the next
    // one.
    if (blnStop) {
        blnStop = false;
        finish();
        return;
    }
    // lngFolderPurgeCount as left by the counting pass decides whether there is anything to purge.
    if (lngFolderPurgeCount == 0) {
        MsgBox(QStringLiteral("There are no files in any of the selected folders."), vbOKOnly | vbInformation, caption);
        finish();
        return;
    }

    const bool oneFile = lngFolderPurgeCount == 1;
    // One file reads "One file in "; up to 21 files the count is written in words; above that it
    // is written in digits formatted by the locale, such as 1,234.
    QString sentence = oneFile ? QStringLiteral("One file in ")
                               : (lngFolderPurgeCount <= 21 ? StrProc::NumberWords(qint32(lngFolderPurgeCount))
                                                            : QLocale().toString(lngFolderPurgeCount)) +
                                     QStringLiteral(" files in ");
    // Then the folders and the verb: with 5 files and 2 folders, the number words for five, "files
    // in", the lowercased words for two, "subfolders are ".
    sentence += n == 1 ? QStringLiteral("one subfolder ") : StrProc::NumberWords(n).toLower() + QStringLiteral(" subfolders ");
    sentence += oneFile ? QStringLiteral("is ") : QStringLiteral("are ");
    const QString question = QStringLiteral("The folder with selected subfolders is ") + Shown(top) + kCrLf + kCrLf +
                             sentence + QStringLiteral("to be purged.");
    if (MsgBox(question + kCrLf + kCrLf + QStringLiteral("Click 'OK' to continue or 'Cancel' to cancel."),
               vbOKCancel | vbQuestion, caption) != vbOK) {
        SetCaption(lblPurgeFoldersMessage, QString());
        finish();
        return;
    }

    // The purge pass.
    SetCaption(lblPurgeFoldersMessage, QString());
    // The same sentence ending in "being purged." is shown during the run and turned into the past
    // tense afterwards.
    const QString beingPurged = sentence + QStringLiteral("being purged.");
    // The selection's caption is kept so that a stopped run can put it back.
    const QString selectionCaption = strSavedSubdirectories2Caption;
    SetCaption(lblSubdirectories2, beingPurged);
    // The saved caption follows the label while the purge runs.
    strSavedSubdirectories2Caption = beingPurged;
    lblSubdirectories2->setVisible(true);
    lblTopLevelFolder->setVisible(false);
    SetCaption(lblLargePurgeMessage,
               QStringLiteral("To interrupt this operation upon completion of the current file purge,") + kCrLf +
                   QStringLiteral("press the F10 key twice and wait for the 'Cancel?' query."));
    blnStop = false;
    // The report's purged count, mounted drives, linked files and notes are cleared here; the
    // purge pass fills them and the outcome below reads them.
    frmReport::instance().lngNumFilesPurged = 0;
    strFoldersMountedOn.clear();
    lngFilesWithOtherNames = 0;
    lngFileNotes.clear();
    // Progress is measured against the file count and bytes from the counting pass, on the top's
    // drive; the lambda reads lngFolderPurgeDone as the walk advances.
    StartRunProgress(lngFolderPurgeCount, dblFolderPurgeBytes, top.isEmpty() ? QChar() : top.at(0),
                     [this] { return lngFolderPurgeDone; });
    VQesPurgeRecursive2(top, 1, caption);
    EndRunProgress();
    SetCaption(lblLargePurgeMessage, QString());
    SetCaption(lblPurgeFoldersMessage, QString());
    PlaceFolderPurgeLabels(false);

    const qint64 e = intFolderPurgeErrors;
    const qint64 r = intFoldersNotRemoved;
    QString outcome;
    // Failed file deletions and folders left in place share one sentence when both occurred.
    if (e > 0 && r > 0)
        outcome = QString::number(e) + QStringLiteral(" file") + PluralSuffix(e) +
                  QStringLiteral(" could not be deleted") + kCrLf + QStringLiteral("and") + QLatin1Char(' ') +
                  QString::number(r) + QStringLiteral(" folder") + PluralSuffix(r) +
                  QStringLiteral(" could not be removed.");
    else if (e > 0)
        outcome = QString::number(e) + QStringLiteral(" file") + PluralSuffix(e) + QStringLiteral(" could not be deleted.");
    else if (r > 0)
        outcome = QString::number(r) + QStringLiteral(" folder") + PluralSuffix(r) + QStringLiteral(" could not be removed.");
    // What was passed over is said too: nothing is left without a word.
    const qint64 linked = lngFilesWithOtherNames;
    // Files with other names (hard links) were left unpurged, and the user is told how many.
    if (linked > 0)
        outcome += (outcome.isEmpty() ? QString() : kCrLf) + QString::number(linked) + QStringLiteral(" file") +
                   PluralSuffix(linked) +
                   (linked == 1 ? QStringLiteral(" with other names (hard links) was not purged.")
                                : QStringLiteral(" with other names (hard links) were not purged."));
    // Each folder with another drive mounted on it was skipped and is named here.
    for (const QString& mounted : strFoldersMountedOn)
        outcome += (outcome.isEmpty() ? QString() : kCrLf) + QStringLiteral("Another drive is mounted on ") +
                   Shown(mounted) + QStringLiteral(": it was not purged.");
    // Notes are grouped by kind, each with its count of files.
    for (const auto& [note, count] : lngFileNotes)
        outcome += (outcome.isEmpty() ? QString() : kCrLf) + QString::number(count) + QStringLiteral(" file") +
                   PluralSuffix(count) + QStringLiteral(" purged with a note: ") +
                   PurgeVerdict::Text(PurgeVerdict::Sentence(note));
    // No outcome box is shown while the program is ending.
    if (!outcome.isEmpty() && !blnEnding) MsgBox(outcome, vbOKOnly | vbInformation, caption);

    // The ordinary selection must not go on naming a folder that is gone.
    if (!strDirPath.isEmpty() && os.kind(strDirPath) != platform::Kind::Folder) {
        // The ordinary selection is cleared and its captions redrawn and saved when its folder no
        // longer exists as a folder.
        strDirPath.clear();
        strFilespec.clear();
        ShowFileSelection();
        ShowSubfolderChoice();
        SaveSelectionCaptions();
    }

    // After an F10 stop, the large label names the top folder and the selection caption is
    // restored; the summary is not put in the past tense.
    if (blnStop) {
        SetCaption(lblLargePurgeMessage, QStringLiteral("The top folder was ") + Shown(top) + kCrLf +
                                             QStringLiteral("Purge of selected subfolders was stopped."));
        blnStop = false;
        // No longer being purged: the selection's own caption comes back.
        SetCaption(lblSubdirectories2, selectionCaption);
    } else {
        QString done = beingPurged;
        // For example "are being purged." becomes "have been purged."; a single file's "is being"
        // becomes "has been".
        done.replace(oneFile ? QStringLiteral("is being") : QStringLiteral("are being"),
                     oneFile ? QStringLiteral("has been") : QStringLiteral("have been"));
        SetCaption(lblSubdirectories2, done);
        SetCaption(lblLargePurgeMessage, CompletedSummary(summary, n == 1));
    }
    // The saved caption takes the label's final text, restored or completed, so the label and the
    // saved copy agree.
    strSavedSubdirectories2Caption = lblSubdirectories2->text();
    lblSubdirectories2->setVisible(true);
    // finish also runs after a stop, so the command frame is always enabled again.
    finish();
}
