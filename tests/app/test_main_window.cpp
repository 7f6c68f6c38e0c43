// The main window: start-up, Clear, F10, the mouse-up guard, Quit, and the
// type-of-purge dialog with the description it leaves on the main window.
#include "TestSupport.h"

#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "purge/frmTypeOfPurge.h"
#include "run/PurgeOptions.h"
#include "support/FormUi.h"
#include "support/Language.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler captures the fixture and only counts calls, so a test can tell from ends
        // whether Quit or closing the window ended the program without anything actually exiting.
        frmMain::SetEndHandler([this]() { ++ends; });
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
    }
    void TearDown() override {
        // The form is destroyed before the handler is removed, so the counting handler stays
        // installed for the whole life of the form.
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }
    // The dialog is one shared instance, so its purge type and pass counts carry over from one
    // call to the next within a test.
    frmTypeOfPurge& typeDialog() { return frmTypeOfPurge::instance(); }
    // Opens the type-of-purge dialog and lets step answer it.
    void OpenTypeOfPurge(std::function<void(frmTypeOfPurge&)> step) {
        // The scripted step runs when the dialog is shown, which happens while the click below is
        // still being handled; the local modal and the captured step are therefore still alive
        // when it runs.
        ScriptedModal modal;
        modal.then([&](QDialog* d) {
            auto* f = qobject_cast<frmTypeOfPurge*>(d);
            ASSERT_NE(f, nullptr);
            // While the dialog is open the main window's menu frame is disabled; the guard test
            // relies on this to tell whether the dialog opened.
            EXPECT_FALSE(form->fraMenu->isEnabled());
            step(*f);
        });
        QTest::mouseClick(form->cmdTypeOfPurge, Qt::LeftButton);
    }
    std::unique_ptr<frmMain> form;
    int ends = 0;
};

} // namespace

TEST_F(MainWindowTest, StartsWithDefaultsAndDescribesThem) {
    EXPECT_TRUE(form->blnStartupCompleted);
    EXPECT_TRUE(form->isVisible());
    // Main() must hand back this very form seen as its MainState base, not a separate copy of the
    // state.
    EXPECT_EQ(&Main(), static_cast<MainState*>(form.get()));
    // Texts are loaded before the reset takes its captions from them.
    EXPECT_EQ(form->strNotSpecified, QStringLiteral("Not specified"));
    EXPECT_EQ(form->lblDirectory->text(), QStringLiteral("Not specified"));
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("Not specified"));
    EXPECT_EQ(form->lblFiles2[0]->text(), QString());
    EXPECT_EQ(form->lblSingleFile->text(), QStringLiteral("To purge multiple files, specify folder and files."));
    EXPECT_EQ(form->lblDateRestriction->text(), QStringLiteral("No date restriction"));
    // Positions are compared in twips through TopTw; tw converts a twip count to pixels.
    EXPECT_EQ(TopTw(form->lblDateRestriction), 1470);
    EXPECT_EQ(form->lblTypeOfPurge->text(), QStringLiteral("Random bytes plus zeros, 6 times (= 12 overwrites)"));
    // The label sits 150 twips below the top of the purge-type button, measured by adding the
    // frame's top to the button's top inside the frame.
    EXPECT_EQ(TopTw(form->lblTypeOfPurge), TopTw(form->fraMenu) + TopTw(form->cmdTypeOfPurge) + 150);
    EXPECT_FALSE(form->cmdClear->isVisible());
    EXPECT_EQ(form->focusWidget(), form->cmdSpecifyDirectory[0]);
    // Seven rows of two, and an eighth for "Wipe free space".
    EXPECT_EQ(form->fraMenu->height(), tw(5580));
    EXPECT_EQ(form->cmdWipeFreeSpace->text(), QStringLiteral("Wipe free space"));

    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 9000000);
    EXPECT_DOUBLE_EQ(form->dblAF_A, 0.917);
    EXPECT_DOUBLE_EQ(form->dblAF_B, 0.2);
    EXPECT_EQ(form->intCharWidth, 123);
    EXPECT_TRUE(form->blnAntiMalwareWarning);
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->strProgramTextFile, QStringLiteral("vq.dat"));
    EXPECT_EQ(form->strDummyFileFolderStub, QStringLiteral("_vq_dummy"));
    // The three parts are joined with no separator after the minor number; for example, major 3
    // and minor 2 give "3.27".
    EXPECT_EQ(form->strVersion, QStringLiteral("%1.%2%3").arg(VELDRANE_VERSION_MAJOR).arg(VELDRANE_VERSION_MINOR).arg(7));
    // The snapshot is taken after the next-run setup was (not) loaded.
    EXPECT_EQ(form->strSavedDirPath, form->strDirPath);
    EXPECT_EQ(form->lngSavedOnlyBeforeThisJDN, 9000000);

    const PurgeOptions& o = Options();
    EXPECT_FALSE(o.blnConfirmFiles);
    EXPECT_TRUE(o.blnOKToPurgeReadOnlyFiles);
    EXPECT_FALSE(o.blnOKToPurgeSystemFiles);
    EXPECT_FALSE(o.blnOKToPurgeSensitiveFiles);
    EXPECT_FALSE(o.blnPurgeSlackOnly);
    EXPECT_TRUE(o.blnDeleteEmptyFolders);
    EXPECT_TRUE(o.blnFolderNamesOnly);
    EXPECT_FALSE(o.blnDoNotDeletePurgedFiles);

    // The next-run setup lives in the maker's folder of the application data.
    const QString appData = platform::current().appDataFolder();
    ASSERT_FALSE(appData.isEmpty());
    // appDataFolder is expected to end in a backslash, because the maker's folder name is appended
    // directly, as the override in the racing test also does.
    EXPECT_EQ(form->strNextRunSetupFile, appData + QStringLiteral("Quorlane Works\\veldrane.usr"));
    EXPECT_EQ(platform::current().kind(appData + QStringLiteral("Quorlane Works")), platform::Kind::Folder);
}

TEST_F(MainWindowTest, ResetClearsTablesAndSelection) {
    // The drive-table indices are arbitrary; the reset must zero every entry the test touches, and
    // it must restore the same 9000000 that startup shows.
    form->lngDriveClusterSize[2] = 4096;
    form->sngDrivePurgeSpeed[3] = 12.5f;
    form->intNumSpeedRuns[4] = 2;
    form->strDirPath = QStringLiteral("C:\\data\\");
    form->strFilespec = QStringLiteral("*.*");
    form->lngOnlyBeforeThisJDN = 2460000;
    form->blnDateRestriction = true;
    form->ResetToDefaults();
    EXPECT_EQ(form->lngDriveClusterSize[2], 0);
    EXPECT_EQ(form->sngDrivePurgeSpeed[3], 0.0f);
    EXPECT_EQ(form->intNumSpeedRuns[4], 0);
    EXPECT_TRUE(form->strDirPath.isEmpty());
    EXPECT_TRUE(form->strFilespec.isEmpty());
    EXPECT_EQ(form->lngOnlyBeforeThisJDN, 9000000);
    EXPECT_FALSE(form->blnDateRestriction);
}

TEST(MainWindowSetupPath, FallsBackWhenThereIsNoApplicationDataFolder) {
    // A platform whose application-data folder is empty forces Startup to place the next-run setup
    // somewhere else; only the file name, the folder's existence and its writability are checked,
    // not where it is.
    class NoAppData : public platform::PosixPlatform {
      public:
        QString appDataFolder() const override { return {}; }
    } p;
    p.loadDefaultDriveMap();
    // p lives on the stack, so the form is scoped to the inner block and the platform is
    // uninstalled before p is destroyed.
    platform::install(&p);
    frmMain::SetEndHandler([]() {});
    {
        frmMain form;
        ASSERT_TRUE(form.Startup());
        const QString file = form.strNextRunSetupFile;
        EXPECT_TRUE(file.endsWith(QStringLiteral("\\veldrane.usr"))) << file.toStdString();
        // The folder is everything before the last backslash of the setup file's drive path.
        const QString folder = file.left(file.lastIndexOf(QLatin1Char('\\')));
        EXPECT_EQ(p.kind(folder), platform::Kind::Folder) << folder.toStdString();
        // The drive path is turned into a native name and then decoded so that QFileInfo can check
        // it on the real file system.
        EXPECT_TRUE(QFileInfo(platform::Platform::decodeName(p.toNative(folder))).isWritable());
    }
    frmMain::SetEndHandler(nullptr);
    platform::install(nullptr);
}

// Two starts at once: the other one creates the maker's folder between our
// look and our own creation, which then fails with "exists".
TEST(MainWindowSetupPath, KeepsTheMakersFolderThatAnotherStartCreatedFirst) {
    // The temporary folder acts as the application-data home, so the maker's folder is created in
    // a place that is removed after the test.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    class RacingStart : public platform::PosixPlatform {
      public:
        QString data;
        // The temporary path is expressed as a drive path and ends with a backslash, which matches
        // what Startup expects from appDataFolder.
        QString appDataFolder() const override { return toDrivePath(data) + QLatin1Char('\\'); }
        bool createFolder(const QString& path, int& error) override {
            // The folder really is created and then reported as a failure with EEXIST, as if
            // another start had made it first; Startup must treat this as success and keep the
            // usual path.
            PosixPlatform::createFolder(path, error);
            error = EEXIST;
            return false;
        }
    } p;
    p.data = dataHome.path();
    p.loadDefaultDriveMap();
    platform::install(&p);
    frmMain::SetEndHandler([]() {});
    {
        frmMain form;
        ASSERT_TRUE(form.Startup());
        EXPECT_EQ(form.strNextRunSetupFile, p.appDataFolder() + QStringLiteral("Quorlane Works\\veldrane.usr"));
    }
    frmMain::SetEndHandler(nullptr);
    platform::install(nullptr);
}

TEST_F(MainWindowTest, ClearAnsweredNoKeepsTheSelectionAndYesClearsIt) {
    form->strDirPath = QStringLiteral("C:\\data\\");
    form->strFilespec = QStringLiteral("*.txt");
    // Showing a selection that has a folder and files makes Clear visible; the test needs this
    // before it can click the button.
    form->ShowFileSelection();
    ASSERT_TRUE(form->cmdClear->isVisible());
    ScriptedMsgBox boxes;
    const QString question = QStringLiteral("Do you wish to clear the folder and file specification?");
    // The first answer is No, and the button set is checked as Yes/No with a question icon.
    boxes.expect(QStringLiteral("Clear"), question, vbNo, vbYesNo | vbQuestion);
    QTest::mouseClick(form->cmdClear, Qt::LeftButton);
    EXPECT_EQ(form->strDirPath, QStringLiteral("C:\\data\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.txt"));

    boxes.expect(QStringLiteral("Clear"), question, vbYes);
    QTest::mouseClick(form->cmdClear, Qt::LeftButton);
    EXPECT_TRUE(form->strDirPath.isEmpty());
    EXPECT_TRUE(form->strFilespec.isEmpty());
    EXPECT_EQ(form->lblDirectory->text(), QStringLiteral("Not specified"));
    EXPECT_FALSE(form->cmdClear->isVisible());
}

TEST_F(MainWindowTest, F10WhileIdleOnlySetsTheStopFlag) {
    form->blnStop = false;
    form->activateWindow();
    // F10 is handled on key release, even when the release arrives at a child button. While idle
    // it only sets blnStop: the menu stays enabled and nothing ends.
    QTest::keyRelease(form->cmdSpecifyDirectory[0], Qt::Key_F10);
    EXPECT_TRUE(form->blnStop);
    EXPECT_TRUE(form->fraMenu->isEnabled());
    EXPECT_EQ(ends, 0);
    // Other keys leave it alone.
    form->blnStop = false;
    QTest::keyRelease(form->cmdSpecifyDirectory[0], Qt::Key_F9);
    EXPECT_FALSE(form->blnStop);
}

TEST_F(MainWindowTest, MouseUpGuardHoldsOffQuitForOneSecond) {
    // The guard swallows the mouse-up of a double-click's second click, which would otherwise land
    // on whatever lies under the pointer.
    form->StartMouseUpGuard();
    EXPECT_TRUE(form->blnIgnoreMouseUp);
    // The second click of a double-click lands on Quit, or on the frame's close box.
    QTest::mouseClick(form->cmdQuit, Qt::LeftButton);
    form->close();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(form->isVisible());
    // A dialog opened through a guarded button stays shut too.
    QTest::mouseClick(form->cmdTypeOfPurge, Qt::LeftButton);
    // The menu frame being still enabled shows that the purge-type dialog never opened, since an
    // open dialog disables it.
    EXPECT_TRUE(form->fraMenu->isEnabled());

    // The wait is generous compared with the one-second guard. Once the guard clears, its timer
    // Clock2 must be stopped as well, or it would fire again.
    QTRY_VERIFY_WITH_TIMEOUT(!form->blnIgnoreMouseUp, 3000);
    EXPECT_FALSE(form->Clock2->isActive());
    QTest::mouseClick(form->cmdQuit, Qt::LeftButton);
    EXPECT_EQ(ends, 1);
}

TEST_F(MainWindowTest, ClosingTheWindowActsAsQuit) {
    // The wait covers the case where the guard is still on after startup; while it is on, close is
    // ignored, as the guard test shows.
    QTRY_VERIFY_WITH_TIMEOUT(!form->blnIgnoreMouseUp, 3000);
    form->close();
    EXPECT_EQ(ends, 1);
}

TEST_F(MainWindowTest, TypeOfPurgeAcceptedChangesTheDescription) {
    ScriptedMsgBox boxes;
    // Type 1 uses 3 overwrites per pass; index 3 means 4 passes, so the prompt reads 4 × 3 = 12.
    boxes.expect(QStringLiteral("Confirm type of purge"),
                 QStringLiteral("In the type of purge specified each file will be overwritten 12 times.\r\nIs this OK?"),
                 vbYes, vbYesNo | vbQuestion);
    // These labels are filled so the test can see that accepting a new type empties them.
    form->lblEstimatedTime->setText(QStringLiteral("About 3 minutes"));
    form->lblSetupFilename->setText(QStringLiteral("monday.vqs"));
    OpenTypeOfPurge([](frmTypeOfPurge& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("What type of purge should be used?"));
        // Only the pass list of the selected type is shown; clicking another type swaps which list
        // is visible.
        EXPECT_TRUE(f.cboNumberOfPasses[0]->isVisible());
        EXPECT_FALSE(f.cboNumberOfPasses[1]->isVisible());
        QTest::mouseClick(f.optPurgeType[1], Qt::LeftButton);
        EXPECT_TRUE(f.cboNumberOfPasses[1]->isVisible());
        EXPECT_FALSE(f.cboNumberOfPasses[0]->isVisible());
        // List index i stands for i + 1 passes, so index 3 gives 4.
        f.cboNumberOfPasses[1]->setCurrentIndex(3);
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
        // After Yes the dialog hides itself, and the main window's description is rebuilt from the
        // new type.
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(form->fraMenu->isEnabled());
    EXPECT_EQ(typeDialog().GetPurgeType(), 1);
    EXPECT_EQ(typeDialog().GetNumberOfPasses(), 4);
    EXPECT_EQ(form->lblTypeOfPurge->text(),
              QStringLiteral("Alternate bit patterns plus zeros, 4 times (= 12 overwrites)"));
    EXPECT_EQ(form->lblEstimatedTime->text(), QString());
    EXPECT_EQ(form->lblSetupFilename->text(), QString());
}

TEST_F(MainWindowTest, TypeOfPurgeNoKeepsTheDialogOpenAndCancelRestoresOnlyTheType) {
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Confirm type of purge"),
                 QStringLiteral("In the type of purge specified each file will be overwritten twice.\r\nIs this OK?"),
                 vbNo);
    OpenTypeOfPurge([](frmTypeOfPurge& f) {
        QTest::mouseClick(f.optPurgeType[2], Qt::LeftButton);
        // Changing type 2's list here lets the test show afterwards that Cancel keeps pass
        // changes.
        f.cboNumberOfPasses[2]->setCurrentIndex(0);
        // Back to type 1 with one pass: 2 overwrites.
        QTest::mouseClick(f.optPurgeType[0], Qt::LeftButton);
        f.cboNumberOfPasses[0]->setCurrentIndex(0);
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
        // Answering No leaves the dialog open with the choice unchanged, so the user can pick
        // again.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.GetPurgeType(), 0);
        EXPECT_EQ(f.GetNumberOfPasses(), 1);
        // Switching to type 2 just before Cancel checks that Cancel returns to the type chosen on
        // entry.
        QTest::mouseClick(f.optPurgeType[2], Qt::LeftButton);
        QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    });
    // Cancel restores the type chosen on entry but keeps the changed passes.
    EXPECT_EQ(typeDialog().GetPurgeType(), 0);
    EXPECT_EQ(typeDialog().GetNumberOfPasses(), 1);
    EXPECT_EQ(typeDialog().cboNumberOfPasses[2]->currentIndex(), 0);
    EXPECT_EQ(form->lblTypeOfPurge->text(), QStringLiteral("Random bytes plus zeros, once (= 2 overwrites)"));
}

TEST_F(MainWindowTest, TypeOfPurgeCountsAndDescriptions) {
    frmTypeOfPurge& f = typeDialog();
    struct Case {
        // The total is passes × overwrites per pass, and the overwrites per pass are 2, 3 and 6
        // for types 0, 1 and 2; for example, type 2 with 4 passes gives 24.
        int type, passes, perPass, total;
        const char* description;
    } cases[] = {
        {0, 6, 2, 12, "Random bytes plus zeros, 6 times (= 12 overwrites)"},
        {0, 9, 2, 18, "Random bytes plus zeros, 9 times (= 18 overwrites)"},
        {1, 8, 3, 24, "Alternate bit patterns plus zeros, 8 times (= 24 overwrites)"},
        {1, 2, 3, 6, "Alternate bit patterns plus zeros, twice (= 6 overwrites)"},
        {2, 4, 6, 24, "Alternate bit patterns plus random bytes twice, 4 times (= 24 overwrites)"},
        {2, 1, 6, 6, "Alternate bit patterns plus random bytes twice, once (= 6 overwrites)"},
    };
    for (const Case& c : cases) {
        f.SetPurgeType(c.type, c.passes);
        EXPECT_EQ(f.GetPurgeType(), c.type);
        EXPECT_EQ(f.GetNumberOfPasses(), c.passes);
        EXPECT_EQ(f.GetNumOverwritesPerPass(), c.perPass);
        EXPECT_EQ(f.GetNumOverwrites(), c.total);
        // ShowTypeOfPurge reads the shared dialog's current state. A pass count of 1 reads "once",
        // 2 reads "twice", and any other count reads "N times".
        form->ShowTypeOfPurge();
        EXPECT_EQ(form->lblTypeOfPurge->text().toStdString(), c.description);
    }
    // The lists offer 1 to 9, 8 and 4 passes; the defaults are 6, 4 and 2.
    f.Initialization();
    for (int type = 0; type < 3; ++type) {
        const int max[] = {9, 8, 4};
        const int dflt[] = {6, 4, 2};
        EXPECT_EQ(f.cboNumberOfPasses[type]->count(), max[type]);
        EXPECT_EQ(f.cboNumberOfPasses[type]->itemText(0), QStringLiteral("1"));
        EXPECT_EQ(f.cboNumberOfPasses[type]->currentIndex() + 1, dflt[type]);
    }
    EXPECT_EQ(f.GetPurgeType(), 0);
}

TEST_F(MainWindowTest, PurgeTypeNumPassesTexts) {
    struct Case {
        int type, passes;
        const char* text;
    } cases[] = {
        {0, 1, "random bytes plus zeros once"},
        {1, 2, "alternate bit patterns plus zeros twice"},
        {2, 3, "alternate bit patterns plus random bytes twice 3 times"},
        {0, 3, "random bytes plus zeros 3 times"},
        {5, 4, " 4 times"},
    };
    // This text is lower case with no comma. An unknown type such as 5 contributes nothing, which
    // leaves only " 4 times", leading space included. Type 2's "twice" belongs to its pattern, so
    // 3 passes read "twice 3 times".
    for (const Case& c : cases) EXPECT_EQ(form->PurgeTypeNumPasses(c.type, c.passes).toStdString(), c.text);
}

TEST(MainWindowStartup, EndsWhenTheProgramTextsCannotBeLoaded) {
    class EmptyProgramFolder : public platform::PosixPlatform {
      public:
        QTemporaryDir dir;
        // An empty temporary program folder lacks the program text file, so loading the texts
        // fails.
        QString programFolder() const override { return dir.path(); }
    } p;
    p.loadDefaultDriveMap();
    platform::install(&p);
    {
        ScriptedMsgBox boxes;
        boxes.expect(ApplicationTitle(), QString(), vbOK, vbCritical | vbOKOnly);
        frmMain form;
        // Startup returns false, the window is never shown, and exactly one critical OK box
        // appears.
        EXPECT_FALSE(form.Startup());
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(boxes.seen().size(), 1u);
        // The prompt is checked by its start and end only, since the middle holds the folder path;
        // it ends with the program text file name.
        EXPECT_TRUE(boxes.seen()[0].prompt.startsWith(QStringLiteral("Cannot open file containing program text.\r\n")));
        EXPECT_TRUE(boxes.seen()[0].prompt.endsWith(QStringLiteral("\\vq.dat")));
    }
    platform::install(nullptr);
}
