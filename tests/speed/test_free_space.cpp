// "Wipe free space": the engine on a drive whose size a stand-in sets (its
// writes are real, in a temporary folder, and fail with ENOSPC at the
// drive's end), the command through the seams, and, as root on a small
// tmpfs, a wipe killed in its course and the next start that cleans up.
#include "TestSupport.h"

#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "purge/FilePurge.h"
#include "purge/frmTypeOfPurge.h"
#include "speed/FreeSpace.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <map>
#include <sys/stat.h>

namespace {

constexpr qint64 kBlock = 4096;

// A drive of `size` bytes on drive T: what the dummy files take counts
// against it; a write past its end writes what fits and fails with ENOSPC.
class SizedDrive : public platform::PosixPlatform {
  public:
    qint64 size = 0;
    qint64 reserve = 0;            // kept for the administrator: free, but not to us
    bool reserveWritable = false;  // we are the administrator
    qint64 used = 0;
    int writeCalls = 0;
    int failWriteCall = 0;         // that write call fails with EIO (0: none)
    int flushes = 0;
    // What the drive query says, when set.
    bool queryFails = false;
    double reportedFree = -1, reportedTotal = -1;
    int refuseFolders = 0;         // folders cannot be made: this error
    std::vector<qint64> grownBy;   // growth of each write call that grew a file
    qint64 fullAt = -1;            // the growth asked for by the first write that found the drive full

    QString systemFolder;          // a drive path taken for one of the host's own folders
    platform::FileId hostRoot;     // a folder taken for the host's root

    SizedDrive() { platform::install(this); }
    platform::HostFolder hostFolder(const QString& drivePath) const override {
        if (!systemFolder.isEmpty() && drivePath == systemFolder) return platform::HostFolder::System;
        return PosixPlatform::hostFolder(drivePath);
    }
    bool isHostRoot(const platform::HeldFolder& f) const override {
        if (hostRoot.valid) return f.id.dev == hostRoot.dev && f.id.ino == hostRoot.ino;
        return PosixPlatform::isHostRoot(f);
    }
    ~SizedDrive() override { platform::install(nullptr); }

    bool diskSpace(QChar letter, platform::DiskSpace& s) const override {
        if (letter != QLatin1Char('T')) return PosixPlatform::diskSpace(letter, s);
        if (queryFails) return false;
        s.clusterSize = kBlock;
        s.totalBytes = reportedTotal >= 0 ? reportedTotal : double(size);
        s.freeBytes = reportedFree >= 0 ? reportedFree : double(size - used);
        s.freeToCaller = reportedFree >= 0 ? reportedFree : double(std::max<qint64>(size - used - reserve, 0));
        s.freeClusters = qint64(s.freeToCaller) / kBlock;
        return true;
    }
    qint64 writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len) override {
        if (++writeCalls == failWriteCall) return -EIO;
        struct stat st {};
        if (::fstat(handle, &st) != 0) return -errno;
        const qint64 end = std::max<qint64>(st.st_size, offset + len);
        const qint64 growth = Blocks(end) - Blocks(st.st_size);
        const qint64 room = size - used - (reserveWritable ? 0 : reserve);
        if (growth > room) {
            if (fullAt < 0) fullAt = growth;
            const qint64 fits = std::max<qint64>(0, Blocks(st.st_size) + room - offset);
            if (fits > 0) PosixPlatform::writeRepeated(handle, offset, block, blockLen, std::min(fits, len));
            used += std::max<qint64>(0, room);
            return -ENOSPC;
        }
        used += growth;
        if (growth > 0) grownBy.push_back(growth);
        return PosixPlatform::writeRepeated(handle, offset, block, blockLen, len);
    }
    bool flushHeld(const platform::HeldFile& file) override {
        ++flushes;
        return PosixPlatform::flushHeld(file);
    }
    bool deleteHeld(const platform::HeldFile& file, int& error) override {
        // The marker is written past the count (a plain writeAt).
        const qint64 length = file.name == FreeSpace::MarkerName() ? 0 : heldLength(file);
        const bool ok = PosixPlatform::deleteHeld(file, error);
        if (ok) used -= Blocks(std::max<qint64>(length, 0));
        return ok;
    }
    bool createFolder(const QString& path, int& error) override {
        if (refuseFolders) return (error = refuseFolders), false;
        return PosixPlatform::createFolder(path, error);
    }
    bool makeHeldSubfolder(const platform::HeldFolder& parent, const QByteArray& name, platform::HeldFolder& out,
                           int& error) override {
        if (refuseFolders) return (error = refuseFolders), false;
        return PosixPlatform::makeHeldSubfolder(parent, name, out, error);
    }
    bool discardFreeBlocks(QChar, qint64& trimmed, int& error) override {
        trimmed = 0;
        error = EOPNOTSUPP;
        return false;
    }

    static qint64 Blocks(qint64 bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }
};

// Every file and folder under a native folder, relative.
QStringList Everything(const QString& native) {
    QStringList out;
    QDirIterator it(native, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(native).relativeFilePath(it.next());
    return out;
}

const QString kNotesKey = QStringLiteral("FreeSpaceWipe/Folders");

class FreeSpaceTest : public ::testing::Test {
  protected:
    SizedDrive os;
    std::unique_ptr<TempDrive> drive;

    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        os.setUserValue(kNotesKey, QVariant());
        os.clearDriveMap();
        drive = std::make_unique<TempDrive>(QLatin1Char('T'));
        ASSERT_TRUE(drive->ok());
        drive->makeFile(QStringLiteral("keep/letter.txt"), QByteArray("stays as it is"));
        Main().blnStop = false;
        Main().blnEnding = false;
        SetDoEventsInterval(0);
    }
    void TearDown() override {
        SetDoEventsHook(nullptr);
        SetDoEventsInterval(5);
        Main().blnStop = false;
        os.setUserValue(kNotesKey, QVariant());
    }
    static FreeSpace::Settings Small(qint16 type = 0, qint16 passes = 1) {
        FreeSpace::Settings s;
        s.purgeType = type;
        s.passes = passes;
        s.fileBytes = qint64(1) << 20;
        return s;
    }
    // Only what the test put there; no note of a wipe left.
    void ExpectNothingOfOurs(const QStringList& also = {}) {
        QStringList expected = also;
        expected << "keep" << "keep/letter.txt";
        expected.sort();
        QStringList found = Everything(drive->native());
        found.sort();
        EXPECT_EQ(found, expected);
        EXPECT_FALSE(os.userValue(kNotesKey).isValid());
        EXPECT_FALSE(FreeSpace::Current().active);
    }
};

// The whole drive is written, each overwrite of each dummy file flushed; the
// files get smaller towards the end, so the drive is full only for the last
// one-block write; then everything goes.
TEST_F(FreeSpaceTest, FillsEveryBlockSmallFilesLastAndRemovesEverything) {
    struct Case {
        qint16 type, passes;
        int overwrites;
    };
    for (const Case c : {Case{0, 1, 2}, Case{1, 2, 6}}) {
        SCOPED_TRACE(c.type);
        os.size = (qint64(5) << 20) + 3 * kBlock;
        os.used = 0;
        os.grownBy.clear();
        os.fullAt = -1;
        os.flushes = 0;
        const qint64 before = FilePurge::BytesWritten();
        const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('T'), Small(c.type, c.passes));
        ASSERT_EQ(o.status, FreeSpace::Status::Wiped);
        EXPECT_DOUBLE_EQ(o.freeAtStart, double(os.size));
        EXPECT_EQ(o.filled, os.size) << "every block";
        EXPECT_EQ(o.written, qint64(c.overwrites) * o.filled);
        EXPECT_EQ(FilePurge::BytesWritten() - before, o.written);
        EXPECT_DOUBLE_EQ(o.unreached, 0);
        EXPECT_TRUE(o.removedAll);
        EXPECT_EQ(o.folder, QStringLiteral("T:\\_vq_wipe1"));
        // Each overwrite flushed; the last two files are the block the drive
        // refused and the one more try.
        EXPECT_GE(os.flushes, (o.files - 2) * c.overwrites);
        // The first dummy files are the largest; from where the room ran
        // short each is at most the one before; the drive was found full
        // by a write of one block.
        ASSERT_GE(os.grownBy.size(), 4u);
        EXPECT_EQ(os.grownBy.front(), qint64(1) << 20);
        EXPECT_EQ(os.fullAt, kBlock);
        ExpectNothingOfOurs();
    }
}

// Blocks kept for the administrator: out of reach of an ordinary user (and
// said so), written when we may.
TEST_F(FreeSpaceTest, TheAdministratorsReserveIsReachedOnlyWhenWeMay) {
    for (const bool mayWrite : {false, true}) {
        SCOPED_TRACE(mayWrite);
        os.size = qint64(2) << 20;
        os.reserve = 64 * kBlock;
        os.reserveWritable = mayWrite;
        os.used = 0;
        const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('T'), Small());
        ASSERT_EQ(o.status, FreeSpace::Status::Wiped);
        EXPECT_EQ(o.filled, os.size - (mayWrite ? 0 : os.reserve));
        EXPECT_DOUBLE_EQ(o.reserved, mayWrite ? 0.0 : double(os.reserve));
        EXPECT_DOUBLE_EQ(o.unreached, mayWrite ? 0.0 : double(os.reserve));
        ExpectNothingOfOurs();
    }
}

// Stop (or the program's end) at any moment: within the dummy file being
// written, and everything goes at once.
TEST_F(FreeSpaceTest, StopInTheMiddleRemovesEveryDummyFile) {
    os.size = qint64(8) << 20;
    for (bool* flag : {&Main().blnStop, &Main().blnEnding}) {
        os.used = 0;
        const qint64 start = FilePurge::BytesWritten();
        SetDoEventsHook([&, flag] {
            if (FilePurge::BytesWritten() - start >= (qint64(5) << 19)) *flag = true;
        });
        FreeSpace::Settings s = Small();
        s.fileBytes = qint64(4) << 20;
        const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('T'), s);
        SetDoEventsHook(nullptr);
        *flag = false;
        EXPECT_EQ(o.status, FreeSpace::Status::Stopped);
        EXPECT_LE(o.written, qint64(4) << 20) << "stopped before the first dummy file's second overwrite";
        EXPECT_EQ(os.used, 0);
        ExpectNothingOfOurs();
    }
}

// What cannot be wiped says why, and leaves nothing behind.
TEST_F(FreeSpaceTest, BadDrivesGetTheirStatusAndNothingIsLeft) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        FreeSpace::Status status;
        int error;
    };
    const Case cases[] = {
        {"full from the start", [&] { os.used = os.size; }, FreeSpace::Status::NoFreeSpace, 0},
        {"full below one block", [&] { os.used = os.size - 100; }, FreeSpace::Status::NoFreeSpace, 0},
        {"cannot be asked", [&] { os.queryFails = true; }, FreeSpace::Status::CannotAsk, 0},
        {"more free than its size", [&] { os.reportedFree = 4e9, os.reportedTotal = 1e9; },
         FreeSpace::Status::FreeSpaceWrong, 0},
        {"never fills", [&] { os.size = qint64(1) << 40, os.reportedFree = 256 * 1024.0, os.reportedTotal = 1e12; },
         FreeSpace::Status::FreeSpaceWrong, 0},
        {"cannot be written", [&] { os.refuseFolders = EROFS; }, FreeSpace::Status::CannotWrite, 0},
        {"a write fails", [&] { os.failWriteCall = 3; }, FreeSpace::Status::WriteError, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os.size = qint64(1) << 20;
        os.used = 0;
        os.writeCalls = 0;
        os.failWriteCall = 0;
        os.queryFails = false;
        os.reportedFree = os.reportedTotal = -1;
        os.refuseFolders = 0;
        c.arrange();
        const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('T'), Small());
        EXPECT_EQ(o.status, c.status);
        if (c.error) {
            EXPECT_EQ(o.error, c.error);
        }
        ExpectNothingOfOurs();
    }
}

// The command from the main window: one drive, one question (Cancel the
// default), the run, the outcome; early answers for drives that cannot be
// wiped; Stop beside the progress.
class WipeCommandTest : public FreeSpaceTest {
  protected:
    std::unique_ptr<frmMain> form;
    const QString title = QStringLiteral("Wipe free space");

    void SetUp() override {
        FreeSpaceTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        os.clearDriveMap();
        os.mapDrive(QLatin1Char('T'), drive->native());
        form->blnAntiMalwareWarning = false;
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        os.size = qint64(2) << 20;
        os.used = 0;
    }
    void TearDown() override {
        form.reset();
        frmMain::SetEndHandler(nullptr);
        QLocale::setDefault(QLocale::system());
        FreeSpaceTest::TearDown();
    }
};

const QString kNamesQuestion =
    QStringLiteral("The names of files deleted earlier can still stand in the folders that held them.\r\n"
                   "Do you also wish to overwrite the free name entries of every folder in %1 and its subfolders, "
                   "before the free space?\r\n(The names of the files that are there now stay as they are.)");

TEST_F(WipeCommandTest, AsksOnceThenWipesAndSaysWhatItDid) {
    const QString question =
        "This fills the free space of Drive T: (2.00 Mb) with dummy files, each written with random bytes plus zeros "
        "once, and then removes them all, so that what was deleted earlier in the ordinary way cannot be recovered. "
        "Test the purge speed of this drive first for an estimate of the time it takes.\r\n\r\n"
        "At the end the drive is full for a short while: other programs that write to it then may fail.\r\n\r\n"
        "Click 'OK' to begin or 'Cancel' to cancel.\r\nStop or the F10 key ends the wipe at any moment.";
    {
        // Cancel (the default) writes nothing.
        ScriptedMsgBox boxes;
        boxes.expect(title, question, vbCancel, vbOKCancel | vbQuestion | vbDefaultButton2);
        form->cmdWipeFreeSpace->click();
        EXPECT_TRUE(boxes.allShown());
        ExpectNothingOfOurs();
    }
    // With a measured speed the question gives the time: 2 MiB, two
    // overwrites at 1 MB/s.
    form->sngDrivePurgeSpeed[size_t('T' - 'A')] = 1.0f;
    ScriptedMsgBox boxes;
    boxes.expect(title, QString(question).replace("Test the purge speed of this drive first for an estimate of the time it takes.",
                                                  "It takes about 4 seconds."),
                 vbOK)
        .expect(title, kNamesQuestion.arg("T:\\"), vbNo, vbYesNo | vbQuestion | vbDefaultButton2)
        .expect(title, QString(), vbOK, vbOKOnly | vbInformation);
    bool runningSeen = false;
    SetDoEventsHook([&] {
        if (!form->cmdStopWipe->isVisible()) return;
        runningSeen = true;
        EXPECT_FALSE(form->fraMenu->isEnabled()) << "one operation at a time";
        EXPECT_TRUE(form->pgbProgress->isVisible());
        EXPECT_TRUE(form->lblLargePurgeMessage->text().startsWith("Wiping the free space of Drive T:"));
    });
    form->cmdWipeFreeSpace->click();
    ASSERT_TRUE(boxes.allShown());
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(boxes.seen().back().prompt.startsWith(
        "The free space of Drive T: has been wiped: 2.00 Mb of dummy files written with random bytes plus zeros once in "))
        << boxes.seen().back().prompt.toStdString();
    EXPECT_TRUE(form->fraMenu->isEnabled());
    EXPECT_FALSE(form->cmdStopWipe->isVisible());
    EXPECT_FALSE(form->pgbProgress->isVisible());
    ExpectNothingOfOurs();
}

TEST_F(WipeCommandTest, StopBesideTheProgressEndsTheWipe) {
    os.size = qint64(64) << 20;
    ScriptedMsgBox boxes;
    boxes.expect(title, QString(), vbOK).expect(title, QString(), vbNo).expect(title, QString(), vbOK, vbOKOnly | vbInformation);
    const qint64 start = FilePurge::BytesWritten();
    SetDoEventsHook([&] {
        if (FilePurge::BytesWritten() - start >= (qint64(64) << 20) && form->cmdStopWipe->isVisible())
            form->cmdStopWipe->click();
    });
    form->cmdWipeFreeSpace->click();
    ASSERT_TRUE(boxes.allShown());
    const QString said = boxes.seen().back().prompt;
    EXPECT_TRUE(said.startsWith("The wipe of Drive T: was stopped after ")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(" of 128.00 Mb. Every dummy file has been removed.")) << said.toStdString();
    ExpectNothingOfOurs();
}

// The names step, under the selection's folder on that drive: every folder
// of the tree gets its free entries overwritten and keeps its entries and
// times; a folder beside the selection is not touched; Stop in the names
// step ends the command before the free space is filled.
TEST_F(WipeCommandTest, TheNamesOfTheSelectionsFoldersGoFirst) {
    for (const char* f : {"notes/a.txt", "notes/sub/b.txt", "notes/sub/deeper/c.txt", "notes/host/e.txt", "beside/d.txt"})
        drive->makeFile(QLatin1String(f), QByteArray("kept ") + f);
    for (const char* gone : {"notes/sub/old-report.doc", "beside/old-letter.doc"}) {
        drive->makeFile(QLatin1String(gone), QByteArray("gone"));
        ASSERT_TRUE(QFile::remove(drive->native(QLatin1String(gone)))) << "made and removed, as a user did";
    }
    form->strDirPath = drive->path(QStringLiteral("notes\\"));
    form->strFilespec = QStringLiteral("*.*");
    // As if the selection were the host's root, with one of the host's own
    // folders in it: that one is not entered.
    os.systemFolder = drive->path(QStringLiteral("notes\\host\\"));
    os.hostRoot = os.fileId(drive->path(QStringLiteral("notes\\")));
    const auto written = [&](const char* folder) {
        struct stat st {};
        ::stat(QFile::encodeName(drive->native(QLatin1String(folder))).constData(), &st);
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    };
    const char* folders[] = {"notes", "notes/sub", "notes/sub/deeper", "notes/host", "beside"};
    std::map<QString, qint64> times;
    for (const char* f : folders) times[QLatin1String(f)] = written(f);
    const auto listed = [&](const char* folder) {
        return QDir(drive->native(QLatin1String(folder))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList tree{"notes",         "notes/a.txt",      "notes/sub",    "notes/sub/b.txt",
                           "notes/sub/deeper", "notes/sub/deeper/c.txt", "notes/host", "notes/host/e.txt",
                           "beside",        "beside/d.txt"};
    std::map<QString, QStringList> before;
    for (const char* f : folders) before[QLatin1String(f)] = listed(f);

    ScriptedMsgBox boxes;
    boxes.expect(title, QString(), vbOK)
        .expect(title, kNamesQuestion.arg(drive->path(QStringLiteral("notes\\"))), vbYes)
        .expect(title, QString(), vbOK, vbOKOnly | vbInformation);
    bool namesSeen = false;
    SetDoEventsHook([&] {
        if (form->lblLargePurgeMessage->text().startsWith("Overwriting the free name entries of the folders in")) namesSeen = true;
    });
    form->cmdWipeFreeSpace->click();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(boxes.allShown());
    EXPECT_TRUE(namesSeen);
    const QString said = boxes.seen().back().prompt;
    EXPECT_TRUE(said.startsWith("The free space of Drive T: has been wiped: ")) << said.toStdString();
    EXPECT_TRUE(said.endsWith("\r\n\r\nThe free name entries of 3 folders in " + drive->path(QStringLiteral("notes\\")) +
                              " have been overwritten."))
        << said.toStdString();
    for (const char* f : folders) {
        EXPECT_EQ(listed(f), before[QLatin1String(f)]) << f;
        EXPECT_EQ(written(f), times[QLatin1String(f)]) << f;
    }
    EXPECT_EQ(ReadNative(drive->native(QStringLiteral("notes/sub/deeper/c.txt"))), QByteArray("kept notes/sub/deeper/c.txt"));
    ExpectNothingOfOurs(tree);

    // Stop while the names are overwritten: the free space is left alone.
    ScriptedMsgBox stopped;
    stopped.expect(title, QString(), vbOK).expect(title, QString(), vbYes).expect(title, QString(), vbOK, vbOKOnly | vbInformation);
    const qint64 start = FilePurge::BytesWritten();
    SetDoEventsHook([&] {
        if (form->lblLargePurgeMessage->text().startsWith("Overwriting")) form->cmdStopWipe->click();
    });
    form->cmdWipeFreeSpace->click();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(stopped.allShown());
    EXPECT_TRUE(stopped.seen().back().prompt.startsWith("The overwriting of names in " +
                                                        drive->path(QStringLiteral("notes\\")) + " was stopped after "))
        << stopped.seen().back().prompt.toStdString();
    EXPECT_TRUE(stopped.seen().back().prompt.endsWith(" folders. The free space was not wiped."));
    EXPECT_EQ(FilePurge::BytesWritten(), start);
    for (const char* f : folders) EXPECT_EQ(listed(f), before[QLatin1String(f)]) << f;
    ExpectNothingOfOurs(tree);
}

TEST_F(WipeCommandTest, DrivesThatCannotBeWipedSayWhyBeforeAnythingIsWritten) {
    struct Case {
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {[&] { os.used = os.size; }, "There is no free space on Drive T: to wipe."},
        {[&] { os.queryFails = true; }, "The free space of Drive T: cannot be read."},
        {[&] { os.reportedFree = 4e9, os.reportedTotal = 1e9; },
         "Drive T: reports a free space that cannot be (3.73 Gb free of 953.67 Mb), so its free space cannot be wiped."},
        {[&] { os.refuseFolders = EROFS; },
         "Drive T: cannot be written, so its free space cannot be wiped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        os.used = 0;
        os.queryFails = false;
        os.reportedFree = os.reportedTotal = -1;
        os.refuseFolders = 0;
        c.arrange();
        ScriptedMsgBox boxes;
        boxes.expect(title, QString(), vbOK, vbOKOnly | vbExclamation);
        form->cmdWipeFreeSpace->click();
        ASSERT_TRUE(boxes.allShown());
        EXPECT_TRUE(boxes.seen().back().prompt.startsWith(c.message)) << boxes.seen().back().prompt.toStdString();
        ExpectNothingOfOurs();
    }
}

// As root on a tmpfs of its own: a wipe in a child process killed with
// SIGKILL in its course leaves its folder; the next start removes it with a
// word, and leaves alone a folder of the same kind of name that is not ours.
TEST(FreeSpaceCrash, AWipeKilledInItsCourseIsRemovedAtTheNextStart) {
    if (!CanMount()) GTEST_SKIP() << "needs root with mount rights for a small tmpfs";
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/veldrane_wipe_child");
    if (!QFileInfo(child).isExecutable()) GTEST_SKIP() << "needs veldrane_wipe_child beside the tests";
    QTemporaryDir point;
    ASSERT_TRUE(point.isValid());
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                          QStringLiteral("-o"), QStringLiteral("size=48m"),
                                                          QStringLiteral("none"), point.path()}),
              0);
    struct Unmount {
        QString p;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {p}); }
    } unmount{point.path()};
    QStandardPaths::setTestModeEnabled(true);
    platform::PosixPlatform os;
    platform::install(&os);
    os.setUserValue(kNotesKey, QVariant());
    // Not ours: no marker of a wipe of ours.
    QDir(point.path()).mkpath(QStringLiteral("_vq_wipe7"));
    QFile decoy(point.path() + QStringLiteral("/_vq_wipe7/_vq_wipe1"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("someone else's");
    decoy.close();

    QProcess p;
    p.start(child, {point.path()});
    ASSERT_TRUE(p.waitForStarted());
    // Killed once its dummy files hold a few MiB.
    const QString folder = point.path() + QStringLiteral("/_vq_wipe1");
    qint64 seen = 0;
    for (int i = 0; i < 400 && seen < (qint64(6) << 20); ++i) {
        QThread::msleep(10);
        seen = 0;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) seen += f.size();
    }
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    EXPECT_GE(seen, qint64(6) << 20) << "the child wrote its dummy files";
    EXPECT_TRUE(QDir(folder).exists());

    // The next start: the main window finds it and says so.
    frmMain::SetEndHandler([]() {});
    {
        frmMain form;
        ASSERT_TRUE(form.Startup());
        os.clearDriveMap();
        os.mapDrive(QLatin1Char('W'), point.path());
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("Wipe free space"),
                     QStringLiteral("A free-space wipe that did not end had left its folder W:\\_vq_wipe1 behind: it "
                                    "has been removed."),
                     vbOK, vbOKOnly | vbInformation);
        form.RemoveWipeLeftovers();
        EXPECT_TRUE(boxes.allShown());
    }
    frmMain::SetEndHandler(nullptr);
    EXPECT_EQ(Everything(point.path()), (QStringList{"_vq_wipe7", "_vq_wipe7/_vq_wipe1"}));
    EXPECT_FALSE(os.userValue(kNotesKey).isValid());
    EXPECT_TRUE(FreeSpace::RemoveLeftovers().isEmpty()) << "nothing the second time";
    platform::install(nullptr);
}

} // namespace
