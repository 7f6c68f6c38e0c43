// Setups: the sixteen-line file, the setup frame with its buttons, damaged
// files, a save that fails half-way, and the next start of the program.
#include "TestSupport.h"

#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "purge/frmTypeOfPurge.h"
#include "run/frmPurgeConfirmation.h"
#include "setup/SetupFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kLoadError = QStringLiteral("Error when attempting to load setup from file ");

// Returns the eight option check boxes of the purge confirmation form in one fixed order. Checked,
// SetChecked and every expected array in these tests use this order, so changing it shifts every
// comparison.
std::array<QCheckBox*, 8> Boxes() {
    frmPurgeConfirmation& f = frmPurgeConfirmation::instance();
    return {f.chkPurgeSlackOnly,       f.chkDoNotDeletePurgedFiles,  f.chkOKToPurgeReadOnlyFiles,
            f.chkOKToPurgeSystemFiles, f.chkOKToPurgeSensitiveFiles, f.chkFolderNamesOnly,
            f.chkDeleteEmptyFolders,   f.chkConfirmFiles};
}
std::array<bool, 8> Checked() {
    std::array<bool, 8> out{};
    const auto b = Boxes();
    // The result is indexed exactly like Boxes, so element i is the state of the i-th box there.
    for (size_t i = 0; i < 8; ++i) out[i] = b[i]->isChecked();
    return out;
}
void SetChecked(const std::array<bool, 8>& values) {
    const auto b = Boxes();
    // A value-initialised array is all false, so SetChecked({}) clears all eight boxes.
    for (size_t i = 0; i < 8; ++i) b[i]->setChecked(values[i]);
}

// Sixteen lines (or fewer) joined as the program writes them.
QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray out;
    // Each entry is followed by CR LF, so a file built from sixteen entries holds sixteen "\r\n"
    // pairs.
    for (const char* l : lines) out += QByteArray(l) + "\r\n";
    return out;
}

// The next-run setup in a folder of this test's own: test programs run side
// by side, and every start of the program reads that file.
class OwnDataFolder : public platform::PosixPlatform {
  public:
    // The default drive map is loaded before this object is installed as the current platform.
    // From then on, every platform::current() call in the test, the form's start-up included, uses
    // this object.
    OwnDataFolder() {
        loadDefaultDriveMap();
        platform::install(this);
    }
    // Uninstalls on destruction so no later test reaches a platform whose temporary folder is
    // gone.
    ~OwnDataFolder() override { platform::install(nullptr); }
    // The temporary folder in drive-path form with a trailing backslash, so file names can be
    // appended directly.
    QString appDataFolder() const override { return toDrivePath(data_.path()) + QLatin1Char('\\'); }

  private:
    // Removed with its contents when the fixture member is destroyed.
    QTemporaryDir data_;
};

// Members are built in declaration order, so the data folder is installed before the drive and the
// form exist. TearDown destroys the form before the members go.
class SetupTest : public ::testing::Test {
  protected:
    OwnDataFolder dataFolder;
    TempDrive drive{QLatin1Char('T')};
    std::unique_ptr<frmMain> form;

    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        // A do-nothing end handler is set before the form is built, and TearDown clears it only
        // after the form is destroyed.
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        // Deletes any next-run setup left at the form's path before Startup runs. Startup reads
        // that file, as TheNextStartShowsTheSavedSetup shows.
        RemoveNextRunSetup();
        ASSERT_TRUE(form->Startup());
        // Maps letter T to the temporary drive after Startup, so every "T:\\..." path in the tests
        // resolves inside it.
        platform::current().mapDrive(QLatin1Char('T'), drive.native());
        // A known option pattern to start from. SetEveryValue sets its exact inverse in all eight
        // positions, so a value that came from a file can be told from one left over.
        SetChecked({false, false, true, false, false, true, true, false});
    }
    void TearDown() override {
        // The next-run path is read from the form, so the file is removed while the form still
        // exists.
        RemoveNextRunSetup();
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }
    void RemoveNextRunSetup() {
        int error = 0;
        // The error code is ignored: the file not existing is an ordinary case here.
        if (!form->strNextRunSetupFile.isEmpty()) platform::current().deleteFile(form->strNextRunSetupFile, error);
    }
    // A setup unlike the defaults in every value.
    void SetEveryValue(const QString& folder) {
        form->strDirPath = folder;
        form->strFilespec = QStringLiteral("*.doc");
        form->blnSubdirectories = true;
        form->blnDateRestriction = true;
        form->lngOnlyBeforeThisJDN = 2459000;
        // Purge type 2 with 3 passes. ExpectEveryValue reads both back.
        frmTypeOfPurge::instance().SetPurgeType(2, 3);
        SetChecked({true, true, false, true, true, false, false, true});
    }
    void ExpectEveryValue(const QString& folder) {
        // Mirrors SetEveryValue field by field, so a save followed by a load that passes here has
        // carried every field.
        EXPECT_EQ(form->strDirPath, folder);
        EXPECT_EQ(form->strFilespec, QStringLiteral("*.doc"));
        EXPECT_TRUE(form->blnSubdirectories);
        EXPECT_TRUE(form->blnDateRestriction);
        EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000);
        EXPECT_EQ(frmTypeOfPurge::instance().GetPurgeType(), 2);
        EXPECT_EQ(frmTypeOfPurge::instance().GetNumberOfPasses(), 3);
        EXPECT_EQ(Checked(), (std::array<bool, 8>{true, true, false, true, true, false, false, true}));
    }
    void OpenFrame() {
        // Clicking Setup must show the frame and disable the menu. ExpectFrameClosed checks the
        // reverse.
        QTest::mouseClick(form->cmdSetup, Qt::LeftButton);
        ASSERT_TRUE(form->fraSetup->isVisible());
        ASSERT_FALSE(form->fraMenu->isEnabled());
    }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Loads path through "Load setup".
    void LoadThroughFrame(const QString& path) {
        // The scripted dialog answers the next file dialog with path and records each dialog
        // title. An empty path acts as a cancel, as CancelledFileDialogsChangeNothing uses it.
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        OpenFrame();
        Click(form->cmdLoadSetup);
        // The flag is cleared by hand after the click, because tests go on to click the form
        // again.
        form->blnIgnoreMouseUp = false;
        // Exactly one file dialog must have been shown, with the load title.
        EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Specify operation file to be loaded")});
    }
    // Saves through "Save setup as operation file".
    void SaveThroughFrame(const QString& path) {
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        OpenFrame();
        Click(form->cmdSaveSetup);
        // "Save setup" only shows the panel of save choices. The dialog opens from the second
        // click.
        ASSERT_TRUE(form->picSaveSetup->isVisible());
        Click(form->cmdSaveSetupAsOperationFile);
        form->blnIgnoreMouseUp = false;
        EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Specify operation file to be saved")});
    }
    void ExpectFrameClosed() {
        EXPECT_FALSE(form->fraSetup->isVisible());
        EXPECT_FALSE(form->picSaveSetup->isVisible());
        EXPECT_TRUE(form->fraMenu->isEnabled());
        // isVisibleTo(form) checks visibility relative to the form, so it holds even when the form
        // itself is never shown on screen.
        EXPECT_TRUE(form->lblSetupFilename->isVisibleTo(form.get()));
    }
};

} // namespace

TEST(SetupFormat, WritesSixteenLinesWithBlankedNumbers) {
    SetupFile::Setup s;
    s.strVersion = QStringLiteral("1.07");
    s.intSubdirectories = 1;
    s.strDirPath = QStringLiteral("C:\\a, b ");
    s.strFilespec = QStringLiteral("*.*");
    s.intOptions = {0, 1, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(SetupFile::FormatSetup(s), Lines({"1.07", " 1 ", " 0 ", "C:\\a, b ", "*.*", " 0 ", " 6 ", " 0 ", " 1 ",
                                                " 0 ", " 0 ", " 0 ", " 1 ", " 1 ", " 0 ", " 9000000 "}));
}

// Folder names that a naive reader would cut, trim or mangle.
TEST_F(SetupTest, SavedAndLoadedGivesBackEveryValue) {
    // The last name is built from bytes that are not valid UTF-8, through the platform's own name
    // decoding. The round trip must give back whatever QString that decoding produced.
    const QString names[] = {
        QStringLiteral("T:\\plain"),
        QStringLiteral("T:\\Smith, John\\letters, old"),
        QStringLiteral("T:\\  blanks around  "),
        QStringLiteral("T:\\Größe\\日本"),
        platform::Platform::decodeName(QByteArray("T:\\bad\xff\xfe name")),
    };
    for (const QString& folder : names) {
        SCOPED_TRACE(folder.toStdString());
        SetEveryValue(folder);
        const QString path = drive.path(QStringLiteral("every.vqs"));
        bool ok = false;
        // SaveSetup and LoadSetup report success only through the ok out-parameter.
        form->SaveSetup(path, ok);
        ASSERT_TRUE(ok);
        // Reset and clear all boxes, so the true values checked next can only have come from the
        // file.
        form->ResetToDefaults();
        SetChecked({});
        form->LoadSetup(path, ok);
        EXPECT_TRUE(ok);
        ExpectEveryValue(folder);
    }
    // Line 1 is any text at all.
    QByteArray content = ReadNative(drive.native(QStringLiteral("every.vqs")));
    content.replace(0, content.indexOf('\r'), "some other program, version 99");
    const QString path = drive.makeFile(QStringLiteral("other.vqs"), content);
    form->ResetToDefaults();
    bool ok = false;
    form->LoadSetup(path, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000);
}

// A load that fails changes nothing at all: not the selection, not the
// purge type, not one option. Every way a file can be refused, through the
// frame with its message.
TEST_F(SetupTest, AFailedLoadLeavesEveryValueAsItWas) {
    // Line map of this valid file: version, subfolders 0, date flag 0, folder, filespec, purge
    // type 1, passes 2, eight options, day number.
    const QByteArray good = Lines({"1.07", " 0 ", " 0 ", "T:\\x", "*.txt", " 1 ", " 2 ", " 0 ", " 0 ", " 1 ", " 0 ",
                                   " 0 ", " 1 ", " 1 ", " 0 ", " 2459000 "});
    QByteArray binary = good;
    // Bytes 0 to 19 are "1.07\r\n", two " 0 \r\n" lines and "T:\x". So bytes 20 and 21 are the CR
    // LF after the folder, now a NUL and 0x01, which runs the folder line into the filespec line.
    binary[20] = '\0';
    binary[21] = '\x01';
    QByteArray longLine = good;
    // The insert lands right after "T:\x", so the folder line alone becomes 100004 characters.
    longLine.insert(good.indexOf("T:\\x") + 4, QByteArray(100000, 'a'));
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"binary bytes", binary},
        {"a very long line", longLine},
        {"ten lines", good.left(good.indexOf(" 1 \r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 2459000"))},
        {"fifteen lines", good.left(good.lastIndexOf(" 2459000"))},
        {"a date flag of 2", QByteArray(good).replace("1.07\r\n 0 \r\n 0 ", "1.07\r\n 0 \r\n 2 ")},
        {"a subfolder flag of -1", QByteArray(good).replace("1.07\r\n 0 ", "1.07\r\n -1 ")},
        {"purge type 5", QByteArray(good).replace("\r\n 1 \r\n 2 \r\n", "\r\n 5 \r\n 2 \r\n")},
        {"99 passes", QByteArray(good).replace("\r\n 1 \r\n 2 \r\n", "\r\n 1 \r\n 99 \r\n")},
        {"an option of 2", QByteArray(good).replace(" 0 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 2459000", " 0 \r\n 0 \r\n 2 \r\n 1 \r\n 0 \r\n 2459000")},
        {"a day number out of range", QByteArray(good).replace(" 2459000 ", " -5 ")},
        {"a word for a number", QByteArray(good).replace("1.07\r\n 0 ", "1.07\r\n yes ")},
        {"a number beyond 32 bits", QByteArray(good).replace(" 2459000 ", " 99999999999999999999 ")},
        {"a verification line of 7", good + " 7 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the full SetEveryValue state. ShowFileSelection puts the folder
        // in the label, and that text is captured to compare after the refused load.
        SetEveryValue(drive.path(QStringLiteral("keep")));
        form->ShowFileSelection();
        const QString shownFolder = form->lblDirectory->text();
        // The same file name is rewritten for each case.
        const QString path = drive.makeFile(QStringLiteral("damaged.vqs"), c.content);
        ScriptedMsgBox boxes;
        // One message box is expected: title "Error", the prefix, path and "!", OK-only with an
        // exclamation, answered OK.
        boxes.expect(QStringLiteral("Error"), kLoadError + path + QLatin1Char('!'), vbOK, vbOKOnly | vbExclamation);
        LoadThroughFrame(path);
        EXPECT_TRUE(boxes.allShown());
        ExpectEveryValue(drive.path(QStringLiteral("keep")));
        EXPECT_EQ(form->lblDirectory->text(), shownFolder);
        EXPECT_EQ(form->lblSetupFilename->text(), QStringLiteral("Setup filename")) << "a failed load names no file";
        ExpectFrameClosed();
    }
    // A huge file is not read at all.
    const QString huge = drive.makeFile(QStringLiteral("huge.vqs"), good);
    // QFile::resize pads the small valid file out to 64 MiB with zero bytes. The file starts with
    // a valid setup, so a refusal shows that its size alone is enough.
    ASSERT_TRUE(QFile::resize(drive.native(QStringLiteral("huge.vqs")), 64LL * 1024 * 1024));
    // ok starts true, so a false afterwards proves LoadSetup itself set it.
    bool ok = true;
    form->LoadSetup(huge, ok);
    EXPECT_FALSE(ok);
    ExpectEveryValue(drive.path(QStringLiteral("keep")));
}

// Numbers as another program may write them: leading zeros, a plus sign,
// no blanks.
TEST_F(SetupTest, NumbersWithLeadingZerosLoad) {
    // Expected results: "0000000000001" gives subfolders on, "+0" gives the date flag off,
    // "00000000000002" gives purge type 2 and "0003" gives 3 passes. The 31-digit "0...01" turns
    // on the eighth option.
    const QString path = drive.makeFile(
        QStringLiteral("zeros.vqs"),
        Lines({"1.07", "0000000000001", "+0", "T:\\z", "*.txt", "00000000000002", "0003", "0", "00", "1", "0", "0",
               "1", "1", "0000000000000000000000000000001", "000000000000002459000"}));
    bool ok = false;
    form->LoadSetup(path, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_FALSE(form->blnDateRestriction);
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\z"));
    EXPECT_EQ(frmTypeOfPurge::instance().GetPurgeType(), 2);
    EXPECT_EQ(frmTypeOfPurge::instance().GetNumberOfPasses(), 3);
    EXPECT_EQ(Checked(), (std::array<bool, 8>{false, false, true, false, false, true, true, true}));
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000);
}

TEST_F(SetupTest, CancelledFileDialogsChangeNothing) {
    SetEveryValue(QStringLiteral("T:\\stay"));
    // An empty answer cancels the save dialog, and then the load dialog below. The frame closes
    // each time and the label keeps its default text.
    SaveThroughFrame(QString());
    ExpectFrameClosed();
    LoadThroughFrame(QString());
    ExpectFrameClosed();
    ExpectEveryValue(QStringLiteral("T:\\stay"));
    EXPECT_EQ(form->lblSetupFilename->text(), QStringLiteral("Setup filename"));
}

TEST_F(SetupTest, OverwriteAnsweredNoOrCancelSavesNothing) {
    const QString path = drive.makeFile(QStringLiteral("old.vqs"), QByteArray("old content"));
    const QString question = QStringLiteral("Overwrite existing file ") + path + QLatin1Char('?');
    // No and Cancel each leave the old bytes in place and leave the label unnamed.
    for (int answer : {vbNo, vbCancel}) {
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("File exists"), question, answer, vbYesNoCancel | vbQuestion);
        SaveThroughFrame(path);
        EXPECT_TRUE(boxes.allShown());
        EXPECT_EQ(ReadNative(drive.native(QStringLiteral("old.vqs"))), QByteArray("old content"));
        EXPECT_EQ(form->lblSetupFilename->text(), QStringLiteral("Setup filename"));
        ExpectFrameClosed();
    }
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("File exists"), question, vbYes);
    SaveThroughFrame(path);
    // Only an answered Yes saves, and the saved file's path then names the setup in the label.
    EXPECT_EQ(form->lblSetupFilename->text(), path);
    // The file now ends with the same day-number line as the format test's default setup, so the
    // old text was replaced.
    EXPECT_TRUE(ReadNative(drive.native(QStringLiteral("old.vqs"))).endsWith(" 9000000 \r\n"));

    // Loading it names it too; a file that is gone is said so.
    LoadThroughFrame(path);
    EXPECT_EQ(form->lblSetupFilename->text(), path);
    // gone.vqs is never created. A missing file gets its own title and text, unlike the
    // damaged-file message.
    const QString gone = drive.path(QStringLiteral("gone.vqs"));
    // The same ScriptedMsgBox gets a new expectation after its earlier one was answered.
    boxes.expect(QStringLiteral("Error when attempting to load setup."),
                 QStringLiteral("File ") + gone + QStringLiteral(" not found!"), vbOK, vbOKOnly | vbExclamation);
    LoadThroughFrame(gone);
    EXPECT_TRUE(boxes.allShown());
}

// Clear setup empties folder and filespec and turns subfolders off, but keeps the day number.
// Restore setup then brings back all four values.
TEST_F(SetupTest, ClearSetupThenRestoreSetup) {
    form->strDirPath = QStringLiteral("T:\\docs");
    form->strFilespec = QStringLiteral("*.txt");
    form->blnSubdirectories = true;
    form->lngOnlyBeforeThisJDN = 2459000;
    OpenFrame();
    Click(form->cmdClearSetup);
    ExpectFrameClosed();
    EXPECT_EQ(form->strDirPath, QString());
    EXPECT_EQ(form->strFilespec, QString());
    EXPECT_FALSE(form->blnSubdirectories) << "without a folder there are no subfolders";
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000) << "Clear setup leaves the date restriction";
    EXPECT_EQ(form->lblDirectory->text(), form->strNotSpecified);
    // The day number is changed after the clear. Its return to 2459000 shows that Restore puts
    // back a snapshot and not only what Clear removed.
    form->lngOnlyBeforeThisJDN = 9000000;
    OpenFrame();
    Click(form->cmdRestoreSetup);
    ExpectFrameClosed();
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\docs"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.txt"));
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000);
    // "Not now" in either place closes without a change.
    OpenFrame();
    // "Keep setup" in the frame and "Don't save" in the save panel both close everything.
    Click(form->cmdKeepSetup);
    ExpectFrameClosed();
    OpenFrame();
    Click(form->cmdSaveSetup);
    Click(form->cmdDontSaveSetup);
    ExpectFrameClosed();
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\docs"));
}

// The file system refuses the save half-way (the file size limit stands in
// for a full disk): the old setup is still there, whole.
TEST_F(SetupTest, ASaveThatFailsHalfWayLeavesTheOldFileWhole) {
    const QString path = drive.path(QStringLiteral("next.usr"));
    // Pointing the next-run path here makes "Save setup for next run" write this same file.
    form->strNextRunSetupFile = path;
    SetEveryValue(QStringLiteral("T:\\old"));
    bool ok = false;
    form->SaveSetup(path, ok);
    ASSERT_TRUE(ok);
    const QByteArray old = ReadNative(drive.native(QStringLiteral("next.usr")));

    // A 3000-character folder line pushes the new file past the 1024-byte limit set below, while
    // the old sixteen short lines fit under it.
    form->strDirPath = QStringLiteral("T:\\") + QString(3000, QLatin1Char('n'));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process, as POSIX specifies.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; the hard limit stays, so the old limit can be put back.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Error"), QStringLiteral("Cannot save setup!"), vbOK, vbOKOnly | vbExclamation);
    OpenFrame();
    Click(form->cmdSaveSetup);
    Click(form->cmdSaveSetupForNextRun);
    // Limit and signal handling are restored straight after the click, before any check writes or
    // reports.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(boxes.allShown());
    ExpectFrameClosed();
    // The old file must be byte-for-byte unchanged.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("next.usr"))), old);
    platform::Listing listing;
    int error = 0;
    ASSERT_TRUE(platform::current().listFolder(drive.path(), listing, error));
    // The drive root held only next.usr, so exactly one file means any temporary file from the
    // failed save was removed.
    EXPECT_EQ(listing.files.size(), 1) << "no temporary file is left behind";
    form->LoadSetup(path, ok);
    EXPECT_TRUE(ok);
    ExpectEveryValue(QStringLiteral("T:\\old"));
}

// "Save setup for next run", then a new start of the program through its
// real start-up.
TEST_F(SetupTest, TheNextStartShowsTheSavedSetup) {
    SetEveryValue(QStringLiteral("T:\\kept, for later"));
    // Overrides SetEveryValue's purge type and passes, so the next start must show 4 passes.
    frmTypeOfPurge::instance().SetPurgeType(1, 4);
    OpenFrame();
    Click(form->cmdSaveSetup);
    Click(form->cmdSaveSetupForNextRun);
    ExpectFrameClosed();
    const QString nextRun = form->strNextRunSetupFile;
    ASSERT_EQ(platform::current().kind(nextRun), platform::Kind::File);

    // frmTypeOfPurge and frmPurgeConfirmation outlive the frmMain object, so they are reset by
    // hand to look like a fresh start.
    form.reset();
    frmTypeOfPurge::instance().Initialization();
    SetChecked({});
    form = std::make_unique<frmMain>();
    ASSERT_TRUE(form->Startup());
    // The new form finds the same next-run path, because the data folder is still the one
    // OwnDataFolder installed.
    EXPECT_EQ(form->strNextRunSetupFile, nextRun);
    EXPECT_EQ(form->strDirPath, QStringLiteral("T:\\kept, for later"));
    EXPECT_EQ(form->strSavedDirPath, QStringLiteral("T:\\kept, for later")) << "the snapshot follows the load";
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 2459000);
    // Only the last 21 characters, "mes (= 12 overwrites)", are compared. The start of the label
    // is not checked.
    EXPECT_EQ(form->lblTypeOfPurge->text().right(21), QStringLiteral("4 times (= 12 overwrites)").right(21));
    EXPECT_EQ(Checked(), (std::array<bool, 8>{true, true, false, true, true, false, false, true}));
    // The folder label must show the loaded folder, not the not-specified text.
    EXPECT_NE(form->lblDirectory->text(), form->strNotSpecified);
}

// The atomic save replaces only a regular file: a link in the setup's place
// is neither followed nor replaced.
TEST(SetupAtomicWrite, ReplacesAFileButNeverALinkOrItsTarget) {
    // A plain test without the fixture: no form exists and only the drive is set up.
    TempDrive drive(QLatin1Char('T'));
    ASSERT_TRUE(drive.ok());
    platform::Platform& p = platform::current();
    int error = 0;
    const QString file = drive.makeFile(QStringLiteral("a.usr"), QByteArray("old"));
    // A regular file is replaced with exactly the new text.
    ASSERT_TRUE(p.writeTextFileAtomic(file, "new\r\n", error));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("a.usr"))), QByteArray("new\r\n"));

    drive.makeFile(QStringLiteral("target.txt"), QByteArray("precious"));
    // link.usr is made a symbolic link to target.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(drive.native(QStringLiteral("target.txt"))).constData(),
                        QFile::encodeName(drive.native(QStringLiteral("link.usr"))).constData()),
              0);
    EXPECT_FALSE(p.writeTextFileAtomic(drive.path(QStringLiteral("link.usr")), "x", error));
    // The refusal is reported as ELOOP. Afterwards the target keeps its bytes and the link is
    // still a link.
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("target.txt"))), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(drive.native(QStringLiteral("link.usr"))).isSymLink());

    // Nor through a linked folder on the way.
    drive.makeFolder(QStringLiteral("real"));
    // via is a link to the folder real, so "via\\b.usr" resolves through a linked folder.
    ASSERT_EQ(::symlink(QFile::encodeName(drive.native(QStringLiteral("real"))).constData(),
                        QFile::encodeName(drive.native(QStringLiteral("via"))).constData()),
              0);
    EXPECT_FALSE(p.writeTextFileAtomic(drive.path(QStringLiteral("via\\b.usr")), "x", error));
    // The refused write must not create b.usr inside the real folder. The error code is not
    // checked here.
    EXPECT_FALSE(QFileInfo::exists(drive.native(QStringLiteral("real/b.usr"))));
}

// The atomic save flushes the new file to the disk before it takes the old
// one's name: a crash right after the rename must not leave an empty setup.
// The test runs itself again under strace; the run it starts (told by the
// variable) does the save alone.
TEST(SetupAtomicWrite, TheNewFileReachesTheDiskBeforeItTakesTheName) {
    // When this variable is set, this process is the child that the parent started under strace.
    const char* const kChildFolder = "VELDRANE_ATOMIC_SAVE_IN";
    const QByteArray folder = qgetenv(kChildFolder);
    // Child branch: maps S: to the given folder, does one atomic save and returns. A failed EXPECT
    // gives a nonzero exit code, which the parent checks.
    if (!folder.isEmpty()) {
        platform::current().mapDrive(QLatin1Char('S'), QFile::decodeName(folder));
        int error = 0;
        EXPECT_TRUE(platform::current().writeTextFileAtomic(QStringLiteral("S:\\next.usr"), "new\r\n", error)) << error;
        return;
    }
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // The test skips, rather than fails, when strace is not on the path.
    if (strace.isEmpty()) GTEST_SKIP() << "needs strace (tools/setup-debian.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString save = dir.path() + QStringLiteral("/save"), log = dir.path() + QStringLiteral("/trace.log");
    ASSERT_TRUE(QDir().mkpath(save));
    // An existing next.usr makes the save a replacement of a file, which the trace must show as a
    // rename onto it.
    QFile old(save + QStringLiteral("/next.usr"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), save);
    // The leak check stops the world through ptrace, which strace holds.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appends detect_leaks=0, with a colon only when options already exist.
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    // The child reruns only this very test, selected through a gtest filter built from the suite
    // and test names.
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(env);
    // -f follows child processes. -y prints each descriptor with its path, which the flush pattern
    // needs. -s 256 keeps long names whole, -o writes the log, and -e limits the trace to the
    // flush and rename calls.
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-s"), QStringLiteral("256"),
                         QStringLiteral("-o"), log, QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                         QCoreApplication::applicationFilePath(),
                         QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(self->test_suite_name()),
                                                                    QString::fromLatin1(self->name()))});
    // Waits up to 120000 ms for the child.
    ASSERT_TRUE(child.waitForFinished(120000));
    QFile trace(log);
    // A missing or empty log means strace could not trace in this environment, so the test skips.
    if (!trace.open(QIODevice::ReadOnly) || trace.size() == 0)
        GTEST_SKIP() << "strace cannot trace here: " << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(ReadNative(save + QStringLiteral("/next.usr")), QByteArray("new\r\n"));

    // The rename onto "next.usr", and before it a flush of the file renamed.
    const QStringList lines = QString::fromUtf8(trace.readAll()).split(QLatin1Char('\n'));
    // Matches a rename call whose arguments contain a quoted name without a slash and later the
    // quoted "next.usr". The greedy ".*" captures the last such name before "next.usr", which is
    // the file being renamed.
    const QRegularExpression rename(QStringLiteral(R"re(\brename\w*\(.*"([^"/]+)".*"next\.usr")re"));
    qsizetype at = -1;
    QString temp;
    // The loop stops at the first matching rename.
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
        const QRegularExpressionMatch m = rename.match(lines[i]);
        if (m.hasMatch()) {
            at = i;
            temp = m.captured(1);
        }
    }
    ASSERT_GE(at, 0) << lines.join(QLatin1Char('\n')).toStdString();
    // Matches fsync or fdatasync on a descriptor whose -y path ends in "/" and the captured name.
    // The name is escaped because it may contain regex characters.
    const QRegularExpression flush(QStringLiteral(R"re(\bf(data)?sync\(\d+<[^>]*/)re") + QRegularExpression::escape(temp) +
                                   QStringLiteral(">"));
    bool flushed = false;
    // Only trace lines before the rename count, so a flush after it does not satisfy the check.
    for (qsizetype i = 0; i < at && !flushed; ++i) flushed = flush.match(lines[i]).hasMatch();
    EXPECT_TRUE(flushed) << "no flush of " << temp.toStdString() << " before its rename:\n"
                         << lines.mid(0, at + 1).join(QLatin1Char('\n')).toStdString();
}

// The read-back option is a seventeenth line, written only when it is on:
// with it off the file is the sixteen lines it always was, and a file of
// sixteen lines turns it off; a seventeenth line that is not 0 or 1 refuses
// the file.
TEST_F(SetupTest, VerificationIsASeventeenthLineOlderFilesLack) {
    // This box is not among the eight of Boxes, so it is saved separately, as the seventeenth
    // line.
    QCheckBox* verify = frmPurgeConfirmation::instance().chkVerifyLastOverwrite;
    SetEveryValue(QStringLiteral("T:\\v"));
    const QString path = drive.path(QStringLiteral("v.vqs"));
    bool ok = false;
    verify->setChecked(false);
    form->SaveSetup(path, ok);
    ASSERT_TRUE(ok);
    const QByteArray sixteen = ReadNative(drive.native(QStringLiteral("v.vqs")));
    // With the box off, the file has exactly sixteen CR LF pairs.
    EXPECT_EQ(sixteen.count("\r\n"), 16);
    verify->setChecked(true);
    form->SaveSetup(path, ok);
    ASSERT_TRUE(ok);
    const QByteArray seventeen = ReadNative(drive.native(QStringLiteral("v.vqs")));
    // Turning the box on adds exactly " 1 \r\n" to the same sixteen lines.
    EXPECT_EQ(seventeen, sixteen + " 1 \r\n");

    struct Case {
        QByteArray tail;
        bool ok, on;
    };
    // An absent tail, "0" or an empty seventeenth line loads with the box off, and " 1 " loads
    // with it on. " 7 " and "yes" refuse the file.
    for (const Case& c : {Case{"", true, false}, Case{" 1 \r\n", true, true}, Case{"0\r\n", true, false},
                          Case{"\r\n", true, false}, Case{" 7 \r\n", false, false}, Case{"yes\r\n", false, false}}) {
        const QString file = drive.makeFile(QStringLiteral("c.vqs"), sixteen + c.tail);
        // The box is preset to the opposite of the expected result, so a load that leaves it
        // untouched fails the check.
        verify->setChecked(!c.on);
        form->ResetToDefaults();
        SetChecked({});
        form->LoadSetup(file, ok);
        EXPECT_EQ(ok, c.ok) << c.tail.toStdString();
        if (c.ok) {
            EXPECT_EQ(verify->isChecked(), c.on) << c.tail.toStdString();
            // The sixteen values load as they always did.
            ExpectEveryValue(QStringLiteral("T:\\v"));
        } else {
            // Refused whole: nothing changes.
            EXPECT_EQ(verify->isChecked(), !c.on) << c.tail.toStdString();
            // After a refusal the folder is still the empty one from ResetToDefaults.
            EXPECT_EQ(form->strDirPath, QString());
        }
    }
    // The confirmation form outlives this test, so the box is left unchecked for the tests after
    // it.
    verify->setChecked(false);
}
