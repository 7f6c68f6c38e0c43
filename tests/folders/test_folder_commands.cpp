// The main window's folder commands: "Specify folder", "Purge folders" up to
// the stored subfolder selection, and "Subfolders?".
#include "FolderStandIn.h"
#include "TestSupport.h"

#include "app/frmMain.h"
#include "selection/frmSelectSubfolders.h"
#include "support/FormUi.h"

#include <QFileInfo>
#include <QTest>

namespace {

// The browser's title for "Specify folder"; the cancelled-browser test compares the list of titles
// shown against this one string alone, so no second browser may open.
const QString kSpecifyPrompt = QStringLiteral("Specify folder containing files to be purged");
// The Yes/No question "Purge folders" asks before any browser opens. The "\r\n" pairs are the line
// breaks of the box, and each box's text is compared whole, so every break and space counts.
const QString kPurgeFoldersQuestion =
    QStringLiteral("Do you wish to purge all files in\r\nselected subfolders of some folder?\r\n(Note that all files "
                   "in all subfolders of the\r\nselected subfolders will also be purged.)\r\n\r\nIf so, first select "
                   "a folder, then select the subfolders\r\nof that folder that you wish to purge.");
// The three texts lblSubdirectories2 can show: this one when the folder has no subfolders at all,
// the next when it has some but the switch is off, and the last when the switch is on.
const QString kNoSubfolders = QStringLiteral("(The folder has no subfolders.)");
const QString kNotInSubfolders = QStringLiteral("(Do not operate on files in lower subfolders.)");
const QString kInSubfolders = QStringLiteral("(Operate on all specified files in lower subfolders.)");

class FolderCommandsTest : public ::testing::Test {
  protected:
    // The no-op end handler goes in before the form is built. Startup() must succeed, or the test
    // stops. The selection is then emptied and both labels are redrawn, so every test starts with
    // no folder and no files shown.
    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        form->strDirPath.clear();
        form->strFilespec.clear();
        form->ShowFileSelection();
        form->ShowSubfolderChoice();
    }
    // The form is destroyed while the no-op end handler is still installed. Only after that is the
    // handler cleared.
    void TearDown() override {
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }
    // Index 0 of cmdSpecifyDirectory is the button that shows the "Specify folder" browser. Index
    // 1 is the button that asks the "Purge folders" question first.
    void SpecifyFolder() { QTest::mouseClick(form->cmdSpecifyDirectory[0], Qt::LeftButton); }
    void PurgeFolders() { QTest::mouseClick(form->cmdSpecifyDirectory[1], Qt::LeftButton); }
    void Subfolders() { QTest::mouseClick(form->cmdSubdirectories, Qt::LeftButton); }
    // Sets the selection directly, without any browser or box, then redraws both labels the same
    // way SetUp does. An empty path gives "no folder selected", which the subfolder switch test
    // relies on.
    void Select(const QString& path, const QString& spec, bool subfolders) {
        form->strDirPath = path;
        form->strFilespec = spec;
        form->blnSubdirectories = subfolders;
        form->ShowFileSelection();
        form->ShowSubfolderChoice();
    }

    // Both commands, answered with drive R:, refuse it with the system's words
    // and keep the selection as it was.
    void ExpectBothCommandsRefuseDriveR(const QString& systemWords) {
        // The caller must already have mapped drive R. For example, "Permission denied" gives
        // "Cannot access R:\", a line break, "Error: Permission denied", a line break, then "Disk
        // may be write-protected.". The same refusal is expected from both commands.
        drive.makeFile(QStringLiteral("data/a.txt"), 1);
        Select(drive.path(QStringLiteral("data\\")), QStringLiteral("*.txt"), false);
        const QString refusal = QStringLiteral("Cannot access R:\\\r\nError: ") + systemWords +
                                QStringLiteral("\r\nDisk may be write-protected.");
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("Error"), refusal, vbOK, vbOKOnly | vbExclamation);
        dialogs.answer(QStringLiteral("R:\\"));
        SpecifyFolder();
        EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\data\\"));
        EXPECT_EQ(form->strFilespec, QStringLiteral("*.txt"));

        // Here the second command gets Yes to its question, then the same answer from the browser,
        // then the same refusal. No top folder is set, and the directory label is visible again.
        boxes.expect(QStringLiteral("Purge folders"), kPurgeFoldersQuestion, vbYes, vbYesNo | vbQuestion);
        boxes.expect(QStringLiteral("Error"), refusal, vbOK, vbOKOnly | vbExclamation);
        dialogs.answer(QStringLiteral("R:\\"));
        PurgeFolders();
        EXPECT_EQ(form->strTopFolder, QString());
        EXPECT_TRUE(form->lblDirectory->isVisible());
    }

    FolderStandIn os; // before the drive, so the drive is mapped in it
    // Paths built by drive.path() come out in drive form: "data\\" becomes T:\data\, as the checks
    // below show.
    TempDrive drive{QLatin1Char('T')};
    // answer() sets what the next browser returns; an empty string stands for Cancel. titles
    // collects the title of each browser that opens.
    ScriptedFileDialogs dialogs;
    std::unique_ptr<frmMain> form;
};

} // namespace

// An empty answer cancels the browser. The folder, the files and the switch stay as they were, yet
// the labels are still redrawn: the "old" text on lblTopLevelFolder is cleared, the label stays
// visible, and its top is put at fraMenu's top plus the second command button's top.
TEST_F(FolderCommandsTest, CancelledBrowserKeepsTheSelectionAndRefreshesTheLabels) {
    drive.makeFile(QStringLiteral("data/a.txt"), 1);
    drive.makeFolder(QStringLiteral("data/sub"));
    Select(drive.path(QStringLiteral("data\\")), QStringLiteral("*.txt"), true);
    form->lblTopLevelFolder->setText(QStringLiteral("old"));
    dialogs.answer(QString());
    SpecifyFolder();
    EXPECT_EQ(dialogs.titles, QStringList{kSpecifyPrompt});
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\data\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.txt"));
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("*.txt"));
    EXPECT_EQ(form->lblSubdirectories2->text(), kInSubfolders);
    EXPECT_TRUE(form->lblFiles->isVisible());
    EXPECT_TRUE(form->lblTopLevelFolder->isVisible());
    EXPECT_EQ(form->lblTopLevelFolder->text(), QString());
    EXPECT_EQ(TopTw(form->lblTopLevelFolder), TopTw(form->fraMenu) + TopTw(form->cmdSpecifyDirectory[1]));
}

// The earlier selection (old\, *.doc, subfolders on) is replaced. A Yes to "purge ALL files"
// selects *.* and turns subfolders off, and an information box points to the 'Subfolders?' button.
// The answer "T:\data" is stored with a trailing backslash.
TEST_F(FolderCommandsTest, NewFolderWithFilesCanTakeAllOfThem) {
    drive.makeFile(QStringLiteral("data/a.txt"), 1);
    drive.makeFile(QStringLiteral("data/sub/b.txt"), 1);
    Select(drive.path(QStringLiteral("old\\")), QStringLiteral("*.doc"), true);
    const QString title = QStringLiteral("Specify folder");
    ScriptedMsgBox boxes;
    boxes.expect(title,
                 QStringLiteral("Do you wish to purge ALL files in T:\\data\\ and optionally its subfolders (subject "
                                "to any date restriction which is in effect)?"),
                 vbYes, vbYesNo | vbQuestion);
    boxes.expect(title,
                 QStringLiteral("If you wish also to purge all files in subfolders\r\n(subject to any date restriction "
                                "which is in effect)\r\nthen click on the 'Subfolders?' button."),
                 vbOK, vbOKOnly | vbInformation);
    dialogs.answer(QStringLiteral("T:\\data"));
    SpecifyFolder();
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\data\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_FALSE(form->blnPurgingRecycleBin);
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("No"));
    EXPECT_EQ(form->lblSubdirectories2->text(), kNotInSubfolders);
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("*.*"));
}

// The first box is given an empty prompt, so only its title, the No answer and the buttons are set
// here. After No the file specification stays empty and the user is sent to 'Specify files'. flat
// has no subfolders, so the label shows kNoSubfolders.
TEST_F(FolderCommandsTest, NewFolderAnsweredNoLeavesTheFilesToSpecify) {
    drive.makeFile(QStringLiteral("flat/a.txt"), 1);
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Specify folder"), {}, vbNo, vbYesNo | vbQuestion);
    boxes.expect(QStringLiteral("Specify folder"),
                 QStringLiteral("Now click on the 'Specify files' button to specify the file(s) in T:\\flat\\ to be "
                                "purged."),
                 vbOK, vbOKOnly);
    dialogs.answer(QStringLiteral("T:\\flat\\"));
    SpecifyFolder();
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\flat\\"));
    EXPECT_EQ(form->strFilespec, QString());
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("No"));
    EXPECT_EQ(form->lblSubdirectories2->text(), kNoSubfolders);
}

// tree holds a file only in a subfolder and none at its own level, so the command asks nothing.
// The subfolders it has make the label read "not in lower subfolders" rather than "no subfolders".
TEST_F(FolderCommandsTest, NewFolderWithoutFilesAsksNothing) {
    drive.makeFile(QStringLiteral("tree/sub/b.txt"), 1);
    dialogs.answer(QStringLiteral("T:\\tree"));
    SpecifyFolder(); // any message box would fail the test
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\tree\\"));
    EXPECT_EQ(form->strFilespec, QString());
    EXPECT_EQ(form->lblSubdirectories2->text(), kNotInSubfolders);
}

// This case runs only as root and only where mount works. The mounted tmpfs is mapped as drive R,
// so the system's reason reads "Read-only file system". The helper uses only non-fatal checks, so
// the unmap at the end still runs after a failed check.
TEST_F(FolderCommandsTest, ReadOnlyDriveIsRefusedByBothFolderCommands) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: mounts a read-only tmpfs";
    if (!CanMount()) GTEST_SKIP() << "cannot mount file systems here";
    ReadOnlyMount ro;
    ASSERT_TRUE(ro.ok());
    os.mapDrive(QLatin1Char('R'), ro.path());
    ExpectBothCommandsRefuseDriveR(QStringLiteral("Read-only file system"));
    os.unmapDrive(QLatin1Char('R'));
}

// The browser answer uses a different case ($Recycle.Bin) from the name on the disk. The DoEvents
// hook records the Recycle Bin flag on each call, and the previous hook is put back afterwards.
// One file in the folder gives "one file or folder", and the No answer ends the purge.
TEST_F(FolderCommandsTest, RecycleBinFolderIsRecognisedDuringTheCommand) {
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1-5-21/$RABC123.txt"), 10);
    std::vector<bool> seen;
    const DoEventsHook previous = SetDoEventsHook([&]() { seen.push_back(form->blnPurgingRecycleBin); });
    dialogs.answer(QStringLiteral("T:\\$Recycle.Bin\\S-1-5-21"));
    // Not the ordinary flow: the Recycle Bin purge asks its one question.
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge files in Recycle Bin deleted from Drive T"),
                 QStringLiteral("There is one file or folder in the Recycle Bin which was deleted from Drive "
                                "T.\r\nAre you sure you wish to purge this file?"),
                 vbNo, vbYesNo);
    SpecifyFolder();
    SetDoEventsHook(previous);
    // Kept as it is spelled on the disk.
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\$RECYCLE.BIN\\S-1-5-21\\"));
    // The flag was true at least once while the command ran, and it must be false again once the
    // command has finished.
    EXPECT_NE(std::find(seen.begin(), seen.end(), true), seen.end());
    EXPECT_FALSE(form->blnPurgingRecycleBin);
    EXPECT_EQ(form->strFilespec, QString());
}

// Nothing is purged at this stage; the chosen folder only becomes the selection, with *.*.
// allShown() confirms that the single Yes/No box really appeared. The file beside the chosen
// folder must still be on the disk afterwards.
TEST_F(FolderCommandsTest, ARecycleBinFolderDeepInUserDataIsOrdinaryData) {
    // A copy of another disk: its "$RECYCLE.BIN" is the user's data, not
    // this drive's Recycle Bin, and choosing a folder in it takes that
    // folder only.
    drive.makeFile(QStringLiteral("data/$RECYCLE.BIN/sub/a.txt"), 10);
    drive.makeFile(QStringLiteral("data/$RECYCLE.BIN/beside.txt"), 10);
    const QString chosen = QStringLiteral("T:\\data\\$RECYCLE.BIN\\sub\\");
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Specify folder"),
                 QStringLiteral("Do you wish to purge ALL files in ") + chosen +
                     QStringLiteral(" and optionally its subfolders (subject to any date restriction which is in effect)?"),
                 vbYes, vbYesNo | vbQuestion);
    dialogs.answer(QStringLiteral("T:\\data\\$RECYCLE.BIN\\sub"));
    SpecifyFolder();
    EXPECT_TRUE(boxes.allShown());
    EXPECT_FALSE(form->blnPurgingRecycleBin);
    EXPECT_EQ(form->strDirPath, chosen);
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_TRUE(QFileInfo::exists(drive.native(QStringLiteral("data/$RECYCLE.BIN/beside.txt"))));
}

// The switch follows the folder, not its old value. A folder with no subfolders forces it off,
// even from a stale true. A folder with subfolders toggles it and clears the setup file name. A
// busy flag makes the click do nothing, and with no folder the file specification is emptied as
// well.
TEST_F(FolderCommandsTest, SubfolderSwitchFollowsTheFolder) {
    drive.makeFile(QStringLiteral("flat/a.txt"), 1);
    drive.makeFile(QStringLiteral("tree/sub/a.txt"), 1);

    Select(drive.path(QStringLiteral("flat\\")), QStringLiteral("*.*"), false);
    form->blnSubdirectories = true; // as a stale setup might leave it
    Subfolders();
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("No"));
    EXPECT_EQ(form->lblSubdirectories2->text(), kNoSubfolders);

    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), false);
    form->lblSetupFilename->setText(QStringLiteral("x.vqs"));
    Subfolders();
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("Yes"));
    EXPECT_EQ(form->lblSubdirectories2->text(), kInSubfolders);
    EXPECT_EQ(form->lblSetupFilename->text(), QString());
    Subfolders();
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories2->text(), kNotInSubfolders);

    form->blnBusy = true; // an operation runs: nothing happens
    Subfolders();
    EXPECT_FALSE(form->blnSubdirectories);
    form->blnBusy = false;

    // Without a folder the specification goes too.
    Select(QString(), QStringLiteral("*.txt"), false);
    Subfolders();
    EXPECT_EQ(form->strFilespec, QString());
}

TEST_F(FolderCommandsTest, UnreadableFolderIsDroppedWithAMessage) {
    drive.makeFile(QStringLiteral("locked/a.txt"), 1);
    Select(drive.path(QStringLiteral("locked\\")), QStringLiteral("*.*"), false);
    os.deniedFolders << drive.path(QStringLiteral("locked"));
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Folder cannot be read"), QStringLiteral("Cannot read the folder T:\\locked\\."), vbOK,
                 vbOKOnly | vbExclamation);
    Subfolders();
    EXPECT_EQ(form->strDirPath, QString());
    EXPECT_EQ(form->strFilespec, QString());
}

// With No, no browser opens, so the title list stays empty. The second round answers Yes and then
// cancels the browser: exactly one browser title is recorded, no top folder is set, and the
// directory label shows again.
TEST_F(FolderCommandsTest, PurgeFoldersAnsweredNoOrCancelledDoesNothing) {
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge folders"), kPurgeFoldersQuestion, vbNo, vbYesNo | vbQuestion);
    PurgeFolders(); // no browser
    EXPECT_TRUE(dialogs.titles.isEmpty());

    boxes.expect(QStringLiteral("Purge folders"), kPurgeFoldersQuestion, vbYes);
    dialogs.answer(QString());
    PurgeFolders();
    EXPECT_EQ(dialogs.titles,
              QStringList{QStringLiteral("Specify the folder containing the subfolders\r\nto be purged (or a selection "
                                         "of them)")});
    EXPECT_EQ(form->strTopFolder, QString());
    EXPECT_TRUE(form->lblDirectory->isVisible());
}

TEST_F(FolderCommandsTest, PurgeFoldersOffersToDeleteAnEmptyFolder) {
    drive.makeFolder(QStringLiteral("empty"));
    drive.makeFolder(QStringLiteral("stuck"));
    const QString title = QStringLiteral("Purge folders");
    ScriptedMsgBox boxes;
    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    boxes.expect(title, QStringLiteral("T:\\empty is empty.\r\nDo you wish to delete this folder?"), vbYes,
                 vbYesNo | vbQuestion);
    dialogs.answer(QStringLiteral("T:\\empty"));
    PurgeFolders();
    EXPECT_FALSE(QFileInfo::exists(drive.native(QStringLiteral("empty"))));
    EXPECT_EQ(form->lblTopLevelFolder->text(), QStringLiteral("T:\\empty has been deleted."));

    os.failRemoveTree = true;
    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    boxes.expect(title, QStringLiteral("T:\\stuck is empty.\r\nDo you wish to delete this folder?"), vbYes);
    boxes.expect(title, QStringLiteral("Cannot remove T:\\stuck"), vbOK, vbOKOnly | vbExclamation);
    dialogs.answer(QStringLiteral("T:\\stuck"));
    PurgeFolders();
    EXPECT_TRUE(QFileInfo::exists(drive.native(QStringLiteral("stuck"))));
}

// A chosen top folder with no subfolders falls back to a plain file selection: *.* in that folder,
// subfolders off, and the "no subfolders" label visible.
TEST_F(FolderCommandsTest, PurgeFoldersOnAFolderWithoutSubfoldersSelectsItsFiles) {
    drive.makeFile(QStringLiteral("flat/a.txt"), 1);
    const QString title = QStringLiteral("Purge folders");
    ScriptedMsgBox boxes;
    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    boxes.expect(title,
                 QStringLiteral("T:\\flat has no subfolders.\r\n\r\nIf you wish to purge the files in this "
                                "folder\r\nthen click on 'Purge files'."),
                 vbOK, vbOKOnly | vbInformation);
    dialogs.answer(QStringLiteral("T:\\flat"));
    PurgeFolders();
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\flat\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories2->text(), kNoSubfolders);
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("*.*"));
    EXPECT_TRUE(form->lblSubdirectories2->isVisible());
}

// Three rounds check that a subfolder selection is stored and offered again. The sibling topa
// shares the prefix "top" but is not a subfolder: it must not appear among the entries or in the
// stored list.
TEST_F(FolderCommandsTest, SubfolderSelectionIsStoredAndOfferedAgainForTheSameTopFolder) {
    for (const char* name : {"a", "b", "c"}) drive.makeFile(QStringLiteral("top/%1/x.txt").arg(QLatin1String(name)), 1);
    drive.makeFile(QStringLiteral("other/a/x.txt"), 1);
    // A sibling whose name is the top folder's followed by a subfolder's:
    // it must never be named by the selection.
    drive.makeFile(QStringLiteral("topa/x.txt"), 1);
    form->blnAntiMalwareWarning = false;
    const QString title = QStringLiteral("Purge folders");
    ScriptedMsgBox boxes;
    // then() sets the code to run on the next modal dialog, which receives that dialog.
    ScriptedModal modal;

    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    dialogs.answer(QStringLiteral("T:\\top"));
    modal.then([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectSubfolders*>(d);
        ASSERT_NE(f, nullptr);
        // The checks wait until the subfolder list has been read, because EntryCount and
        // EntryTicked depend on that list.
        f->WaitUntilRead();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Select subfolders of T:\\top to be purged."));
        EXPECT_FALSE(form->lblDirectory->isVisible());
        EXPECT_EQ(f->lngBackColor, 128);
        EXPECT_EQ(f->intMaxNumCheckboxes, 11);
        EXPECT_EQ(f->geometry().left(), form->geometry().left() + tw(105));
        EXPECT_EQ(f->EntryCount(), 3);
        EXPECT_FALSE(f->EntryTicked(0));
        // Ticking entries 0 and 2 selects a and c (b is left out), as the stored list below
        // confirms.
        f->chkSubfolder[0]->setChecked(true);
        f->chkSubfolder[2]->setChecked(true);
        QTest::mouseClick(f->cmdAccept, Qt::LeftButton);
    });
    // Cancel on the summary purges nothing, yet the selection is still kept: top folder, last top
    // folder, the two paths and their count of 2.
    boxes.expect(title, QString(), vbCancel); // the summary: nothing is purged
    PurgeFolders();
    EXPECT_EQ(form->strTopFolder, QStringLiteral("T:\\top"));
    EXPECT_EQ(form->strLastTopFolder, QStringLiteral("T:\\top"));
    EXPECT_EQ(form->strSelectedFolders, (QStringList{QStringLiteral("T:\\top\\a"), QStringLiteral("T:\\top\\c")}));
    EXPECT_EQ(form->intNumSelectedFolders, 2);
    EXPECT_TRUE(form->lblDirectory->isVisible());

    // The same top folder: the last selection is ticked again; a cancel keeps it.
    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    // The same top folder again. The stored paths reach the dialog joined by "\r\n" and come back
    // ticked. Cancel here gives two boxes, and the stored count stays at 2.
    boxes.expect(QStringLiteral("Folder selection"), QStringLiteral("Selection cancelled."), vbOK,
                 vbOKOnly | vbInformation);
    boxes.expect(title, QStringLiteral("No subfolder was selected, so nothing will be purged."), vbOK,
                 vbOKOnly | vbInformation);
    dialogs.answer(QStringLiteral("T:\\top"));
    modal.then([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectSubfolders*>(d);
        f->WaitUntilRead();
        EXPECT_EQ(f->strFoldersPassedToSelectFoldersForm, QStringLiteral("T:\\top\\a\r\nT:\\top\\c"));
        EXPECT_TRUE(f->EntryTicked(0));
        EXPECT_FALSE(f->EntryTicked(1));
        EXPECT_TRUE(f->EntryTicked(2));
        QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
    });
    PurgeFolders();
    EXPECT_EQ(form->intNumSelectedFolders, 2);

    // Another top folder starts with nothing ticked.
    boxes.expect(title, kPurgeFoldersQuestion, vbYes);
    // A different top folder gets no stored paths, so its one entry starts unticked. After Cancel
    // the stored selection is emptied and the count drops to 0.
    boxes.expect(QStringLiteral("Folder selection"), QStringLiteral("Selection cancelled."));
    boxes.expect(title, QStringLiteral("No subfolder was selected, so nothing will be purged."));
    dialogs.answer(QStringLiteral("T:\\other"));
    modal.then([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectSubfolders*>(d);
        f->WaitUntilRead();
        EXPECT_EQ(f->strFoldersPassedToSelectFoldersForm, QString());
        EXPECT_EQ(f->EntryCount(), 1);
        EXPECT_FALSE(f->EntryTicked(0));
        QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
    });
    PurgeFolders();
    EXPECT_EQ(form->intNumSelectedFolders, 0);
    EXPECT_TRUE(form->strSelectedFolders.isEmpty());
}

// Calling SelectSubfolders directly on a Recycle Bin path uses the given title for its box. No
// dialog is shown and the count stays at 0.
TEST_F(FolderCommandsTest, RecycleBinCannotBeTheTopFolder) {
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Pick"), QStringLiteral("$Recycle.Bin cannot be selected as the top folder."), vbOK,
                 vbOKOnly | vbInformation);
    form->SelectSubfolders(QStringLiteral("T:\\$Recycle.Bin"), QStringLiteral("Pick")); // no dialog
    EXPECT_EQ(form->intNumSelectedFolders, 0);
}

// The same refusal as an ordinary user meets it: a drive root without write
// permission.
TEST_F(FolderCommandsTest, UnwritableDriveRootIsRefusedByBothFolderCommands) {
    // This case is skipped under root, because root could still write to the folder. Drive R gets
    // mode 0555, so the refusal reads "Permission denied". The mode guard is destroyed before
    // drive R, the reverse of the order they are declared in.
    if (IsRoot()) GTEST_SKIP() << "root writes a folder whatever its mode: runs as an ordinary user only";
    TempDrive shut(QLatin1Char('R'));
    ASSERT_TRUE(shut.ok());
    WithMode readOnly(shut.native(), 0555);
    ASSERT_TRUE(readOnly.ok());
    ExpectBothCommandsRefuseDriveR(QStringLiteral("Permission denied"));
}
