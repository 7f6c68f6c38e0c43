// The purge confirmation dialog, the per-file confirmation and the purge
// question.
#include "RunFixture.h"

#include "app/MainState.h"
#include "purge/PurgeQuestion.h"
#include "support/FormUi.h"

namespace {

class ConfirmationTest : public RunTest {};

// Presses one of frmConfirmFiles' buttons, checking what it shows.
ScriptedModal::Step Answer(const char* button, const QString& expectedFile = {}) {
    return [button, expectedFile](QDialog* d) {
        auto* c = qobject_cast<frmConfirmFiles*>(d);
        ASSERT_NE(c, nullptr) << d->objectName().toStdString();
        if (!expectedFile.isEmpty()) {
            EXPECT_TRUE(c->lblFile->text().startsWith(expectedFile)) << c->lblFile->text().toStdString();
        }
        // The per-file dialog must hide the report's Pause/Continue button for as long as it waits
        // for an answer.
        EXPECT_FALSE(frmReport::instance().cmdPauseContinue->isVisible());
        // The button is looked up by its object name, so the names passed in ("cmdYes", "cmdNo",
        // "cmdYesAndDontShowAgain", "cmdStopPurge") must match the dialog's children.
        QTest::mouseClick(c->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    };
}

} // namespace

// Four files with per-file confirmation on. The answers are Yes for a.txt, No for b.txt, then "Yes
// and don't show again" for c.txt. Only three Answer steps follow Confirm, so d.txt must be purged
// without a fourth question.
TEST_F(ConfirmationTest, EachFileYesNoAndDontShowAgain) {
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) drive.makeFile(QStringLiteral("f/") + QLatin1String(n), 4);
    // A trailing backslash marks a folder, and false keeps the walk out of subfolders.
    Select(drive.path(QStringLiteral("f\\")), QStringLiteral("*.txt"), false);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkConfirmFiles")}))
        .then(Answer("cmdYes", QStringLiteral("t:\\f\\a.txt     4 bytes     ")))
        .then(Answer("cmdNo"))
        .then(Answer("cmdYesAndDontShowAgain"));
    Purge();
    // allShown proves every scripted step was used, so no question was skipped or added.
    EXPECT_TRUE(modal.allShown());
    // All four files are counted but only three are purged. The refused b.txt gets "not purged."
    // with no size, and it stays on disk.
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("\r\nT:\\f\\\r\na.txt (4 bytes) purging purged\r\n"
                                                              "b.txt not purged.\r\nc.txt (4 bytes) purging purged\r\n"
                                                              "d.txt (4 bytes) purging purged\r\n\r\n"
                                                              "Number of files: 4\r\nNumber of files purged: 3\r\n")))
        << report().ReportText().toStdString();
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("f\\b.txt"))), platform::Kind::File);
    // The next run asks again.
    Select(drive.path(QStringLiteral("f\\")), QStringLiteral("*.txt"), false);
    // Only b.txt is left. No boxes are checked this time, yet the per-file question appears again
    // and is answered with Stop.
    modal.then(Confirm({})).then(Answer("cmdStopPurge"));
    Purge();
    // Stop leaves b.txt counted as one file with zero purged. The stop sentence comes after the
    // totals.
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("b.txt not purged.\r\n\r\nNumber of files: 1\r\n"
                                                              "Number of files purged: 0\r\nPurge operation was stopped.")))
        << report().ReportText().toStdString();
    // lblPausedDone carries the run's final state beside the buttons.
    EXPECT_EQ(report().lblPausedDone->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("f\\b.txt"))), platform::Kind::File);
}

// "Stopped" from the per-file dialog stands beside the buttons, never over
// the report, also in a window that has not shown a state before.
TEST_F(ConfirmationTest, StoppedFromTheFileDialogStandsBesideTheButtons) {
    drive.makeFile(QStringLiteral("s/a.txt"), 4);
    Select(drive.path(QStringLiteral("s\\")), QStringLiteral("*.txt"), false);
    // Moving the label to the origin makes the run place it itself rather than reuse a spot left
    // by earlier tests.
    report().lblPausedDone->move(0, 0); // where a new window has it
    QLabel* state = report().lblPausedDone;
    const auto expectBesideTheButtons = [&]() {
        EXPECT_EQ(state->text(), QStringLiteral("Stopped"));
        // The label may not overlap the text box in any way.
        EXPECT_FALSE(state->geometry().intersects(report().txbText->geometry()));
        // Its top must be exactly tw(30) below the Close button's top.
        EXPECT_EQ(state->y(), report().cmdClose->y() + tw(30));
        // It must be wide enough for the whole word, so "Stopped" is not clipped.
        EXPECT_GE(state->width(), TextWidth(state, state->text()));
    };
    ScriptedModal modal;
    // The Stop answer is wrapped so that the layout is checked at once, while the walk is still
    // ending and before Purge returns.
    modal.then(Confirm({QStringLiteral("chkConfirmFiles")})).then([&](QDialog* d) {
        Answer("cmdStopPurge")(d);
        expectBesideTheButtons(); // as painted while the walk ends
    });
    Purge();
    EXPECT_TRUE(modal.allShown());
    // The layout is checked again after Purge returns, so the label must not move once the run has
    // finished.
    expectBesideTheButtons();
}

TEST_F(ConfirmationTest, OneFileDialogAndTheOptionsItReturns) {
    drive.makeFile(QStringLiteral("one/keep.txt"), 20);
    Select(drive.path(QStringLiteral("one\\")), QStringLiteral("keep.txt"), false);
    // A cluster size the list does not hold keeps "4 KB", which is stored.
    form->lngDriveClusterSize[size_t('T' - 'A')] = 3000;
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDoNotDeletePurgedFiles"), QStringLiteral("chkOKToPurgeSystemFiles")}, true,
                       [](frmPurgeConfirmation& c) {
                           EXPECT_EQ(c.windowTitle(), QStringLiteral("Purge confirmation"));
                           EXPECT_EQ(c.cmdDoPurge->text(), QStringLiteral("Yes, purge this file"));
                           // When a single file is named, the empty-folders option is hidden.
                           EXPECT_FALSE(c.chkDeleteEmptyFolders->isVisible());
                           // Cancel holds the focus, so pressing Enter at once would cancel.
                           EXPECT_EQ(c.focusWidget(), c.cmdCancel);
                           EXPECT_EQ(c.cboClusterSize->currentText(), QStringLiteral("4 KB"));
                           EXPECT_EQ(c.lblMessage->text(),
                                     QStringLiteral("Are you sure that you want to purge the file\r\nT:\\one\\keep.txt ?"
                                                    "\r\nThis will permanently destroy all data in this file."));
                       }));
    Purge();
    EXPECT_EQ(form->lngDriveClusterSize[size_t('T' - 'A')], 4096);
    // The options confirmed are kept as flags, while their boxes are unchecked again after the
    // run.
    EXPECT_TRUE(confirmation().blnDoNotDeletePurgedFiles);
    EXPECT_TRUE(confirmation().blnOKToPurgeSystemFiles);
    EXPECT_FALSE(confirmation().chkDoNotDeletePurgedFiles->isChecked());
    // Overwritten, kept, and the specification kept with it.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("one/keep.txt"))), QByteArray(20, '\0'));
    // No file was deleted, so the file specification survives (compare the purge journey, where it
    // is cleared).
    EXPECT_EQ(form->strFilespec, QStringLiteral("keep.txt"));
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("keep.txt (20 bytes) purging purged\r\n\r\nNumber of files: 1\r\n")))
        << report().ReportText().toStdString();

    // Cancel keeps every option as the last confirmed purge left it.
    ScriptedMsgBox boxes;
    // Cancelling the dialog brings up one "Purge cancelled" box, answered with OK.
    boxes.expect(QStringLiteral("Purge cancelled"), QStringLiteral("No files purged."), vbOK, vbOKOnly);
    // Two boxes are checked here, but false then presses Cancel, so neither checked state may be
    // taken over.
    modal.then(Confirm({QStringLiteral("chkConfirmFiles"), QStringLiteral("chkDoNotDeletePurgedFiles")}, false));
    Purge();
    EXPECT_TRUE(confirmation().blnDoNotDeletePurgedFiles);
    // blnConfirmFiles stays false because a cancelled dialog stores none of its boxes.
    EXPECT_FALSE(confirmation().blnConfirmFiles);
    EXPECT_FALSE(confirmation().chkDoNotDeletePurgedFiles->isChecked());
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("one\\keep.txt"))), platform::Kind::File);
}

// More files than the counting walk counts come as -1: still many files.
// The dialog is as high as what it shows, with the drive's verdict or
// without, and stays on the screen.
TEST_F(ConfirmationTest, BeyondTheCountingLimitAndSizedToWhatItShows) {
    // 1001 one-byte files is one more than the counting walk counts, so the count comes as -1 and
    // the wording says "(more than 1000)".
    for (int i = 0; i < 1001; ++i) drive.makeFile(QStringLiteral("many/f%1.txt").arg(i), 1);
    // A fixed btrfs drive makes the dialog show a drive verdict.
    platform::StorageFacts btrfs;
    btrfs.fileSystem = "btrfs";
    btrfs.kind = platform::DriveKind::Fixed;
    const auto look = [](frmPurgeConfirmation& c) {
        EXPECT_EQ(c.cmdDoPurge->text(), QStringLiteral("Yes, purge these files"));
        EXPECT_TRUE(c.lblMessage->text().endsWith(QStringLiteral("these (more than 1000) files.")));
        // heightForWidth gives the height the wrapped text needs at the current width, so the
        // label must be at least that tall.
        EXPECT_GE(c.lblMessage->height(), c.lblMessage->heightForWidth(c.lblMessage->width())) << "the question whole";
        EXPECT_GE(c.lblMessage->width(), TextWidth(c.lblMessage, c.lblMessage->text()));
        // The options must start below whichever of the two sits lowest: the verdict when it is
        // shown, the message otherwise.
        QWidget* below = c.lblVerdict->isVisible() ? static_cast<QWidget*>(c.lblVerdict) : c.lblMessage;
        if (c.lblVerdict->isVisible()) {
            EXPECT_GE(c.lblVerdict->y(), c.lblMessage->geometry().bottom());
            EXPECT_GE(c.lblVerdict->height(), c.lblVerdict->heightForWidth(c.lblVerdict->width()));
        }
        EXPECT_GT(c.chkConfirmFiles->y(), below->geometry().bottom());
        // The options must start within tw(400) of that element, so no large gap opens above them.
        EXPECT_LT(c.chkConfirmFiles->y() - below->geometry().bottom(), tw(400)) << "no empty band";
        EXPECT_GT(c.cmdDoPurge->y(), c.chkVerifyLastOverwrite->geometry().bottom());
        EXPECT_LE(c.cmdCancel->geometry().bottom(), c.height());
        EXPECT_TRUE(AvailableScreen(&c).contains(c.geometry())) << "on the screen";
    };
    // The first pass uses the real storage facts. The second answers btrfs for T, and the map
    // keeps that answer for the rest of the test.
    for (bool verdict : {false, true}) {
        SCOPED_TRACE(verdict);
        if (verdict) os.factAnswers[QLatin1Char('T')] = btrfs;
        Select(drive.path(QStringLiteral("many\\")), QStringLiteral("*.*"), false);
        ScriptedModal modal;
        // Cancel is pressed, so the 1001 files remain for the second pass.
        modal.then(Confirm({}, false, look));
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("Purge cancelled"), QStringLiteral("No files purged."));
        Purge();
        EXPECT_TRUE(modal.allShown());
        // isVisibleTo is used because the dialog is already closed; it still reports whether the
        // verdict label was set to show.
        EXPECT_EQ(confirmation().lblVerdict->isVisibleTo(&confirmation()), verdict);
    }
}

// The dialog is shown directly here, with no run, so only its key handling is tested.
TEST_F(ConfirmationTest, EscapeCancelsAndEnterPressesTheFocusedButton) {
    frmPurgeConfirmation& c = confirmation();
    c.show();
    // Escape closes the dialog and leaves blnConfirm false, as Cancel would.
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(c.blnConfirm);
    c.show();
    c.cmdDoPurge->setFocus();
    // Return goes to the focused button, here "Yes", so the dialog closes with blnConfirm true.
    QTest::keyClick(c.cmdDoPurge, Qt::Key_Return);
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(c.blnConfirm);
}

// This is a plain test with no window: MainState is filled in by hand and only the wording is
// built.
TEST(PurgeQuestion, Wordings) {
    MainState m;
    m.strDirPath = QStringLiteral("C:\\data\\");
    struct Case {
        const char* spec;
        bool multiple, subfolders;
        qint32 count;
        const char* question;
    } cases[] = {
        {"*.*", true, false, 2,
         "Are you sure that you want to purge both files in \r\nC:\\data\\ ?\r\nThis will permanently destroy all data "
         "in these two files."},
        {"*.*", true, true, -1,
         "Are you sure that you want to purge all (more than 1000) files in \r\nC:\\data\\\r\nand all files in all "
         "subfolders?\r\nThis will permanently destroy all data in these (more than 1000) files."},
        {"*.txt", true, true, 12,
         "Are you sure that you want to purge the 12 files\r\nC:\\data\\*.txt\r\nand all files of the form \"*.txt\" in "
         "all subfolders?\r\nThis will permanently destroy all data in these twelve files."},
        {"*.doc", true, false, -1,
         "Are you sure that you want to purge the files\r\nC:\\data\\*.doc ?\r\nThis will permanently destroy all data in "
         "these (more than 1000) files."},
        {"*.*", true, false, 1,
         "Are you sure that you want to purge the single file in \r\nC:\\data\\ ?\r\nThis will permanently destroy all "
         "data in this file.)"},
    };
    // Each case sets the spec, the several-files flag and the subfolder flag. A count of -1 stands
    // for beyond the counting limit and gives "(more than 1000)"; 2 gives "both … two", 12 gives
    // "twelve", and 1 gives "the single file".
    for (const Case& c : cases) {
        m.strFilespec = QString::fromLatin1(c.spec);
        m.blnMultipleFiles = c.multiple;
        m.blnSubdirectories = c.subfolders;
        ASSERT_TRUE(PurgeQuestion::BuildPurgeQuestion(m, c.count, QStringLiteral("Purge files")));
        EXPECT_EQ(m.strMsg[1], QString::fromLatin1(c.question)) << c.spec << " " << c.count;
        // strMsg[0] must be a prefix of strMsg[1].
        EXPECT_TRUE(m.strMsg[1].startsWith(m.strMsg[0]));
        // intNumFiles takes the count exactly as given, -1 included.
        EXPECT_EQ(m.intNumFiles, c.count);
    }
    // Twelve files with subfolders: four lines.
    m.strFilespec = QStringLiteral("*.txt");
    // blnMultipleFiles is still true, carried over from the last case.
    m.blnSubdirectories = true;
    PurgeQuestion::BuildPurgeQuestion(m, 12, QStringLiteral("Purge files"));
    // The four lines are "the 12 files", "C:\data\*.txt", the subfolder clause, and the closing
    // sentence.
    EXPECT_EQ(m.strMsg[1].split(QStringLiteral("\r\n")).size(), 4);
    // The date restriction adds its line for several files.
    m.blnDateRestriction = true;
    PurgeQuestion::BuildPurgeQuestion(m, 12, QStringLiteral("Purge files"));
    // The date restriction adds its own line between the subfolder clause and the closing
    // sentence.
    EXPECT_TRUE(m.strMsg[1].contains(QStringLiteral("subfolders?\r\nwhich satisfy the date restriction.\r\nThis will")));
}
