// The main window's folder commands: the folder of an ordinary operation,
// the folders to purge whole, and the subfolder switch.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/PurgeRecycleBinUi.h"
#include "selection/FolderBrowse.h"
#include "selection/folder.h"
#include "selection/frmSelectSubfolders.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

namespace {

// Handles the main window's two folder commands and its subfolder switch. Choosing a folder for an
// ordinary operation first checks that its drive can be written. It then resets the specification
// and the switch, and may offer to take every file with "*.*". A Recycle Bin folder skips all of
// that and goes straight to the bin purge. The purge-folders path asks for a top folder and then
// acts on its counts: an empty folder may be removed, a folder with no subfolders becomes an
// all-files selection, and any other goes on to PurgeFolders. Captions are saved before a command
// rewrites the labels, and ShowSelectionLabels puts them back afterwards.
const QString kCrLf = QStringLiteral("\r\n");
const QString kRecycleBin = QStringLiteral("$RECYCLE.BIN");

// A folder on a drive that cannot be written is refused when chosen.
bool RefusedForWriting(const QString& folderPath) {
    QString errorText;
    // Returns true only when DiskProc reports the drive unwritable, after telling the user why.
    // Callers then drop the chosen folder and change nothing.
    if (!DiskProc::CannotWriteToDrive(folderPath, errorText)) return false;
    MsgBox(QStringLiteral("Cannot access ") + folderPath + kCrLf + QStringLiteral("Error: ") + errorText + kCrLf +
               QStringLiteral("Disk may be write-protected."),
           vbOKOnly | vbExclamation, QStringLiteral("Error"));
    return true;
}

bool IsRecycleBinPath(const QString& path) { return folder::IsRecycleBinFolder(path); }

// Returns only the count for the all-files pattern. The size, error text and denial flag that the
// call fills are discarded, so a negative count is the only sign of failure that reaches the
// caller.
qint32 NumFilesIn(const QString& folderPath) {
    QString errorText;
    double size = 0;
    bool denied = false;
    return folder::CountMatchingFiles(folderPath, QStringLiteral("*.*"), false, false, errorText, size, denied);
}

} // namespace

// These two captions are the ones ShowSelectionLabels puts back. A command must save them after it
// changes the selection, or the restore brings back the old text.
void frmMain::SaveSelectionCaptions() {
    strSavedFilesCaption = lblFiles->text();
    strSavedSubdirectories2Caption = lblSubdirectories2->text();
}

// Hides exactly the six labels that ShowSelectionLabels later makes visible again.
void frmMain::HideSelectionLabels() {
    for (QLabel* l : {lblDirectory, lblFiles, lblFiles2[0], lblSubdirectories, lblSubdirectories2, lblSingleFile})
        l->setVisible(false);
}

// Writes back the saved captions before the labels reappear. Each folder command calls this on the
// way out, whether the user went ahead, cancelled or was refused.
void frmMain::ShowSelectionLabels() {
    SetCaption(lblFiles, strSavedFilesCaption);
    SetCaption(lblSubdirectories2, strSavedSubdirectories2Caption);
    // What stands beside the specification and the hint under it follow
    // the caption that came back.
    if (lblFiles->text() == strNotSpecified) SetCaption(lblFiles2[0], QString());
    ShowSingleFileHint();
    for (QLabel* l : {lblDirectory, lblFiles, lblFiles2[0], lblSubdirectories, lblSubdirectories2, lblSingleFile})
        l->setVisible(true);
}

// When files were chosen from outside, they are shown instead. Without both a folder and a
// specification, the captions and the switch are cleared. A folder with no subfolders forces the
// switch off. In any other case the switch is left as it was and only described, e.g.
// blnSubdirectories true shows "Yes".
void frmMain::ShowSubfolderChoice() {
    if (!strTheseFiles.isEmpty()) {
        ShowTheseFiles();
        return;
    }
    if (strDirPath.isEmpty() || strFilespec.isEmpty()) {
        SetCaption(lblSubdirectories, QString());
        SetCaption(lblSubdirectories2, QString());
        blnSubdirectories = false;
        return;
    }
    QString errorText;
    // An unreadable folder (-1) keeps the switch: it may have subfolders.
    if (folder::CountSubfolders(strDirPath, errorText) != 0) {
        if (blnSubdirectories) {
            SetCaption(lblSubdirectories, QStringLiteral("Yes"));
            SetCaption(lblSubdirectories2, QStringLiteral("(Operate on all specified files in lower subfolders.)"));
        } else {
            SetCaption(lblSubdirectories, QStringLiteral("No"));
            SetCaption(lblSubdirectories2, QStringLiteral("(Do not operate on files in lower subfolders.)"));
        }
    } else {
        // Only a count of exactly zero reaches this branch and turns the switch off.
        blnSubdirectories = false;
        SetCaption(lblSubdirectories, QStringLiteral("No"));
        SetCaption(lblSubdirectories2, QStringLiteral("(The folder has no subfolders.)"));
    }
}

// Button 1 is the purge-folders command, and any other index is the ordinary specify-folder
// command. The pressed button's caption titles every message box that follows.
void frmMain::cmdSpecifyDirectory_MouseUp(int index) {
    if (blnBusy) return;
    const QString caption = cmdSpecifyDirectory[index == 1 ? 1 : 0]->text();

    SetCaption(lblTopLevelFolder, QString());
    // The label is placed level with button 1. The menu frame's top is added because the button's
    // top is measured within that frame.
    MoveTw(lblTopLevelFolder, LeftTw(lblTopLevelFolder), TopTw(fraMenu) + TopTw(cmdSpecifyDirectory[1]));
    lblTopLevelFolder->setVisible(true);
    SetCaption(lblLargePurgeMessage, QString());

    if (index != 1) {
        // "Specify folder": the folder of an ordinary operation.
        SaveSelectionCaptions();
        SetCaption(lblSetupFilename, QString());
        const QString chosen = BrowseForFolder(this, QStringLiteral("Specify folder containing files to be purged"), strDirPath);
        // A cancelled browser is not a drive to test.
        if (!chosen.isEmpty() && !RefusedForWriting(chosen)) {
            QString path = chosen;
            StrProc::AddBackslash(path);
            // Files chosen from outside are dropped first, because ShowFileSelection shows them in
            // place of the folder while strTheseFiles is not empty.
            DropTheseFiles();
            // The folder is stored with its trailing backslash, the form compared against when a
            // folder is deleted below.
            strDirPath = path;
            // A folder inside a Recycle Bin goes straight to the bin purge. None of the
            // specification questions below are asked.
            if (IsRecycleBinPath(path)) {
                PurgeRecycleBinFolder(path);
                return;
            }
            ShowFileSelection();
            QString errorText;
            // Only a positive count means subfolders here. An unreadable folder (-1) is therefore
            // described as having none, unlike in ShowSubfolderChoice.
            const bool hasSubfolders = folder::CountSubfolders(strDirPath, errorText) > 0;
            SetCaption(lblSubdirectories, QStringLiteral("No"));
            SetCaption(lblSubdirectories2, hasSubfolders ? QStringLiteral("(Do not operate on files in lower subfolders.)")
                                                         : QStringLiteral("(The folder has no subfolders.)"));
            // A new folder always starts with the switch off and no specification, whatever the
            // previous folder had.
            blnSubdirectories = false;
            SetCaption(lblSetupFilename, QString());
            strFilespec.clear();
            ShowFileSelection();
            // The all-files offer is made only when files lie directly in the folder. With none,
            // or with a failed count, the specification stays empty.
            if (NumFilesIn(strDirPath) > 0) {
                const QString question = QStringLiteral("Do you wish to purge ALL files in ") + strDirPath +
                                         QStringLiteral(" and optionally its subfolders ") +
                                         QStringLiteral("(subject to any date restriction which is in effect)?");
                // Any answer but Yes leaves the specification empty and points the user to the
                // Specify files button instead.
                if (MsgBox(question, vbYesNo | vbQuestion, caption) != vbYes) {
                    MsgBox(QStringLiteral("Now click on the 'Specify files' button to specify the file(s) in ") +
                               strDirPath + QStringLiteral(" to be purged."),
                           vbOKOnly, caption);
                } else {
                    strFilespec = QStringLiteral("*.*");
                    ShowFileSelection();
                    SetCaption(lblSetupFilename, QString());
                    SetCaption(lblEstimatedTime, QString());
                    bool ok = false;
                    // Checks the folder under the new "*.*" specification. An empty or unreadable
                    // folder gets its message box from there.
                    CheckFolderContents(strFilespec, ok);
                    if (hasSubfolders)
                        MsgBox(QStringLiteral("If you wish also to purge all files in subfolders") + kCrLf +
                                   QStringLiteral("(subject to any date restriction which is in effect)") + kCrLf +
                                   QStringLiteral("then click on the 'Subfolders?' button."),
                               vbOKOnly | vbInformation, caption);
                }
            }
            // The labels now describe the new selection.
            SaveSelectionCaptions();
        }
        // Also reached after a cancelled or refused choice, where it puts back the captions saved
        // at the start.
        ShowSelectionLabels();
        ShowDateRestriction();
        return;
    }

    // "Purge folders": a top folder and a selection of its subfolders.
    SaveSelectionCaptions();
    const QString question =
        QStringLiteral("Do you wish to purge all files in") + kCrLf + QStringLiteral("selected subfolders of some folder?") +
        kCrLf + QStringLiteral("(Note that all files in all subfolders of the") + kCrLf +
        QStringLiteral("selected subfolders will also be purged.)") + kCrLf + kCrLf +
        QStringLiteral("If so, first select a folder, then select the subfolders") + kCrLf +
        QStringLiteral("of that folder that you wish to purge.");
    // Declining changes nothing: the labels have not been hidden yet at this point.
    if (MsgBox(question, vbYesNo | vbQuestion, caption) != vbYes) return;

    HideSelectionLabels();
    const QString chosen = BrowseForFolder(this, QStringLiteral("Specify the folder containing the subfolders") + kCrLf +
                                                     QStringLiteral("to be purged (or a selection of them)"),
                                           strTopFolder.isEmpty() ? strDirPath : strTopFolder);
    if (!chosen.isEmpty() && !RefusedForWriting(chosen)) {
        QString errorText;
        const qint32 subfolders = folder::CountSubfolders(chosen, errorText);
        const qint32 files = NumFilesIn(chosen);
        bool denied = false;
        // A negative subfolder count means the folder could not be listed. Its error text is shown
        // and the selection stays as it was.
        if (subfolders < 0) {
            MsgBox(QStringLiteral("Cannot access ") + chosen + kCrLf + QStringLiteral("Error: ") + errorText,
                   vbOKOnly | vbExclamation, caption);
        } else if (subfolders == 0 && files == 0 && folder::FolderIsEmpty(chosen, denied) && !denied) {
            // Deletion is offered only when both counts are zero, FolderIsEmpty agrees and nothing
            // was denied. An unreadable folder is therefore never offered for deletion.
            if (MsgBox(chosen + QStringLiteral(" is empty.") + kCrLf + QStringLiteral("Do you wish to delete this folder?"),
                       vbYesNo | vbQuestion, caption) == vbYes) {
                // Only a folder that is still empty when it goes: nothing
                // unpurged may go with it.
                int removeError = 0;
                if (platform::current().removeEmptyFolder(chosen, removeError)) {
                    SetCaption(lblTopLevelFolder, chosen + QStringLiteral(" has been deleted."));
                    // The selection must not go on naming a folder that is gone.
                    QString gone = chosen;
                    StrProc::AddBackslash(gone);
                    // The chosen path is compared in its backslash form and without regard to
                    // case, as strDirPath was stored. For example, "C:\Old" matches a strDirPath
                    // of "c:\old\".
                    if (strDirPath.compare(gone, Qt::CaseInsensitive) == 0) {
                        DropTheseFiles();
                        strDirPath.clear();
                        strFilespec.clear();
                        ShowFileSelection();
                        // With strDirPath now empty, ShowSubfolderChoice clears the subfolder
                        // captions and turns the switch off.
                        ShowSubfolderChoice();
                        SaveSelectionCaptions();
                    }
                } else {
                    MsgBox(QStringLiteral("Cannot remove ") + chosen, vbOKOnly | vbExclamation, caption);
                }
            }
        } else if (subfolders == 0) {
            MsgBox(chosen + QStringLiteral(" has no subfolders.") + kCrLf + kCrLf +
                       QStringLiteral("If you wish to purge the files in this folder") + kCrLf +
                       QStringLiteral("then click on 'Purge files'."),
                   vbOKOnly | vbInformation, caption);
            // A top folder without subfolders becomes an ordinary all-files selection of that
            // folder.
            QString path = chosen;
            StrProc::AddBackslash(path);
            DropTheseFiles();
            strDirPath = path;
            strFilespec = QStringLiteral("*.*");
            ShowFileSelection();
            // The switch is set true first so that the toggle in cmdSubdirectories_MouseUp finds
            // no subfolders, settles it at false and rewrites the captions.
            blnSubdirectories = true;
            cmdSubdirectories_MouseUp();
            SaveSelectionCaptions();
        } else {
            // Only a folder with at least one subfolder is kept as the top folder and passed on to
            // PurgeFolders.
            strTopFolder = chosen;
            PurgeFolders();
        }
    }
    ShowSelectionLabels();
    ShowDateRestriction();
}

// Purges the Recycle Bin that the path lies in, or the path itself when RecycleBinRoot returns
// nothing. strDirPath is set first so that ShowFileSelection shows the path during the purge.
// blnPurgingRecycleBin is true only while this runs.
void frmMain::PurgeRecycleBinFolder(const QString& path) {
    strDirPath = path;
    blnPurgingRecycleBin = true;
    ShowFileSelection();
    // Let the labels show before the Recycle Bin is dealt with.
    DoEvents();
    QString bin = folder::RecycleBinRoot(path);
    if (bin.isEmpty()) bin = path;
    // A purge like any other: nothing else may start meanwhile.
    EnableCommandFrame(false);
    fraSetup->setEnabled(false);
    blnBusy = true;
    PurgeRecycleBin(bin, this);
    blnBusy = false;
    fraSetup->setEnabled(true);
    EnableCommandFrame(true);
    blnPurgingRecycleBin = false;
}

// Toggles the switch for the current folder. A folder with subfolders flips blnSubdirectories, and
// a folder with none forces it off. A folder whose subfolders cannot be counted is dropped
// together with its specification. A message appears only after startup, and only when the drive
// named by the first two characters (e.g. "C:") is ready.
void frmMain::cmdSubdirectories_MouseUp() {
    if (blnBusy) return;
    if (!strTheseFiles.isEmpty()) {
        // Chosen from outside: what they take is fixed.
        MsgBox(QStringLiteral("The files and folders chosen in the file manager are purged as they are: each file on "
                              "its own, each folder with all its subfolders."),
               vbOKOnly | vbInformation, cmdSubdirectories->text());
        return;
    }
    // The old estimate no longer holds once the switch may change.
    SetCaption(lblEstimatedTime, QString());
    // Without a folder there is nothing to switch, so the specification is cleared to match.
    if (strDirPath.isEmpty()) {
        strFilespec.clear();
        ShowFileSelection();
        return;
    }
    QString errorText;
    const qint32 n = folder::CountSubfolders(strDirPath, errorText);
    // Any readable folder ends here, including one with zero subfolders.
    if (n >= 0) {
        blnSubdirectories = n > 0 ? !blnSubdirectories : false;
        ShowSubfolderChoice();
        SetCaption(lblSetupFilename, QString());
        return;
    }
    if (blnStartupCompleted && DiskProc::DriveIsReady(strDirPath.left(2)))
        MsgBox(Language::ProgramText(51) + QLatin1Char(' ') + strDirPath + QLatin1Char('.'), vbOKOnly | vbExclamation,
               Language::ProgramText(52));
    strDirPath.clear();
    strFilespec.clear();
    ShowFileSelection();
}

// Refuses a top folder that lies in a Recycle Bin. Otherwise it fills the shared subfolder dialog,
// shows it modally inside the main window, and passes in the earlier selection when the top folder
// is unchanged. On Accept, each returned name becomes a full path under strTop. On cancel,
// strSelectedFolders keeps what it held.
void frmMain::SelectSubfolders(const QString& strTop, const QString& strCaption) {
    const QString bin = folder::RecycleBinRoot(strTop);
    if (!bin.isEmpty()) {
        // The bin's own name where it has one at the drive's root.
        const QString part = bin.size() > 4 && strTop.startsWith(bin.chopped(1), Qt::CaseInsensitive)
                                 ? bin.mid(3).chopped(1)
                                 : strTop;
        MsgBox(part + QStringLiteral(" cannot be selected as the top folder."), vbOKOnly | vbInformation, strCaption);
        return;
    }

    frmSelectSubfolders& f = frmSelectSubfolders::instance();
    f.strCaption = strCaption;
    f.strTopFolder = strTop;
    // Eleven rows show at once. Any more subfolders bring up the dialog's scroll bar.
    f.intMaxNumCheckboxes = 11;
    f.lngBackColor = 128;          // red 128, green 0, blue 0
    f.lngLabelForeColor = 0xFFFFFF; // white
    f.blnOmitTotalFilesize = false;
    f.blnFolderSelectionAccepted = false;
    f.setWindowIcon(windowIcon());
    const QRect main = geometry();
    // The dialog sits inside the main window: 105 twips from its left and 330 below the menu
    // frame's top. Its right edge stops 100 twips short of the window's, and its bottom 600 short.
    const int left = main.x() + tw(105);
    const int top = main.y() + fraMenu->y() + tw(330);
    f.setGeometry(left, top, main.right() + 1 - tw(100) - left, main.bottom() + 1 - tw(600) - top);

    // A different top folder discards the remembered selection, so that names are never ticked
    // under the wrong parent.
    if (strTop != strLastTopFolder) {
        strSelectedFolders.clear();
        intNumSelectedFolders = 0;
    }
    // Only the first intNumSelectedFolders paths are passed, one per CRLF-separated line. The
    // dialog matches each as a full path or as a bare name.
    f.strFoldersPassedToSelectFoldersForm =
        intNumSelectedFolders > 0 ? strSelectedFolders.mid(0, intNumSelectedFolders).join(kCrLf) : QString();
    ShowModal(&f, this);

    // Cancel leaves strLastTopFolder and strSelectedFolders unchanged.
    if (!f.blnFolderSelectionAccepted) {
        MsgBox(QStringLiteral("Selection cancelled."), vbOKOnly | vbInformation, QStringLiteral("Folder selection"));
        return;
    }
    strLastTopFolder = strTop;
    // Each name is joined to the top folder with exactly one backslash, so
    // "C:\data" and "sub" give C:\data\sub and never C:\datasub.
    QString prefix = strTop;
    StrProc::AddBackslash(prefix);
    strSelectedFolders.clear();
    for (const QString& name : f.strFoldersReturnedFromSelectFoldersForm.split(kCrLf)) {
        // The dialog ends every name with CRLF, so the split leaves an empty last piece, which is
        // skipped here.
        if (name.isEmpty()) continue;
        strSelectedFolders << prefix + name;
    }
    // The count always matches the list, so later reads of the first intNumSelectedFolders entries
    // stay in range.
    intNumSelectedFolders = strSelectedFolders.size();
}
