// "These files": several files and folders chosen at once (a file manager's
// selection) listed and purged through the report window, byte for byte,
// with nothing outside them touched; the setups that do not keep them.
#include "RunFixture.h"

#include "setup/SetupFile.h"

#include <QTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The last line of a listing when no purge speed has been measured for drive T.
const QString kNoEstimate = QStringLiteral("For an estimate of the purge time test the purge speed for Drive T then relist.");

class TheseFilesTest : public RunTest {
  protected:
    // T:\sel holds a.txt and its case twin A.TXT, a name that is not UTF-8,
    // keep.txt, and sub\ with a tree; a.txt, the odd name and sub\ are chosen.
    void SetUp() override {
        // The base set-up runs first, so drive and form exist before files are made.
        RunTest::SetUp();
        // Each file gets its own fill byte and size, so every survivor can be checked byte for
        // byte.
        drive.makeFile(QStringLiteral("sel/a.txt"), 100, 'a');
        drive.makeFile(QStringLiteral("sel/A.TXT"), 50, 'A');
        drive.makeFile(QStringLiteral("sel/keep.txt"), 70, 'k');
        drive.makeFile(QStringLiteral("sel/sub/x.dat"), 5000, 'x');
        drive.makeFile(QStringLiteral("sel/sub/deeper/y.dat"), 10, 'y');
        drive.makeFolder(QStringLiteral("sel/sub/empty"));
        odd = QByteArray("odd-\xff.dat");
        // The odd name is joined as raw bytes and created with ::open, so the file system holds
        // exactly those bytes.
        const QByteArray native = QFile::encodeName(drive.native(QStringLiteral("sel"))) + '/' + odd;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345678", 8), 8);
        ::close(fd);
        // decodeName gives the name in the form the form and report hold; shownName later prints
        // it as odd-\xFF.dat.
        oddName = platform::Platform::decodeName(odd);
        for (const QString& f : {QStringLiteral("sel/a.txt"), QStringLiteral("sel/sub/x.dat"),
                                 QStringLiteral("sel/sub/deeper/y.dat")})
            SetDay(drive.native(f), QDate(2025, 5, 6));
        // utime sets both times of the odd file to noon on the same day SetDay gives the others,
        // so every listing line shows one date.
        struct utimbuf t {};
        t.actime = t.modtime = QDateTime(QDate(2025, 5, 6), QTime(12, 0)).toSecsSinceEpoch();
        ::utime(native.constData(), &t);
        // The three chosen paths are handed over as raw bytes, the way a file manager passes them.
        form->TakePaths({QFile::encodeName(drive.native(QStringLiteral("sel/a.txt"))), native,
                         QFile::encodeName(drive.native(QStringLiteral("sel/sub")))},
                        QByteArray());
    }
    QByteArray odd;
    QString oddName;
};

} // namespace

TEST_F(TheseFilesTest, ShownAsASelectionOfItsOwnKind) {
    // Each chosen item is kept as a full path; a chosen folder ends in a backslash.
    EXPECT_EQ(form->strTheseFiles, QStringList({drive.path(QStringLiteral("sel\\a.txt")),
                                                drive.path(QStringLiteral("sel\\")) + oddName,
                                                drive.path(QStringLiteral("sel\\sub\\"))}));
    // The folder they share becomes the directory, and the file spec stays empty because the
    // chosen paths take its place.
    EXPECT_EQ(form->strDirPath, drive.path(QStringLiteral("sel\\")));
    EXPECT_TRUE(form->strFilespec.isEmpty());
    EXPECT_EQ(form->lblDirectory->text(), drive.path(QStringLiteral("sel\\")));
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("2 files and 1 folder chosen"));
    // The byte that is not UTF-8 is shown escaped, and the folder keeps its trailing backslash.
    EXPECT_EQ(form->lblFiles2[0]->text(), QStringLiteral("(a.txt, odd-\\xFF.dat, sub\\)"));
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("Yes"));
    EXPECT_EQ(form->lblSubdirectories2->text(), QStringLiteral("(Each chosen folder with all its subfolders.)"));
    EXPECT_TRUE(form->cmdClear->isVisible());

    // "Subfolders?" cannot change what they take.
    {
        ScriptedMsgBox boxes;
        // Asking about subfolders only explains the rule; the selection keeps all three items
        // afterwards.
        boxes.expect(QStringLiteral("Subfolders?"),
                     QStringLiteral("The files and folders chosen in the file manager are purged as they are: each file "
                                    "on its own, each folder with all its subfolders."));
        QTest::mouseClick(form->cmdSubdirectories, Qt::LeftButton);
    }
    EXPECT_EQ(form->strTheseFiles.size(), 3);
    // Clear ends it.
    ScriptedMsgBox boxes;
    // Clear asks first; with Yes the selection is emptied and the files label returns to its "not
    // specified" text.
    boxes.expect(QStringLiteral("Clear"), {}, vbYes);
    QTest::mouseClick(form->cmdClear, Qt::LeftButton);
    EXPECT_TRUE(form->strTheseFiles.isEmpty());
    EXPECT_EQ(form->lblFiles->text(), form->strNotSpecified);
}

TEST_F(TheseFilesTest, ListedWithALinePerFileAndNothingTouched) {
    List();
    const QString day = FileDate(QDate(2025, 5, 6));
    // x.dat is 5000 / 1024 = 4.88 Kb. The sum is 100 + 8 + 5000 + 10 = 5118 bytes, shown as 5.00
    // Kb. A.TXT and keep.txt never appear.
    const QString expected = QStringLiteral("T:\\sel\\\r\n") + QStringLiteral("a.txt (") + day +
                             QStringLiteral(", 100 bytes)   \r\n") + QStringLiteral("odd-\\xFF.dat (") + day +
                             QStringLiteral(", 8 bytes)   \r\n") + QStringLiteral("T:\\sel\\sub\\\r\n") +
                             QStringLiteral("x.dat (") + day + QStringLiteral(", 4.88 Kb)   \r\n") +
                             QStringLiteral("T:\\sel\\sub\\deeper\\\r\n") + QStringLiteral("y.dat (") + day +
                             QStringLiteral(", 10 bytes)\r\n\r\n") + QStringLiteral("Number of files: 4\r\n") +
                             QStringLiteral("Sum of file sizes: 5.00 Kb\r\n\r\n") + kNoEstimate;
    EXPECT_EQ(platform::Platform::shownName(report().ReportText()), expected);
    EXPECT_EQ(report().windowTitle(), QStringLiteral("List files"));
    // The report holds no chosen paths once the listing ends.
    EXPECT_TRUE(report().strTheseFiles.isEmpty());
    // Listing writes nothing: the chosen files keep their bytes.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/a.txt"))), QByteArray(100, 'a'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/sub/x.dat"))), QByteArray(5000, 'x'));
}

TEST_F(TheseFilesTest, PurgedWithItsOwnQuestionAndNothingElseTouched) {
    ScriptedModal modal;
    QString question;
    // The callback reads the dialog before it is confirmed with the empty-folders box ticked.
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}, true, [&](frmPurgeConfirmation& c) {
        question = c.lblMessage->text();
        EXPECT_TRUE(c.chkDeleteEmptyFolders->isVisible());
        EXPECT_EQ(c.cmdDoPurge->text(), QStringLiteral("Yes, purge these files"));
    }));
    Purge();
    EXPECT_TRUE(modal.allShown());
    // "four files" counts both chosen files and the two found under sub.
    EXPECT_EQ(question, QStringLiteral("Are you sure that you want to purge\r\n2 files and 1 folder chosen in T:\\sel\\\r\n"
                                       "with all files in the folder and its subfolders ?\r\n"
                                       "This will permanently destroy all data in these four files."));

    // Folders are removed deepest first: deeper, then empty, then sub itself, three in all. The
    // 5118 bytes are again shown as 5.00 Kb.
    const QString expected =
        Stamp() + QStringLiteral("Purging 2 files and 1 folder in T:\\sel\\\r\n(including all files in their subfolders) \r\n") +
        QStringLiteral("using random bytes plus zeros once.\r\n\r\n") + QStringLiteral("T:\\sel\\\r\n") +
        QStringLiteral("a.txt (100 bytes) purging purged\r\n") + QStringLiteral("odd-\\xFF.dat (8 bytes) purging purged\r\n\r\n") +
        QStringLiteral("T:\\sel\\sub\\\r\n") + QStringLiteral("x.dat (5,000 bytes) purging purged\r\n\r\n") +
        QStringLiteral("T:\\sel\\sub\\deeper\\\r\n") + QStringLiteral("y.dat (10 bytes) purging purged\r\n\r\n") +
        QStringLiteral("Folder T:\\sel\\sub\\deeper removed.\r\n\r\n") + QStringLiteral("Folder T:\\sel\\sub\\empty removed.\r\n\r\n") +
        QStringLiteral("Folder T:\\sel\\sub removed.\r\n\r\n") + QStringLiteral("Number of files: 4\r\n") +
        QStringLiteral("Number of files purged: 4\r\n") + QStringLiteral("Sum of sizes of files purged: 5.00 Kb\r\n\r\n") +
        QStringLiteral("Number of folders removed: 3\r\n") + Stamp();
    EXPECT_EQ(platform::Platform::shownName(report().ReportText()), expected);

    // Gone: the chosen ones. Whole: the case twin, the file beside them.
    const QDir sel(drive.native(QStringLiteral("sel")));
    EXPECT_FALSE(sel.exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(sel.exists(QStringLiteral("sub")));
    // The odd file is looked for by its raw bytes, since no UTF-8 name reaches it.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(QFile::encodeName(sel.path()) + '/' + odd)));
    // The case twin and the file beside the chosen ones keep every byte.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/A.TXT"))), QByteArray(50, 'A'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/keep.txt"))), QByteArray(70, 'k'));
    // The folder they were in stays chosen, without files.
    EXPECT_TRUE(form->strTheseFiles.isEmpty());
    EXPECT_EQ(form->lblFiles->text(), form->strNotSpecified);
    // After the purge the chosen paths are cleared but the directory stays, and the form is no
    // longer busy.
    EXPECT_EQ(form->strDirPath, drive.path(QStringLiteral("sel\\")));
    EXPECT_TRUE(report().strTheseFiles.isEmpty());
    EXPECT_FALSE(form->blnBusy);
}

TEST_F(TheseFilesTest, ACancelledQuestionPurgesNothing) {
    ScriptedModal modal;
    // The dialog is cancelled; a message box then says that no files were purged.
    modal.then(Confirm({}, false));
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge cancelled"), QStringLiteral("No files purged."));
    Purge();
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/a.txt"))), QByteArray(100, 'a'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/sub/deeper/y.dat"))), QByteArray(10, 'y'));
    // Nothing was purged, and the selection still holds its three items.
    EXPECT_EQ(form->strTheseFiles.size(), 3);
}

TEST_F(TheseFilesTest, AChosenFileGoneSinceIsReportedAndTheRestPurged) {
    // a.txt is removed before the run, so only A.TXT is left under a name that differs from it in
    // case alone.
    ASSERT_TRUE(QFile::remove(drive.native(QStringLiteral("sel/a.txt"))));
    // A file of the same name apart from case is not the chosen one.
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    const QString text = platform::Platform::shownName(report().ReportText());
    // The missing file gets its own line, A.TXT is not taken in its place, and sub is purged as
    // usual.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\sel\\a.txt: not found, not purged.\r\n"))) << text.toStdString();
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/A.TXT"))), QByteArray(50, 'A'));
    EXPECT_FALSE(QFileInfo::exists(drive.native(QStringLiteral("sel/sub/x.dat"))));
}

TEST_F(TheseFilesTest, ASetupKeepsNoneOfThemAndSaysSo) {
    // Cancelled: nothing is written.
    QTest::mouseClick(form->cmdSetup, Qt::LeftButton);
    QTest::mouseClick(form->cmdSaveSetup, Qt::LeftButton);
    const QString said = QStringLiteral("A setup does not keep the files and folders chosen in the file manager (2 files and "
                                        "1 folder).\r\nIt is saved without a folder or files: with the type of purge, the "
                                        "options and the date restriction.");
    {
        ScriptedMsgBox boxes;
        // The first save is answered Cancel in an OK/Cancel box with the information icon, so no
        // setup file is written.
        boxes.expect(QStringLiteral("Save setup for next run"), said, vbCancel, vbOKCancel | vbInformation);
        QTest::mouseClick(form->cmdSaveSetupForNextRun, Qt::LeftButton);
    }
    QByteArray content;
    int error = 0;
    // Reading the next-run setup file fails because nothing was saved, and the menu is enabled
    // again.
    EXPECT_FALSE(platform::current().readTextFile(form->strNextRunSetupFile, content, error));
    EXPECT_TRUE(form->fraMenu->isEnabled());

    QTest::mouseClick(form->cmdSetup, Qt::LeftButton);
    QTest::mouseClick(form->cmdSaveSetup, Qt::LeftButton);
    {
        ScriptedMsgBox boxes;
        // With OK the setup is saved, without a folder, a file spec or subfolders.
        boxes.expect(QStringLiteral("Save setup for next run"), said, vbOK);
        QTest::mouseClick(form->cmdSaveSetupForNextRun, Qt::LeftButton);
    }
    ASSERT_TRUE(platform::current().readTextFile(form->strNextRunSetupFile, content, error));
    SetupFile::Setup s;
    ASSERT_TRUE(SetupFile::ParseSetup(content, s));
    EXPECT_TRUE(s.strDirPath.isEmpty());
    EXPECT_TRUE(s.strFilespec.isEmpty());
    EXPECT_EQ(s.intSubdirectories, 0);
    // Still chosen in the window.
    EXPECT_EQ(form->strTheseFiles.size(), 3);
    // The saved setup file is deleted once the test has read it.
    platform::current().deleteFile(form->strNextRunSetupFile, error);
}
