// The main window's setup commands: the setup kept for the next run and the
// operation files.

#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/frmTypeOfPurge.h"
#include "run/frmPurgeConfirmation.h"
#include "setup/SetupFile.h"
#include "support/FormUi.h"
#include "support/Seams.h"

namespace {

// Used as the filter of both the save dialog and the open dialog for operation files.
const QString kOperationFilter = QStringLiteral("Operation files (*.vqs) | *.vqs");

// The purge options in the order of the setup file's lines 8 to 15.
std::array<QCheckBox*, 8> OptionBoxes() {
    frmPurgeConfirmation& f = frmPurgeConfirmation::instance();
    return {f.chkPurgeSlackOnly,         f.chkDoNotDeletePurgedFiles, f.chkOKToPurgeReadOnlyFiles,
            f.chkOKToPurgeSystemFiles,   f.chkOKToPurgeSensitiveFiles, f.chkFolderNamesOnly,
            f.chkDeleteEmptyFolders,     f.chkConfirmFiles};
}

} // namespace

// Gathers the selection from the main window, the purge type and passes from frmTypeOfPurge and
// the options from frmPurgeConfirmation into one Setup, formats it and writes it; blnSuccess
// reports only the write, and the error code is not used.
void frmMain::SaveSetup(const QString& strFilepath, bool& blnSuccess) {
    blnSuccess = false;
    const frmTypeOfPurge& t = frmTypeOfPurge::instance();
    SetupFile::Setup s;
    s.strVersion = strVersion;
    // Files and folders chosen in a file manager are no setup's selection:
    // it is kept empty.
    const bool these = !strTheseFiles.isEmpty();
    // With a file-manager selection, the subfolder flag is saved as 0 along with the empty folder
    // and specification, so the file names no selection at all.
    s.intSubdirectories = blnSubdirectories && !these ? 1 : 0;
    s.intDateRestriction = blnDateRestriction ? 1 : 0;
    s.strDirPath = these ? QString() : strDirPath;
    s.strFilespec = these ? QString() : strFilespec;
    s.intPurgeType = t.GetPurgeType();
    s.intNumberOfPasses = t.GetNumberOfPasses();
    const auto boxes = OptionBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) s.intOptions[i] = boxes[i]->isChecked() ? 1 : 0;
    s.lngOnlyBeforeThisJDN = lngOnlyBeforeThisJDN;
    s.intVerifyLastOverwrite = frmPurgeConfirmation::instance().chkVerifyLastOverwrite->isChecked() ? 1 : 0;
    // Written whole or not at all: a save that fails leaves the old file.
    int error = 0;
    blnSuccess = platform::current().writeTextFileAtomic(strFilepath, SetupFile::FormatSetup(s), error);
}

// Applies a setup only when the file reads whole and every value fits the dialogs; either way it
// ends by redisplaying the purge type (after startup) and the date restriction.
void frmMain::LoadSetup(const QString& strFilepath, bool& blnSuccess) {
    frmTypeOfPurge& t = frmTypeOfPurge::instance();
    const auto boxes = OptionBoxes();
    frmPurgeConfirmation& options = frmPurgeConfirmation::instance();
    // What the file does not reach keeps its value.
    SetupFile::Setup s;
    // The Setup starts from the current options and date; ParseSetup replaces each option it
    // reads.
    for (size_t i = 0; i < boxes.size(); ++i) s.intOptions[i] = boxes[i]->isChecked() ? 1 : 0;
    s.lngOnlyBeforeThisJDN = lngOnlyBeforeThisJDN;

    QByteArray content;
    int error = 0;
    blnSuccess = platform::current().readTextFile(strFilepath, content, error) && SetupFile::ParseSetup(content, s);
    // The parser takes any whole number for the two flags, so 2 or -1 is refused here.
    if (s.intSubdirectories != 0 && s.intSubdirectories != 1) blnSuccess = false;
    if (s.intDateRestriction != 0 && s.intDateRestriction != 1) blnSuccess = false;
    const int type = s.intPurgeType;
    // The type indexes cboNumberOfPasses, and the passes, less intMinNumPasses, must index an
    // entry of that type's combo box: with a minimum of 1 and seven entries, 1 to 7 fit and 8 does
    // not.
    const bool fits = type >= 0 && type < int(t.cboNumberOfPasses.size()) &&
                      s.intNumberOfPasses - t.intMinNumPasses >= 0 &&
                      s.intNumberOfPasses - t.intMinNumPasses < t.cboNumberOfPasses[size_t(type)]->count();
    if (!fits) blnSuccess = false;

    // A setup that cannot be read whole changes nothing: this program
    // destroys what the selection names, so half a setup or a fallback
    // must never take the place of the user's own choice.
    if (blnSuccess) {
        // The parser only takes 0 or 1 for options, so a check follows the value 1.
        for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->setChecked(s.intOptions[i] == 1);
        lngOnlyBeforeThisJDN = s.lngOnlyBeforeThisJDN;
        // A file without the line (older ones) turns it off.
        options.chkVerifyLastOverwrite->setChecked(s.intVerifyLastOverwrite == 1);
        blnSubdirectories = s.intSubdirectories == 1;
        blnDateRestriction = s.intDateRestriction == 1;
        // Any file-manager selection is dropped, so the loaded folder and specification become the
        // selection.
        DropTheseFiles();
        // The folder as its names are spelled on the disk: what the walks open.
        strDirPath = s.strDirPath.isEmpty() ? QString() : platform::current().exactPath(s.strDirPath);
        strFilespec = s.strFilespec;
        // Safe to pass only because fits was checked above.
        t.SetPurgeType(type, s.intNumberOfPasses);
    }

    // Runs whether or not the load succeeded, showing the values as they now stand.
    if (blnStartupCompleted) ShowTypeOfPurge();
    ShowDateRestriction();
}

// Opens the setup frame over a disabled command frame; CloseSetupFrame undoes each step.
void frmMain::cmdSetup_MouseUp() {
    lblSetupFilename->setVisible(false);
    EnableCommandFrame(false);
    fraSetup->setVisible(true);
    fraSetup->raise();
    fraSetup->setEnabled(true);
    cmdSaveSetup->setFocus();
}

void frmMain::CloseSetupFrame() {
    fraSetup->setVisible(false);
    lblSetupFilename->setVisible(true);
    lblSetupFilename->raise();
    EnableCommandFrame(true);
    cmdSetup->setFocus();
}

// Replaces the setup frame with the choice of where to save.
void frmMain::cmdSaveSetup_Click() {
    fraSetup->setVisible(false);
    picSaveSetup->setVisible(true);
    picSaveSetup->raise();
    cmdSaveSetupForNextRun->setFocus();
}

void frmMain::cmdSaveSetupForNextRun_Click() {
    // Saves only when SaveWithoutTheseFiles, given the button's caption, returns true; the panel
    // closes on every path.
    if (SaveWithoutTheseFiles(cmdSaveSetupForNextRun->text())) {
        bool blnSuccess = false;
        SaveSetup(strNextRunSetupFile, blnSuccess);
        if (!blnSuccess) MsgBox(QStringLiteral("Cannot save setup!"), vbOKOnly | vbExclamation, QStringLiteral("Error"));
    }
    picSaveSetup->setVisible(false);
    lblSetupFilename->setVisible(true);
    lblSetupFilename->raise();
    EnableCommandFrame(true);
    fraSetup->setEnabled(true);
    cmdSetup->setFocus();
}

void frmMain::cmdSaveSetupAsOperationFile_Click() {
    picSaveSetup->setVisible(false);
    // Empty when the gate refuses or the dialog is cancelled; both skip the save below.
    const QString path = SaveWithoutTheseFiles(cmdSaveSetupAsOperationFile->text())
                             ? CurrentFileDialogs().saveFile(this, QStringLiteral("Specify operation file to be saved"),
                                                             QString(), kOperationFilter)
                             : QString();
    StartMouseUpGuard();
    if (!path.isEmpty()) {
        bool blnSave = true;
        // Any existing entry, not only a file, asks first; No and Cancel both skip the save.
        if (platform::current().kind(path) != platform::Kind::Missing)
            blnSave = MsgBox(QStringLiteral("Overwrite existing file ") + path + QLatin1Char('?'),
                             vbYesNoCancel | vbQuestion, QStringLiteral("File exists")) == vbYes;
        if (blnSave) {
            bool blnSuccess = false;
            SaveSetup(path, blnSuccess);
            if (blnSuccess) {
                SetCaption(lblSetupFilename, path);
            } else {
                MsgBox(QStringLiteral("Cannot save setup in operation file ") + path + QLatin1Char('!'),
                       vbOKOnly | vbExclamation, QStringLiteral("Error"));
                // After a failed save the caption names no file.
                SetCaption(lblSetupFilename, QString());
            }
        }
    }
    lblSetupFilename->setVisible(true);
    lblSetupFilename->raise();
    EnableCommandFrame(true);
    // The setup frame is enabled only as far as the menu frame is.
    fraSetup->setEnabled(fraMenu->isEnabled());
    if (cmdSetup->isVisible()) cmdSetup->setFocus();
}

void frmMain::cmdDontSaveSetup_Click() {
    picSaveSetup->setVisible(false);
    CloseSetupFrame();
}

void frmMain::cmdLoadSetup_Click() {
    fraSetup->setVisible(false);
    const QString path = CurrentFileDialogs().openFile(this, QStringLiteral("Specify operation file to be loaded"),
                                                       QString(), kOperationFilter);
    StartMouseUpGuard();
    if (!path.isEmpty()) {
        // A folder or other non-file at the path is reported as not found.
        if (platform::current().kind(path) != platform::Kind::File) {
            MsgBox(QStringLiteral("File ") + path + QStringLiteral(" not found!"), vbOKOnly | vbExclamation,
                   QStringLiteral("Error when attempting to load setup."));
        } else {
            bool blnSuccess = false;
            LoadSetup(path, blnSuccess);
            if (blnSuccess) {
                // On success the new selection is shown and a selection snapshot is taken, as
                // cmdClearSetup_Click also does before it clears.
                ShowFileSelection();
                SaveSelectionSnapshot();
                SetCaption(lblSetupFilename, path);
                ShowSubfolderChoice();
            } else {
                MsgBox(QStringLiteral("Error when attempting to load setup from file ") + path + QLatin1Char('!'),
                       vbOKOnly | vbExclamation, QStringLiteral("Error"));
            }
        }
    }
    lblSetupFilename->setVisible(true);
    lblSetupFilename->raise();
    EnableCommandFrame(true);
    if (cmdSetup->isVisible()) cmdSetup->setFocus();
}

// Clears only the selection (file-manager files, folder, specification); the subfolder and date
// flags, purge type and options keep their values.
void frmMain::cmdClearSetup_Click() {
    SaveSelectionSnapshot();
    DropTheseFiles();
    strDirPath.clear();
    strFilespec.clear();
    ShowFileSelection();
    ShowSubfolderChoice();
    SetCaption(lblSetupFilename, QString());
    CloseSetupFrame();
}

// Goes back to the strSaved values of folder, specification, subfolder flag and date, but not the
// date restriction flag or options, and takes no new snapshot.
void frmMain::cmdRestoreSetup_Click() {
    DropTheseFiles();
    strDirPath = strSavedDirPath;
    strFilespec = strSavedFilespec;
    blnSubdirectories = blnSavedSubdirectories;
    ShowFileSelection();
    ShowSubfolderChoice();
    CloseSetupFrame();
    lngOnlyBeforeThisJDN = lngSavedOnlyBeforeThisJDN;
    ShowDateRestriction();
}

// Keeps everything as it is and only closes the frame.
void frmMain::cmdKeepSetup_Click() { CloseSetupFrame(); }
