// The dummy files of the speed test: where they go, how many, and that they
// never outlive a run.

#include "TestSupport.h"
#include "app/MainState.h"
#include "platform/PosixPlatform.h"
#include "speed/FillDisk.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace {

using namespace FillDisk;

// The real layer, with folder creation refused at one place and text files
// failing with a full disk from a chosen call on.
class DummyStandIn : public platform::PosixPlatform {
  public:
    QString refuseFoldersIn; // drive path of a folder that cannot be written
    int diskFullFromWrite = 0;
    int writes = 0;
    DummyStandIn() { platform::install(this); }
    ~DummyStandIn() override { platform::install(nullptr); }
    bool createFolder(const QString& path, int& error) override {
        if (!refuseFoldersIn.isEmpty() && path.startsWith(refuseFoldersIn, Qt::CaseInsensitive) &&
            path.mid(refuseFoldersIn.size()).count(QLatin1Char('\\')) == 0) {
            error = EACCES;
            return false;
        }
        return PosixPlatform::createFolder(path, error);
    }
    bool writeTextFile(const QString& path, const QByteArray& content, int& error) override {
        ++writes;
        if (diskFullFromWrite > 0 && writes >= diskFullFromWrite) {
            error = ENOSPC;
            return false;
        }
        return PosixPlatform::writeTextFile(path, content, error);
    }
};

class FillDiskTest : public ::testing::Test {
  protected:
    DummyStandIn os;
    TempDrive drive{QLatin1Char('T')};
    ScriptedMsgBox boxes;
    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        Main().ClearDriveTables();
        Main().lngDriveClusterSize[size_t('T' - 'A')] = 4096;
        Dummy() = DummyState();
        Dummy().strDummyDrive = QStringLiteral("T:");
    }
    void TearDown() override { Main().ClearDriveTables(); }
    int Entries() const { return int(QDir(drive.native()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }
};

TEST(DummyFiles, CountByDriveSize) {
    EXPECT_EQ(DummyFileCount(QLatin1Char('A'), 1e12), 1);
    EXPECT_EQ(DummyFileCount(QLatin1Char('b'), 0), 1);
    EXPECT_EQ(DummyFileCount(QLatin1Char('C'), 5368709120.0 - 1), 5);
    EXPECT_EQ(DummyFileCount(QLatin1Char('C'), 5368709120.0), 10);
    EXPECT_EQ(DummyFileCount(QLatin1Char('C'), 53687091200.0 - 1), 10);
    EXPECT_EQ(DummyFileCount(QLatin1Char('C'), 53687091200.0), 20);
}

TEST(DummyFiles, SpeedIsTheMeanOfEveryRun) {
    Main().ClearDriveTables();
    float speed = 0;
    for (float run : {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f}) speed = AddSpeedMeasurement("c:", run, run / 1000);
    EXPECT_FLOAT_EQ(speed, 35.0f);
    EXPECT_FLOAT_EQ(Main().sngDriveSecondsPerFile[2], 0.035f);
    EXPECT_EQ(Main().intNumSpeedRuns[2], 6);
    Main().ClearDriveTables();
}

TEST_F(FillDiskTest, MadePurgedAndRemoved) {
    Dummy().intDummyFileCount = 5;
    CreateDummyFiles();
    ASSERT_TRUE(Dummy().blnDummyFilesCreated);
    EXPECT_EQ(Dummy().strDummyFolder, drive.path("_vq_dummy1"));
    // Five small ones and the larger one, each written whole (no hole for
    // the purge to pass over).
    const QStringList files = QDir(drive.native("_vq_dummy1")).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({"_vq_dummy0", "_vq_dummy1", "_vq_dummy2", "_vq_dummy3", "_vq_dummy4", "_vq_dummy5"}));
    EXPECT_EQ(Dummy().intDummyFilesMade, 5);
    qint64 bytes = 0;
    for (const QString& f : files) {
        const QFileInfo info(drive.native("_vq_dummy1/" + f));
        EXPECT_GE(info.size(), f == "_vq_dummy0" ? 1 << 20 : 51200);
        EXPECT_LE(info.size(), f == "_vq_dummy0" ? 32 << 20 : 131072);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
        EXPECT_GE(qint64(st.st_blocks) * 512, info.size()) << f.toStdString();
        if (f != "_vq_dummy0") bytes += info.size();
        else EXPECT_EQ(info.size(), Dummy().lngLargeDummyBytes);
    }
    EXPECT_EQ(Dummy().lngDummyBytes, bytes);
    EXPECT_TRUE(PurgeDummyFiles(0, 1));
    EXPECT_EQ(Entries(), 0) << "the dummy folder is gone";
}

TEST(DummyFiles, LargerFileFitsAQuarterOfTheFreeSpace) {
    EXPECT_EQ(LargeDummySize(1e12, 4096), qint64(32) << 20);
    EXPECT_EQ(LargeDummySize(40.0 * 1048576 + 100, 4096), qint64(10) << 20);
    EXPECT_EQ(LargeDummySize(4.0 * 1048576 - 1, 4096), 0) << "below 1 MiB: none";
    EXPECT_EQ(LargeDummySize(6.0 * 1048576, 65536) % 65536, 0);
}

// Small files cost a file and bytes each, the larger one mostly bytes: the
// two figures come apart, whatever the number of overwrites.
TEST(DummyFiles, SpeedAndCostPerFileFromTheTwoParts) {
    struct Case {
        qint16 overwrites;
        qint64 files;
        double smallMb, smallSeconds, largeMb, largeSeconds;
        float speed, cost;
    };
    // 100 MB/s and 10 ms a file: 5 files of 0.1 MB take 5 × (0.01 + 0.001)
    // per overwrite; 32 MB take 0.01 + 0.32.
    const Case cases[] = {
        {2, 5, 0.5, 2 * 0.055, 32, 2 * 0.33, 100.0f, 0.01f},
        {1, 20, 2.0, 0.22, 32, 0.33, 100.0f, 0.01f},
        // Without the larger file the small ones give the speed alone.
        {2, 5, 0.5, 1.0, 0, 0, 1.0f, 0.0f},
        // The larger file took less than a small one: the clock's noise.
        // Its bytes give the speed, the small ones the rest.
        {1, 5, 0.5, 0.5, 32, 0.05, 640.0f, 0.0998f},
    };
    for (const Case& c : cases) {
        const RunFigures f = MeasuredFigures(c.overwrites, c.files, c.smallMb * 1048576, c.smallSeconds,
                                             c.largeMb * 1048576, c.largeSeconds);
        EXPECT_NEAR(f.sngSpeed, c.speed, c.speed * 1e-3) << c.files << " " << c.largeSeconds;
        EXPECT_NEAR(f.sngSecondsPerFile, c.cost, 1e-4) << c.files << " " << c.largeSeconds;
    }
}

TEST_F(FillDiskTest, ARootThatCannotBeWrittenSendsTheFolderElsewhereOnTheSameFileSystem) {
    // The drive's root refuses; the home folder lies on the same file
    // system when it is inside the drive.
    drive.makeFolder("home");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(drive.native("home")));
    os.refuseFoldersIn = drive.path();
    EXPECT_EQ(DummyParentFolder(QLatin1Char('T')), drive.path("home"));
    Dummy().intDummyFileCount = 1;
    CreateDummyFiles();
    EXPECT_TRUE(Dummy().blnDummyFilesCreated);
    EXPECT_EQ(Dummy().strDummyFolder, drive.path("home\\_vq_dummy1"));
    EXPECT_TRUE(PurgeDummyFiles(0, 1));
    EXPECT_TRUE(QDir(drive.native("home")).isEmpty());
    qputenv("HOME", savedHome);
}

TEST_F(FillDiskTest, AFullDiskFailsOnlyWithFiveFilesOrFewer) {
    Dummy().intDummyFileCount = 10;
    // The file that finds the disk full counts among those made.
    os.diskFullFromWrite = 6; // five made, the sixth finds the disk full
    CreateDummyFiles();
    EXPECT_TRUE(Dummy().blnDummyFilesCreated);
    EXPECT_TRUE(PurgeDummyFiles(0, 1));
    EXPECT_EQ(Entries(), 0);

    os.writes = 0;
    os.diskFullFromWrite = 5; // four made, the fifth finds the disk full
    boxes.expect("Test purge speed",
                 "An error occurred when creating the dummy files in the disk in Drive T\r\n"
                 "for the speed test.  Please repeat the test.",
                 vbOK, vbOKOnly | vbExclamation);
    CreateDummyFiles();
    EXPECT_FALSE(Dummy().blnDummyFilesCreated);
    EXPECT_EQ(Entries(), 0) << "what was made is removed";
}

} // namespace
