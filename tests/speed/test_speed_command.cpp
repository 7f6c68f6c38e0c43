// "Test purge speed" from the main window, on temporary drives, with a
// scripted clock and a fixed drive size.

#include "TestSupport.h"
#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "purge/FilePurge.h"
#include "purge/frmTypeOfPurge.h"
#include "speed/FillDisk.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>
#include <deque>

namespace {

// A platform that installs itself for its lifetime. It answers clock readings from a queue, never
// sleeps, and reports every drive's total size as totalBytes; free space and everything else come
// from PosixPlatform.
class SpeedStandIn : public platform::PosixPlatform {
  public:
    // Each secondsSinceMidnight call pops one reading; once the queue is empty the clock reads
    // 100, so an unscripted run sees no time pass.
    std::deque<double> times; // seconds since midnight, one a call
    double totalBytes = 1e9;
    std::function<void()> onClock; // runs at each reading of the clock, inside a run
    SpeedStandIn() { platform::install(this); }
    ~SpeedStandIn() override { platform::install(nullptr); }
    double secondsSinceMidnight() const override {
        // The override is const, but each reading pops the queue and may run a hook that changes
        // the test's state.
        auto* self = const_cast<SpeedStandIn*>(this);
        // Runs before the queue is read, also when it is empty, so a hook sees the form in the
        // middle of a run.
        if (onClock) onClock();
        if (self->times.empty()) return 100;
        const double t = self->times.front();
        self->times.pop_front();
        return t;
    }
    void sleepMs(int) override {}
    // The real free space of the temporary folder is kept and only the total is replaced; a
    // failure of the base call is passed through.
    bool diskSpace(QChar letter, platform::DiskSpace& space) const override {
        if (!PosixPlatform::diskSpace(letter, space)) return false;
        space.totalBytes = totalBytes;
        return true;
    }
};

const QString kTitle = QStringLiteral("Test purge speed");
// Per-user values are read and written under this prefix plus the drive letter and "/Speed" or
// "/SecondsPerFile".
const QString kKey = QStringLiteral("Software/Quorlane Works/Veldrane/");

class SpeedCommandTest : public ::testing::Test {
  protected:
    SpeedStandIn os;
    std::unique_ptr<TempDrive> drive;
    std::unique_ptr<frmMain> form;

    // The end handler is set to do nothing so that the form asking to end does not stop the test
    // program. TearDown undoes each setting made here.
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        os.clearDriveMap();
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        os.clearDriveMap(); // start-up maps the machine's drives
        form->blnAntiMalwareWarning = false;
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        FilePurge::SeedRandomForTests(7);
    }
    // Per-user values are shared by the tests of one process, so the stored figures for drives T
    // and A are removed. The form is destroyed before its end handler is cleared.
    void TearDown() override {
        for (QChar l : {QLatin1Char('T'), QLatin1Char('A')}) {
            os.setUserValue(kKey + l + "/Speed", QVariant());
            os.setUserValue(kKey + l + "/SecondsPerFile", QVariant());
        }
        form.reset();
        frmMain::SetEndHandler(nullptr);
        FilePurge::SeedRandomForTests(-1);
        QLocale::setDefault(QLocale::system());
    }
    // The ASSERT inside this void helper only leaves the helper, so the calling test carries on
    // even if the drive could not be made.
    void MapOnly(QChar letter) {
        drive = std::make_unique<TempDrive>(letter);
        ASSERT_TRUE(drive->ok());
    }
    static QString Question(const QString& drive) {
        return QStringLiteral("This writes test files to Drive ") + drive +
               " and then purges them to test the purge speed so as to get an approximate estimate of purge time "
               "required for other files.\r\n\r\nDo you wish to proceed with this test?";
    }
};

// A stored 99.9 is offered and accepted. No run takes place, the label shows two decimals, the
// stored text stays as it was, and no test file is written.
TEST_F(SpeedCommandTest, AStoredSpeedIsOfferedOnlyBetweenZeroAndAHundred) {
    MapOnly(QLatin1Char('T'));
    os.setUserValue(kKey + "T/Speed", "99.9");
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, Question("T:"), vbYes, vbYesNo | vbQuestion)
            .expect(kTitle,
                    "A previous test has found this drive to have\r\na purge speed of 99.90 MB/sec. (1 overwrite).\r\n"
                    "Do you wish to accept this value?\r\nIf not, click on 'No' to perform the test again.",
                    vbYes, vbYesNoCancel | vbQuestion);
        form->cmdTestPurgeSpeed_MouseUp();
        EXPECT_TRUE(boxes.allShown());
    }
    EXPECT_EQ(form->lblPurgeSpeed->text(), QStringLiteral("99.90 MB/sec. (1 overwrite) for Drive T."));
    // Index 19 is the drive letter's offset: 'T' - 'A' = 19.
    EXPECT_FLOAT_EQ(form->sngDrivePurgeSpeed[19], 99.9f);
    EXPECT_EQ(os.userValue(kKey + "T/Speed").toString(), QStringLiteral("99.9")) << "nothing written";
    EXPECT_TRUE(QDir(drive->native()).isEmpty());

    // Values never offered: the test runs (three times) and its speed is kept.
    for (const char* stored : {"0", "-1", "100", "not a number"}) {
        SCOPED_TRACE(stored);
        os.setUserValue(kKey + "T/Speed", stored);
        form->sngDrivePurgeSpeed.fill(0);
        form->intNumSpeedRuns.fill(0);
        // Each run reads the clock four times: before, after the small
        // files, after the larger one, at the end.
        os.times = {100.0, 100.0, 101.0, 101.5, 101.5, 200.0, 200.0, 201.0, 201.5, 201.5, 300.0, 300.0, 301.0, 301.5, 301.5};
        ScriptedMsgBox boxes;
        // An empty prompt matches any text; the result text is checked afterwards through seen().
        boxes.expect(kTitle, Question("T:"), vbYes).expect(kTitle, QString(), vbOK, vbOKOnly | vbInformation);
        form->cmdTestPurgeSpeed_MouseUp();
        EXPECT_TRUE(boxes.allShown());
        EXPECT_EQ(form->intNumSpeedRuns[19], 3);
        const float speed = form->sngDrivePurgeSpeed[19];
        EXPECT_GT(speed, 0.0f);
        EXPECT_GT(form->sngDriveSecondsPerFile[19], 0.0f);
        // Compared with a tolerance because the cost per file is stored as text.
        EXPECT_NEAR(os.userValue(kKey + "T/SecondsPerFile").toString().toDouble(), form->sngDriveSecondsPerFile[19],
                    1e-6);
        EXPECT_EQ(form->lblPurgeSpeed->text(),
                  QLocale().toString(double(speed), 'f', 2) + QStringLiteral(" MB/sec. (1 overwrite) for Drive T."));
        EXPECT_NEAR(os.userValue(kKey + "T/Speed").toString().toDouble(), speed, 1e-4);
        EXPECT_TRUE(QDir(drive->native()).isEmpty()) << "no dummy folder left";
        const QString result = boxes.seen().back().prompt;
        EXPECT_TRUE(result.startsWith(QStringLiteral("The purge speed is approximately ") +
                                      QLocale().toString(double(speed), 'f', 2) +
                                      " MB/sec. for a single overwrite.\r\n\r\nIt thus requires, using the type of "
                                      "purge currently specified (1 pass = 2 overwrites), approximately "))
            << result.toStdString();
        EXPECT_TRUE(result.endsWith(" to purge 100 GB.\r\n\r\nTo decrease the time required change the type of purge "
                                    "so as to decrease the number of overwrites."));
    }
}

// One run through a scripted clock: the small files took a second, the
// larger file half of one; the speed and the cost per file are the two the
// parts give apart, and both are kept for the next start.
TEST_F(SpeedCommandTest, ARunMeasuresTheCostPerFileAndPerByteApart) {
    MapOnly(QLatin1Char('T'));
    for (qint16 type : {0, 2}) {
        SCOPED_TRACE(type);
        frmTypeOfPurge::instance().SetPurgeType(type, 1);
        form->sngDrivePurgeSpeed.fill(0);
        form->sngDriveSecondsPerFile.fill(0);
        form->intNumSpeedRuns.fill(0);
        // Start 100, small files done at 101 (1 s), larger file at 101.5 (0.5 s), end at 101.6.
        os.times = {100.0, 100.0, 101.0, 101.5, 101.6};
        qint16 status = -1;
        form->RunSpeedTest(QStringLiteral("T:"), false, false, status);
        ASSERT_EQ(status, 0);
        const FillDisk::DummyState& d = FillDisk::Dummy();
        ASSERT_GT(d.lngLargeDummyBytes, 0) << "room for the larger file";
        // The expected figures are recomputed from the dummy files the run made, with the same 1 s
        // and 0.5 s. Each purge type's overwrite count therefore reaches both the form and this
        // reference in the same way.
        const FillDisk::RunFigures f =
            FillDisk::MeasuredFigures(frmTypeOfPurge::instance().GetNumOverwrites(), d.intDummyFilesMade,
                                      double(d.lngDummyBytes), 1.0, double(d.lngLargeDummyBytes), 0.5);
        EXPECT_FLOAT_EQ(form->sngDrivePurgeSpeed[19], f.sngSpeed);
        EXPECT_FLOAT_EQ(form->sngDriveSecondsPerFile[19], f.sngSecondsPerFile);
        EXPECT_GT(f.sngSecondsPerFile, 0.0f);
        EXPECT_TRUE(QDir(drive->native()).isEmpty());
    }
    // Puts back the type SetUp chose, for the tests that follow.
    frmTypeOfPurge::instance().SetPurgeType(0, 1);
}

TEST_F(SpeedCommandTest, AnAcceptedStoredSpeedBringsItsCostPerFile) {
    MapOnly(QLatin1Char('T'));
    os.setUserValue(kKey + "T/Speed", "80");
    for (const char* cost : {"0.004", ""}) {
        SCOPED_TRACE(cost);
        // An empty string removes the stored cost instead of storing an empty value.
        os.setUserValue(kKey + "T/SecondsPerFile", *cost ? QVariant(cost) : QVariant());
        ScriptedMsgBox boxes;
        // The second Yes accepts the stored 80, so no run and no clock reading take place.
        boxes.expect(kTitle, Question("T:"), vbYes).expect(kTitle, QString(), vbYes, vbYesNoCancel | vbQuestion);
        form->cmdTestPurgeSpeed_MouseUp();
        EXPECT_TRUE(boxes.allShown());
        EXPECT_FLOAT_EQ(form->sngDrivePurgeSpeed[19], 80.0f);
        // With no stored cost, accepting the speed leaves the cost per file at zero.
        EXPECT_FLOAT_EQ(form->sngDriveSecondsPerFile[19], *cost ? 0.004f : 0.0f);
    }
    os.setUserValue(kKey + "T/SecondsPerFile", QVariant());
}

TEST_F(SpeedCommandTest, AFloppyDriveAcrossMidnight) {
    MapOnly(QLatin1Char('A'));
    // One second each, across midnight; no larger file on a floppy disk.
    os.times = {86399.5, 86399.5, 0.5, 0.5, 0.5, 86399.5, 86399.5, 0.5, 0.5, 0.5, 86399.5, 86399.5, 0.5, 0.5, 0.5};
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, Question("A:"), vbYes).expect(kTitle, QString(), vbOK, vbOKOnly | vbInformation);
    form->cmdTestPurgeSpeed_MouseUp();
    ASSERT_TRUE(boxes.allShown());
    EXPECT_EQ(FillDisk::Dummy().intDummyFileCount, 1);
    // Index 0 is drive A.
    const float speed = form->sngDrivePurgeSpeed[0];
    EXPECT_GT(speed, 0.0f);
    // Upper bound: 131072 / 1048576 = 0.125, times 2, times 1.01, gives about 0.2525 MB/sec.
    EXPECT_LT(speed, 131072.0f / 1048576 * 2 * 1.01f);
    // Three decimals here, where drive T shows two.
    EXPECT_EQ(form->lblPurgeSpeed->text(),
              QLocale().toString(double(speed), 'f', 3) + QStringLiteral(" MB/sec. (1 overwrite) for Drive A."));
    const QString result = boxes.seen().back().prompt;
    EXPECT_TRUE(result.endsWith(" to purge a full floppy disk.")) << result.toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("To decrease")));
}

// Answering No leaves no run counted and no file written.
TEST_F(SpeedCommandTest, NoQuestionAnsweredYesRunsNothing) {
    MapOnly(QLatin1Char('T'));
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, Question("T:"), vbNo);
    form->cmdTestPurgeSpeed_MouseUp();
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(form->intNumSpeedRuns[19], 0);
    EXPECT_TRUE(QDir(drive->native()).isEmpty());
}

// Nothing else starts while the test runs (a click on a main button is not
// taken), and the selection labels come back as they were before it.
TEST_F(SpeedCommandTest, TheTestHoldsTheCommandsAndGivesTheLabelsBack) {
    // Fixture files and a shown selection give the labels real text to compare before and after.
    MapOnly(QLatin1Char('T'));
    drive->makeFile(QStringLiteral("notes/a.txt"), 10);
    drive->makeFile(QStringLiteral("notes/sub/b.txt"), 10);
    form->strDirPath = drive->path(QStringLiteral("notes\\"));
    form->strFilespec = QStringLiteral("*.txt");
    form->blnSubdirectories = true;
    form->ShowFileSelection();
    form->ShowSubfolderChoice();
    const std::vector<QLabel*> labels = {form->lblDirectory,      form->lblFiles,           form->lblFiles2[0],
                                         form->lblSubdirectories, form->lblSubdirectories2, form->lblSingleFile};
    // Each label's text, marked when it is not visible within the form.
    const auto shown = [&]() {
        QStringList out;
        for (QLabel* l : labels) out << l->text() + (l->isVisibleTo(form.get()) ? "" : " (hidden)");
        return out;
    };
    const QStringList before = shown();
    // Index 1 is lblFiles.
    ASSERT_EQ(before.at(1), QStringLiteral("*.txt"));

    int ended = 0;
    // Counts requests to end: the click on cmdQuit during the test must not end the program.
    frmMain::SetEndHandler([&]() { ++ended; });
    int clocks = 0;
    // Runs in the middle of each run. The buttons must be disabled, and clicks on them must open
    // no question, since any box beyond the two scripted steps fails the test.
    os.onClock = [&]() {
        ++clocks;
        EXPECT_FALSE(form->cmdProcessFiles[1]->isEnabled());
        EXPECT_FALSE(form->cmdSetup->isEnabled());
        // Unexpected boxes fail the test: a second test would ask its question.
        for (QPushButton* b : {form->cmdTestPurgeSpeed, form->cmdProcessFiles[1], form->cmdQuit})
            QTest::mouseClick(b, Qt::LeftButton);
    };
    os.times = {100.0, 100.0, 101.0, 101.5, 101.5, 200.0, 200.0, 201.0, 201.5, 201.5, 300.0, 300.0, 301.0, 301.5, 301.5};
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, Question("T:"), vbYes).expect(kTitle, QString(), vbOK, vbOKOnly | vbInformation);
        form->cmdTestPurgeSpeed_MouseUp();
        EXPECT_TRUE(boxes.allShown());
    }
    os.onClock = nullptr;
    // Fifteen equals the scripted readings, so the hook ran at every one.
    EXPECT_EQ(clocks, 15);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(form->cmdProcessFiles[1]->isEnabled());
    EXPECT_FALSE(form->blnBusy);
    EXPECT_EQ(shown(), before);

    // A test answered No gives them back too.
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, Question("T:"), vbNo);
    form->cmdTestPurgeSpeed_MouseUp();
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(form->fraMenu->isEnabled());
}

} // namespace

TEST_F(SpeedCommandTest, ClosingTheMainWindowStopsTheTestLeavesNoDummyFileAndEnds) {
    // A drive no other test keeps a speed for: the settings are shared.
    MapOnly(QLatin1Char('Q'));
    // With no stored speed for Q, no offer box comes between the question and the run.
    os.setUserValue(kKey + "Q/Speed", QVariant());
    int ended = 0;
    frmMain::SetEndHandler([&]() { ++ended; });
    bool closed = false;
    // Closes the form once, at the first DoEvents while the speed test is running.
    SetDoEventsHook([&]() {
        if (closed || !form->blnPerformingSpeedTest) return;
        closed = true;
        form->close();
    });
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, Question("Q:"), vbYes); // and nothing after the close
    form->cmdTestPurgeSpeed_MouseUp();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(closed);
    // Waits up to 100 × 10 ms for the end, which is handled from the event loop after the test has
    // stopped.
    for (int i = 0; i < 100 && ended == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(ended, 1) << "the program ends once the test has stopped";
    EXPECT_TRUE(boxes.allShown());
    EXPECT_TRUE(QDir(drive->native()).isEmpty()) << "no dummy file or folder left";
    // 'Q' - 'A' = 16.
    EXPECT_EQ(form->intNumSpeedRuns[size_t('Q' - 'A')], 0);
    EXPECT_FALSE(os.userValue(kKey + "Q/Speed").isValid()) << "nothing kept of a test that did not end";
}
