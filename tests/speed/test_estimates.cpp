// Durations in words, the estimate block of a listing and the table of
// estimated times; the stored values of the speed test.

#include "TestSupport.h"
#include "app/MainState.h"
#include "platform/PosixPlatform.h"
#include "speed/Registry3.h"
#include "speed/TimeEstimates.h"

#include <QLocale>
#include <QStandardPaths>

namespace {

using namespace TimeEstimates;

// Each case is checked against both DurationText and DurationText2, so the two must agree on every
// row.
TEST(DurationText, LongShortAndRounded) {
    struct Case {
        qint32 seconds;
        bool longForm, round;
        const char* text;
    } cases[] = {
        {0, true, false, "0 seconds"},
        {1, true, false, "1 second"},
        {59, true, false, "59 seconds"},
        {60, true, false, "1 minute"},
        {61, true, false, "1 minute and 1 second"},
        {3600, true, false, "1 hour"},
        {3661, true, false, "1 hour, 1 minute and 1 second"},
        {90061, true, false, "1 day, 1 hour, 1 minute and 1 second"},
        {2 * 86400 + 3 * 3600 + 4 * 60, true, false, "2 days, 3 hours and 4 minutes"},
        {3725, false, false, "1h 2m 5s"},
        {125, false, false, "2m 5s"},
        {5, false, false, "5s"},
        {90061, false, false, "1d 1h 1m 1s"},
        // Rounding drops the seconds and adds a minute below 59.
        {29, true, true, "29 seconds"},
        {30, true, true, "1 minute"},
        {89, true, true, "2 minutes"},
        {120, true, true, "3 minutes"},
        {3599, true, true, "59 minutes"},
        {7260, true, true, "2 hours and 1 minute"}, // an hour or more gains no minute
    };
    for (const Case& c : cases) {
        // Worked rounding: 89 s is 1 minute 29 s, and dropping the seconds and adding a minute
        // gives "2 minutes". 3599 s is 59 minutes and gains none.
        EXPECT_EQ(DurationText(c.seconds, c.longForm, c.round), QString::fromUtf8(c.text)) << c.seconds;
        EXPECT_EQ(DurationText2(c.seconds, c.longForm, c.round), QString::fromUtf8(c.text)) << c.seconds;
    }
    EXPECT_EQ(MinutesText(0, true), QStringLiteral("0 minutes"));
    // The short minutes form always shows hours: 5 gives "0h 5m", and 1565 minutes is 1 day, 2
    // hours and 5 minutes.
    EXPECT_EQ(ShortMinutesText(5), QStringLiteral("0h 5m"));
    EXPECT_EQ(ShortMinutesText(1440 + 125), QStringLiteral("1d 2h 5m"));
    // 2.5 goes to 2 and 3.5 to 4, so halves round to the even neighbour.
    EXPECT_EQ(RoundSeconds(2.5), 2);
    EXPECT_EQ(RoundSeconds(3.5), 4);
}

class EstimateTest : public ::testing::Test {
  protected:
    // Copy of the default locale taken when the fixture is built, before SetUp changes it, so
    // TearDown can restore it.
    QLocale saved;
    void SetUp() override {
        // The C locale fixes number formatting, e.g. "10.00" in the table text.
        QLocale::setDefault(QLocale::c());
        // Drive tables are cleared before and after each test, so speeds set in one test do not
        // reach another.
        Main().ClearDriveTables();
    }
    void TearDown() override {
        Main().ClearDriveTables();
        QLocale::setDefault(saved);
    }
};

TEST_F(EstimateTest, UnmeasuredDriveAsksForTheSpeedTest) {
    for (qint64 files : {1, 1000}) {
        // No speed is stored for drive C, so any file count gives the request for a speed test,
        // with the letter shown upper-case and no label.
        const Estimate e = EstimateBlock(QLatin1Char('c'), 5e9, files, QStringLiteral("1"), 2);
        EXPECT_EQ(e.text, QStringLiteral("For an estimate of the purge time test the purge speed for Drive C then relist."));
        EXPECT_TRUE(e.label.isNull());
    }
}

TEST_F(EstimateTest, BlockAndTable) {
    // Index 2 is drive C. Drive A uses index 0 and D index 3.
    Main().sngDrivePurgeSpeed[2] = 10.0f;
    // 59 s: less than a minute, without the factor.
    Estimate e = EstimateBlock(QLatin1Char('C'), 59.0 / 2 * 10 * 1048576, 1, QStringLiteral("T"), 2);
    EXPECT_EQ(e.text, QStringLiteral("Purge type: T\r\nEstimated purge time: less than a minute.\r\n"));
    EXPECT_EQ(e.label, QStringLiteral("Less than a minute."));
    // 64 s over files of 32 MiB: the factor 0.4585 makes 29 seconds of it.
    e = EstimateBlock(QLatin1Char('C'), 320.0 * 1048576, 10, QStringLiteral("T"), 2);
    EXPECT_EQ(e.label, QStringLiteral("29 seconds"));
    EXPECT_TRUE(e.text.startsWith(QStringLiteral("Purge type: T\r\nEstimated purge time: 29 seconds.\r\n\r\n")));

    // Files averaging 1 MiB: factor 0.917; 600 MiB at 10 MB/s, 2 overwrites.
    e = EstimateBlock(QLatin1Char('C'), 600.0 * 1048576, 600, QStringLiteral("Type 1"), 2);
    EXPECT_EQ(e.label, QStringLiteral("1 minute and 50 seconds"));
    EXPECT_EQ(e.text, QStringLiteral("Purge type: Type 1\r\n"
                                     "Estimated purge time: 1 minute and 50 seconds.\r\n\r\n"
                                     "Estimated purge times for various numbers of overwrites\r\n"
                                     "using a purge speed (as measured) of 10.00 MB/sec.\r\n"
                                     "and an adjustment factor of 0.92:\r\n"
                                     "2 overwrites: 1 minute and 50 seconds\r\n"
                                     "4 overwrites: 3 minutes and 40 seconds\r\n"
                                     "6 overwrites: 6 minutes\r\n"
                                     "8 overwrites: 8 minutes\r\n"
                                     "10 overwrites: 10 minutes\r\n"
                                     "12 overwrites: 12 minutes\r\n"
                                     "14 overwrites: 13 minutes\r\n"
                                     "16 overwrites: 15 minutes\r\n"
                                     "18 overwrites: 17 minutes\r\n"
                                     "20 overwrites: 19 minutes\r\n"
                                     "22 overwrites: 21 minutes\r\n"
                                     "24 overwrites: 23 minutes\r\n"));
    // A floppy drive gets the estimate but no table.
    Main().sngDrivePurgeSpeed[0] = 10.0f;
    // Index 0 holds drive A's speed. Drive A gets an estimate but no table of overwrites.
    e = EstimateBlock(QLatin1Char('A'), 600.0 * 1048576, 600, QStringLiteral("T"), 2);
    EXPECT_FALSE(e.text.contains(QStringLiteral("Estimated purge times")));
}

// With the drive's cost per file measured, a tree of small files is
// estimated by its files as much as by its bytes, and one large file by its
// bytes; the factor printed is what the files add.
TEST_F(EstimateTest, SmallFileTreeAndLargeFileWithTheCostPerFile) {
    Main().sngDrivePurgeSpeed[2] = 100.0f;
    Main().sngDriveSecondsPerFile[2] = 0.005f;
    struct Case {
        double bytes;
        qint64 files;
        const char* label;
        const char* factor;
    };
    // 20000 files of 100 KiB: 2 × (19.53 s of bytes + 100 s of files).
    // One file of 10 GiB: 2 × (102.4 s + 5 ms). 10000 files of 1 KiB: their
    // bytes alone would round to nothing.
    for (const Case& c : {Case{20000 * 102400.0, 20000, "3 minutes and 59 seconds", "6.12"},
                          Case{10240.0 * 1048576, 1, "3 minutes and 25 seconds", "1.00"},
                          Case{10000 * 1024.0, 10000, "1 minute and 40 seconds", "513.00"}}) {
        // Worked values: 1953.125 MiB / 100 = 19.53 s plus 100 s of files, × 2 = 239 s, with
        // factor 119.53 / 19.53 ≈ 6.12. 10 GiB: 204.81 s is shown as 205 s = 3 minutes 25 seconds.
        // 1 KiB files: 0.0977 s plus 50 s, × 2 ≈ 100 s, with factor exactly 513.
        const Estimate e = EstimateBlock(QLatin1Char('C'), c.bytes, c.files, QStringLiteral("T"), 2);
        EXPECT_EQ(e.label, QString::fromLatin1(c.label));
        EXPECT_TRUE(e.text.startsWith(QStringLiteral("Purge type: T\r\nEstimated purge time: ") +
                                      QString::fromLatin1(c.label) + QStringLiteral(".\r\n\r\n")))
            << e.text.toStdString();
        EXPECT_TRUE(e.text.contains(QStringLiteral("and an adjustment factor of ") + QString::fromLatin1(c.factor) +
                                    QStringLiteral(":\r\n2 overwrites: ") + QString::fromLatin1(c.label) +
                                    QStringLiteral("\r\n")))
            << e.text.toStdString();
        // For each case, the whole-second estimate must be the rounded fractional purge time.
        EXPECT_EQ(EstimatedSeconds(c.bytes, c.files, 100.0f, 2, 0.005f),
                  TimeEstimates::RoundSeconds(EstimatedPurgeTime(c.bytes, c.files, 100.0f, 2, 0.005f)));
    }
    // A few small files: less than a minute, files and bytes together.
    EXPECT_EQ(EstimateBlock(QLatin1Char('C'), 100 * 1024.0, 100, QStringLiteral("T"), 2).label,
              QStringLiteral("Less than a minute."));
}

TEST_F(EstimateTest, TableRowsInWholeHoursAndAllBelowTwentySeconds) {
    Main().sngDrivePurgeSpeed[3] = 1.0f;
    // 2 overwrites of x MB at 1 MB/s with factor 1 give 100000 s.
    const QString table = EstimatedTimes(1.0f, 50000.0 * 1048576, 1.0, QStringLiteral("D"));
    // 100000 s is 1 day, 3 hours and 46 minutes, shown in whole hours as "1 day and 4 hours".
    EXPECT_TRUE(table.contains(QStringLiteral("\r\n2 overwrites: 1 day and 4 hours\r\n"))) << table.toStdString();
    // 0.5 MiB × 2 / 1 MB/s = 1 s, so even the 24-overwrite row is only 12 s, and the table shrinks
    // to one line.
    const QString small = EstimatedTimes(1.0f, 0.5 * 1048576, 1.0, QStringLiteral("D"));
    EXPECT_EQ(small, QStringLiteral("Estimated purge times for various numbers of overwrites\r\n"
                                    "using a purge speed (as measured) of 1.00 MB/sec.\r\n"
                                    "and an adjustment factor of 1.00:\r\n"
                                    "All less than 20 seconds\r\n"));
}

// Status strings begin with a code: 0 on success, 1 for an empty key, 2 for an empty name, 3 for a
// missing name. Values go through the installed platform's user values. The backslash key
// corresponds to the slash path given to setUserValue, which clears the value before and after the
// test.
TEST(Registry3, ValuesKeptPerKeyWithTheirStatus) {
    // Test mode keeps standard paths away from the user's real settings, as QStandardPaths
    // specifies.
    QStandardPaths::setTestModeEnabled(true);
    platform::PosixPlatform os;
    platform::install(&os);
    const QString key = QStringLiteral("Software\\Quorlane Works\\Veldrane\\Z");
    QString value;
    os.setUserValue(QStringLiteral("Software/Quorlane Works/Veldrane/Z/Speed"), QVariant());
    EXPECT_EQ(Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER, key, "Speed", value),
              QStringLiteral("3 Name not found."));
    EXPECT_EQ(Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER, QString(), "Speed", value),
              QStringLiteral("1 Key not found or is empty."));
    EXPECT_EQ(Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER, key, QString(), value),
              QStringLiteral("2 Name not specified."));
    EXPECT_TRUE(Registry3::RegSetStringValue(Registry3::HKEY_CURRENT_USER, key, "Speed", "23.41796").startsWith('0'));
    EXPECT_EQ(Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER, key, "Speed", value), QStringLiteral("0 OK"));
    EXPECT_EQ(value, QStringLiteral("23.41796"));
    // Setting a value that already exists still reports code 0, with a different message.
    EXPECT_EQ(Registry3::RegSetStringValue(Registry3::HKEY_CURRENT_USER, key, "Speed", "1.5"),
              QStringLiteral("0 Key already exists.  The operation completed successfully."));
    os.setUserValue(QStringLiteral("Software/Quorlane Works/Veldrane/Z/Speed"), QVariant());
    platform::install(nullptr);
}

} // namespace
