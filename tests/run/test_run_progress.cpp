// How far a run is, below the report and never in it: the file in work of
// the total, the share of the bytes written and the time left, by the
// drive's measured speed or the run's own rate, on a scripted clock.
#include "RunFixture.h"

namespace {

class ProgressTest : public RunTest {
  protected:
    // Four files of 64 KiB: one pass of type 0 writes each twice.
    void MakeFour() {
        for (int i = 1; i <= 4; ++i) drive.makeFile(QStringLiteral("prog/f%1.dat").arg(i), 65536);
        Select(drive.path(QStringLiteral("prog\\")), QStringLiteral("*.*"), false);
    }
    // What the row says as file 3 begins, the clock then `seconds` on.
    QString AtThirdFile(double seconds, int* percent = nullptr, bool* barShown = nullptr) {
        QString seen;
        const QDateTime start = os.clock;
        SetDoEventsHook([&]() {
            if (!seen.isEmpty() || !report().IsRunning() || report().lngNumFilesProcessed != 3) return;
            os.clock = start.addMSecs(qint64(seconds * 1000));
            report().ShowProgress();
            seen = report().lblProgress->text();
            if (percent) *percent = report().pgbProgress->value();
            if (barShown) *barShown = report().pgbProgress->isVisible() && report().lblProgress->isVisible();
        });
        ScriptedModal modal;
        modal.then(Confirm({}));
        Purge();
        SetDoEventsHook(nullptr);
        os.clock = start;
        return seen;
    }
};

} // namespace

TEST_F(ProgressTest, TheRunsOwnRateGivesTheTimeLeftOnceItHasRunAFewSeconds) {
    MakeFour();
    int percent = -1;
    bool shown = false;
    // Half the bytes in ten seconds: as long again.
    EXPECT_EQ(AtThirdFile(10, &percent, &shown), QStringLiteral("File 3 of 4, 50% done, about 10 seconds left"));
    EXPECT_EQ(percent, 50);
    EXPECT_TRUE(shown);
    // Gone with the run; the report holds none of it.
    EXPECT_FALSE(report().lblProgress->isVisible());
    EXPECT_FALSE(report().pgbProgress->isVisible());
    EXPECT_FALSE(report().ReportText().contains(QStringLiteral("done")));

    // Too early to tell from the run itself.
    MakeFour();
    EXPECT_EQ(AtThirdFile(1), QStringLiteral("File 3 of 4, 50% done"));
}

TEST_F(ProgressTest, TheDrivesMeasuredSpeedGivesTheTimeLeftAtOnce) {
    // 128 KiB left at 0.01 MB/s, twice: 25 seconds.
    form->sngDrivePurgeSpeed[size_t('T' - 'A')] = 0.01f;
    MakeFour();
    EXPECT_EQ(AtThirdFile(0), QStringLiteral("File 3 of 4, 50% done, about 25 seconds left"));
    form->sngDrivePurgeSpeed[size_t('T' - 'A')] = 0.0f;
}

TEST_F(ProgressTest, ARunNotCountedBeforeCountsItselfAndAListingCountsAsItGoes) {
    MakeFour();
    report().blnPurgeFiles = true;
    report().blnListFiles = false;
    report().strNextDirPath = drive.path(QStringLiteral("prog\\"));
    report().strCurrentFileSpec = QStringLiteral("*.*");
    report().lngExpectedFiles = -1;
    QString seen;
    SetDoEventsHook([&]() {
        if (!seen.isEmpty() || !report().IsRunning() || report().lngNumFilesProcessed != 2) return;
        report().ShowProgress();
        seen = report().lblProgress->text();
    });
    report().ProcessFiles();
    EXPECT_TRUE(seen.startsWith(QStringLiteral("File 2 of 4, "))) << seen.toStdString();

    for (int i = 1; i <= 3; ++i) drive.makeFile(QStringLiteral("list/f%1.txt").arg(i), 10);
    Select(drive.path(QStringLiteral("list\\")), QStringLiteral("*.*"), false);
    seen.clear();
    SetDoEventsHook([&]() {
        if (!seen.isEmpty() || !report().IsRunning() || report().lngNumFilesProcessed != 2) return;
        report().ShowProgress();
        seen = report().lblProgress->text();
    });
    List();
    SetDoEventsHook(nullptr);
    EXPECT_EQ(seen, QStringLiteral("2 files listed so far"));
}
