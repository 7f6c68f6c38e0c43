// What proves a purge: the verdicts on a drive and a file, the read-back of
// the last overwrite, and the hiding of the name before the removal.

#include "PurgeStandIn.h"
#include "TestSupport.h"
#include "app/MainState.h"
#include "purge/FileProc.h"
#include "purge/FilePurge.h"
#include "purge/PurgeVerdict.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FilePurge;
using platform::DriveKind;
using platform::StorageFacts;
using platform::Tri;
using PurgeVerdict::Sentence;

// Cluster size that SetUp puts in the drive table for T. A file of 3 * 4096 + 7 = 12295 bytes
// therefore spans four clusters, and the read-back test expects 16384 bytes.
constexpr qint64 kCluster = 4096;

// Fixture that gives each test a temporary folder under drive letter T. It sets T's cluster in the
// shared drive table and runs purges while os records what they do.
class ProofTest : public ::testing::Test {
  protected:
    // Tests read its step log and counters, and set its switches (failReadBack, failDeletes,
    // failRenameCall, ...) to make single operations of a purge fail or misbehave.
    PurgeStandIn os;
    // Folder known to the purge under letter T; native() gives the local path that the checks read
    // directly.
    TempDrive drive{QLatin1Char('T')};

    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body when the temporary drive could not be
        // made.
        ASSERT_TRUE(drive.ok());
        // Clearing first keeps values that an earlier test left in the shared tables out of this
        // test.
        Main().ClearDriveTables();
        // The table is indexed by the letter's offset from 'A', so 'T' is slot 19.
        Main().lngDriveClusterSize[size_t('T' - 'A')] = qint32(kCluster);
        Main().blnPerformingSpeedTest = false;
        // A fixed seed makes each run's random overwrite content the same; TearDown passes -1.
        SeedRandomForTests(777);
    }
    // Clears the shared state again so the next test, in this file or another, does not see T's
    // cluster or the fixed seed.
    void TearDown() override {
        Main().ClearDriveTables();
        SeedRandomForTests(-1);
    }
    // Runs one pass of the given type, with delete and verify chosen by the caller and both middle
    // flags true.
    qint16 Purge(const QString& path, qint16 type, bool del, bool verify) {
        // The result starts at a value no purge returns here, so the check below also shows that
        // the call wrote it.
        qint16 result = 12345;
        const bool ok = VQesPurgeFile(path, type, 1, del, true, true, verify, result);
        // The returned flag must agree with the code: true exactly when the code is zero or above.
        EXPECT_EQ(ok, result >= 0);
        return result;
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(drive.native(relative)); }
    // Lists only files, not subfolders, so a check can show that no renamed leftover stayed
    // behind.
    QStringList Names(const QString& relative) const { return QDir(drive.native(relative)).entryList(QDir::Files); }
};

// ---- Verdicts -------------------------------------------------------------------

TEST(Verdict, EachKindOfDriveGetsItsSentences) {
    // One drive description and the sentences DriveSentences must give for it, in that order.
    struct Case {
        const char* fs;
        DriveKind kind;
        Tri rotational, encrypted;
        QList<Sentence> expected;
    };
    // In these rows an in-place file system on a spinning, unencrypted drive says nothing, and
    // encryption alone is not said. Copy-on-write comes before Flash, and both come before
    // Encrypted. Network and memory drives each get their one sentence.
    const Case cases[] = {
        // Overwriting in place reaches the data: nothing is said.
        {"ext4", DriveKind::Fixed, Tri::Yes, Tri::No, {}},
        {"xfs", DriveKind::Fixed, Tri::Yes, Tri::No, {}},
        {"vfat", DriveKind::Removable, Tri::Yes, Tri::No, {}},
        {"exfat", DriveKind::Removable, Tri::Yes, Tri::No, {}},
        {"ext4", DriveKind::Fixed, Tri::Yes, Tri::Yes, {}}, // good news alone is not said
        {"", DriveKind::Unknown, Tri::CannotTell, Tri::CannotTell, {}},
        {"btrfs", DriveKind::Fixed, Tri::Yes, Tri::No, {Sentence::CopyOnWrite}},
        {"zfs", DriveKind::Fixed, Tri::CannotTell, Tri::CannotTell, {Sentence::CopyOnWrite}},
        {"bcachefs", DriveKind::Fixed, Tri::Yes, Tri::No, {Sentence::CopyOnWrite}},
        {"nilfs2", DriveKind::Fixed, Tri::Yes, Tri::No, {Sentence::CopyOnWrite}},
        {"f2fs", DriveKind::Fixed, Tri::No, Tri::No, {Sentence::CopyOnWrite, Sentence::Flash}},
        {"ext4", DriveKind::Fixed, Tri::No, Tri::No, {Sentence::Flash}},
        {"ext4", DriveKind::Fixed, Tri::No, Tri::Yes, {Sentence::Flash, Sentence::Encrypted}},
        {"btrfs", DriveKind::Fixed, Tri::Yes, Tri::Yes, {Sentence::CopyOnWrite, Sentence::Encrypted}},
        {"nfs4", DriveKind::Network, Tri::CannotTell, Tri::CannotTell, {Sentence::Network}},
        {"cifs", DriveKind::Network, Tri::CannotTell, Tri::CannotTell, {Sentence::Network}},
        {"tmpfs", DriveKind::RamDisk, Tri::CannotTell, Tri::CannotTell, {Sentence::Memory}},
    };
    // Only the four fields under test are set; every other StorageFacts field keeps its default.
    for (const Case& c : cases) {
        StorageFacts f;
        f.fileSystem = c.fs;
        f.kind = c.kind;
        f.rotational = c.rotational;
        f.encrypted = c.encrypted;
        // The file system name is streamed so that a failing row can be told apart.
        EXPECT_EQ(PurgeVerdict::DriveSentences(f), c.expected) << c.fs;
        QStringList texts;
        // DriveVerdict must be these texts joined by single spaces, which is empty for a row with
        // no sentences.
        for (Sentence s : c.expected) texts << PurgeVerdict::Text(s);
        EXPECT_EQ(PurgeVerdict::DriveVerdict(f), texts.join(QLatin1Char(' '))) << c.fs;
    }
    // Every sentence has its text, and the table holds each once.
    for (const auto& e : PurgeVerdict::Table()) EXPECT_FALSE(QString::fromUtf8(e.text).isEmpty());
}

TEST(Verdict, FileNotesForLayoutsThatDefeatTheOverwrite) {
    // One link, with every Tri fact No, is a layout with nothing worth a note.
    platform::FileLayout plain;
    plain.links = 1;
    plain.shared = plain.inlineData = plain.encoded = plain.unknownPlace = Tri::No;
    EXPECT_TRUE(PurgeVerdict::FileNotes(plain).isEmpty());
    EXPECT_TRUE(PurgeVerdict::FileNotes(platform::FileLayout()).isEmpty()); // nothing known: nothing said
    // Starts from plain and changes three facts, so each sentence below comes from one of them;
    // three links give HardLinks.
    platform::FileLayout odd = plain;
    odd.links = 3;
    odd.shared = Tri::Yes;
    odd.encoded = Tri::Yes;
    // The order of the sentences is fixed, SharedExtents, Encoded, HardLinks, and is not the order
    // in which the facts were set.
    EXPECT_EQ(PurgeVerdict::FileSentences(odd),
              (QList<Sentence>{Sentence::SharedExtents, Sentence::Encoded, Sentence::HardLinks}));
    EXPECT_TRUE(PurgeVerdict::FileNotes(odd).startsWith(QStringLiteral("note: ")));
}

// The device behind a drive, followed in a made-up sysfs: a partition to
// its disk, a device-mapper crypt device to its slaves.
TEST(Verdict, RotationalFollowsPartitionsAndDeviceMapper) {
    // The temporary folder plays the part of the sysfs block tree that rotationalOf walks.
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    const QString root = sys.path();
    // Creates the parent folders and then writes the text. An ASSERT inside the lambda returns
    // from the lambda only.
    const auto write = [&](const QString& rel, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + rel).path());
        QFile f(root + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // A disk with queue/rotational 0 and, under it, a partition marked by its "partition" file;
    // the hdd lines build the same with 1.
    write(QStringLiteral("ssd/queue/rotational"), "0\n");
    write(QStringLiteral("ssd/ssd1/partition"), "1\n");
    write(QStringLiteral("hdd/queue/rotational"), "1\n");
    write(QStringLiteral("hdd/hdd1/partition"), "1\n");
    // The uuid starting with CRYPT- is tied to encrypted Yes in the expectations; dm-1's LVM- uuid
    // gives No.
    write(QStringLiteral("dm-0/dm/uuid"), "CRYPT-LUKS2-abc-root\n");
    QDir().mkpath(root + QStringLiteral("/dm-0/slaves"));
    // Like sysfs, the slaves entry is a symlink to the partition the mapped device sits on.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/ssd/ssd1"), root + QStringLiteral("/dm-0/slaves/ssd1")));
    write(QStringLiteral("dm-1/dm/uuid"), "LVM-xyz\n");
    QDir().mkpath(root + QStringLiteral("/dm-1/slaves"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/hdd/hdd1"), root + QStringLiteral("/dm-1/slaves/hdd1")));
    // A rotational file holding neither 0 nor 1 must give CannotTell.
    write(QStringLiteral("odd/queue/rotational"), "?\n");

    struct Case {
        const char* dev;
        Tri rotational, encrypted;
    };
    // A partition takes its disk's answer, and a mapped device takes its slave's. An unreadable or
    // missing device gives CannotTell for both facts.
    for (const Case& c : {Case{"ssd/ssd1", Tri::No, Tri::No}, Case{"hdd/hdd1", Tri::Yes, Tri::No},
                          Case{"dm-0", Tri::No, Tri::Yes}, Case{"dm-1", Tri::Yes, Tri::No},
                          Case{"odd", Tri::CannotTell, Tri::CannotTell},
                          Case{"missing", Tri::CannotTell, Tri::CannotTell}}) {
        // Starting at CannotTell shows that rotationalOf writes the encrypted fact: the plain
        // partitions must turn it into No.
        Tri encrypted = Tri::CannotTell;
        EXPECT_EQ(platform::PosixPlatform::rotationalOf(QFile::encodeName(root + QLatin1Char('/') +
                                                                          QLatin1String(c.dev)),
                                                        &encrypted),
                  c.rotational)
            << c.dev;
        EXPECT_EQ(encrypted, c.encrypted) << c.dev;
    }
}

// For real, on what this machine mounts: the temporary folder's kind as the
// mount table says, and memory on /dev/shm.
TEST(Verdict, RealDrivesOfThisMachine) {
    // The real platform layer, not os, so these facts come from this machine's mount table and
    // devices.
    platform::PosixPlatform os;
    TempDrive temp(QLatin1Char('T'));
    ASSERT_TRUE(temp.ok());
    // Maps T to the temporary folder so that storageFacts can look it up by letter.
    os.mapDrive(QLatin1Char('T'), temp.native());
    const StorageFacts facts = os.storageFacts(QLatin1Char('T'));
    EXPECT_FALSE(facts.fileSystem.isEmpty());
    const QList<Sentence> said = PurgeVerdict::DriveSentences(facts);
    // Checked only for ext4 and xfs, where the table above ties Flash to the rotational fact
    // alone.
    if (facts.fileSystem == "ext4" || facts.fileSystem == "xfs") {
        EXPECT_EQ(said.contains(Sentence::Flash), facts.rotational == Tri::No);
    }
    // CopyOnWrite must be said exactly when IsCopyOnWrite holds for the reported file system name.
    EXPECT_EQ(said.contains(Sentence::CopyOnWrite), PurgeVerdict::IsCopyOnWrite(facts.fileSystem));

    // The skip comes after the temporary folder's checks, so those still count on machines without
    // /dev/shm.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir()) GTEST_SKIP() << "no /dev/shm here";
    TempDrive shm(QLatin1Char('S'), QStringLiteral("/dev/shm"));
    ASSERT_TRUE(shm.ok());
    os.mapDrive(QLatin1Char('S'), shm.native());
    const StorageFacts memory = os.storageFacts(QLatin1Char('S'));
    EXPECT_EQ(memory.fileSystem, QByteArray("tmpfs"));
    EXPECT_EQ(memory.rotational, Tri::CannotTell);
    EXPECT_TRUE(PurgeVerdict::DriveSentences(memory).contains(Sentence::Memory));
}

// ---- A file with two names ------------------------------------------------------------

TEST_F(ProofTest, HardLinkedFileGetsItsNoteAndItsOtherNameStays) {
    // 5000 bytes of 's', so finding no 's' under the other name later shows that the overwrite
    // reached the shared data.
    const QString path = drive.makeFile(QStringLiteral("links/one.txt"), QByteArray(5000, 's'));
    // Makes a second name, other.txt, at the drive's root for the same file; ::link returns 0 on
    // success.
    ASSERT_EQ(::link(QFile::encodeName(drive.native(QStringLiteral("links/one.txt"))).constData(),
                     QFile::encodeName(drive.native(QStringLiteral("other.txt"))).constData()),
              0);
    // Called on a path, FileNotes looks up the file's real layout: the second name gives the
    // hard-link note, and a single-link file gets none.
    EXPECT_TRUE(PurgeVerdict::FileNotes(path).contains(PurgeVerdict::Text(Sentence::HardLinks)));
    EXPECT_TRUE(PurgeVerdict::FileNotes(drive.makeFile(QStringLiteral("links/plain.txt"), 10)).isEmpty());

    // Taken in whole seconds, since that is how the later checks compare.
    const qint64 before = QFileInfo(drive.native(QStringLiteral("other.txt"))).lastModified().toSecsSinceEpoch();
    EXPECT_EQ(Purge(path, 0, true, false), PurgeOk);
    EXPECT_FALSE(Exists(QStringLiteral("links/one.txt")));
    // Only plain.txt remains in links: the purged name left no renamed entry there.
    EXPECT_EQ(Names(QStringLiteral("links")), QStringList{QStringLiteral("plain.txt")});
    // The other name holds the overwritten data; its times are its own, not reset.
    const QByteArray other = ReadNative(drive.native(QStringLiteral("other.txt")));
    EXPECT_FALSE(other.contains('s'));
    EXPECT_GT(QFileInfo(drive.native(QStringLiteral("other.txt"))).lastModified().toSecsSinceEpoch(), 0);
    // The overwrites wrote through this name, so its time is no earlier than before.
    EXPECT_GE(QFileInfo(drive.native(QStringLiteral("other.txt"))).lastModified().toSecsSinceEpoch(), before);
    // Unlike a single-link file, whose removal includes a "times" step, a file with another name
    // gets no times reset.
    for (const QString& step : os.steps) EXPECT_FALSE(step.startsWith(QStringLiteral("times"))) << step.toStdString();
}

// ---- Read-back verification --------------------------------------------------------------

TEST_F(ProofTest, VerifiedPurgeReadsTheFileBackOnce) {
    // Each of the three overwrite types must read the file back exactly once.
    for (qint16 type : {0, 1, 2}) {
        const QString path = drive.makeFile(QStringLiteral("v/f%1.bin").arg(type), QByteArray(3 * kCluster + 7, 'q'));
        // The counters are reset per type so each check covers one purge.
        os.bytesReadBack = 0;
        os.readBackOpens = 0;
        EXPECT_EQ(Purge(path, type, true, true), PurgeOk) << type;
        EXPECT_EQ(os.readBackOpens, 1) << type;
        // 4 * 4096 = 16384 bytes for a 12295-byte file: the read-back covers the whole last
        // cluster, not just the file's length.
        EXPECT_EQ(os.bytesReadBack, 4 * kCluster) << type; // the slack too
        // A verified purge that succeeds still removes the file.
        EXPECT_TRUE(Names(QStringLiteral("v")).isEmpty()) << type;
    }
    // Off: nothing is read back.
    os.readBackOpens = 0;
    // Verify is off in this call, so readBackOpens must stay 0.
    EXPECT_EQ(Purge(drive.makeFile(QStringLiteral("v/off.bin"), 100), 0, true, false), PurgeOk);
    EXPECT_EQ(os.readBackOpens, 0);
}

TEST_F(ProofTest, ReadBackThatDiffersOrFailsKeepsTheFile) {
    struct Case {
        // corrupt makes the read-back differ from what was written, and fail makes it fail; del is
        // the delete request.
        bool corrupt, fail, del;
        qint16 expected;
    };
    // A difference gives PurgeNotVerified, even when no delete was asked, and a failed read gives
    // PurgeUnreadable.
    for (const Case& c : {Case{true, false, true, PurgeNotVerified}, Case{false, true, true, PurgeUnreadable},
                          Case{true, false, false, PurgeNotVerified}}) {
        // 2 * 4096 + 100 bytes of 'k', so the file ends part way into its third cluster.
        const QByteArray secret(2 * kCluster + 100, 'k');
        const QString path = drive.makeFile(QStringLiteral("keep.bin"), secret);
        os.corruptReadBack = c.corrupt;
        os.failReadBack = c.fail;
        // Cleared so the rename check below covers only this row's purge.
        os.steps.clear();
        EXPECT_EQ(Purge(path, 0, c.del, true), c.expected);
        // Kept under its own name, with its length, but overwritten all the same.
        ASSERT_TRUE(Exists(QStringLiteral("keep.bin")));
        const QByteArray now = ReadNative(drive.native(QStringLiteral("keep.bin")));
        EXPECT_EQ(now.size(), secret.size());
        EXPECT_FALSE(now.contains('k'));
        // A file that fails its read-back is kept without its name ever being hidden.
        for (const QString& step : os.steps) EXPECT_FALSE(step.startsWith(QStringLiteral("rename")));
    }
}

// ---- Name hiding -----------------------------------------------------------------------

TEST_F(ProofTest, NameIsOverwrittenSameLengthFirstThenShorterEachFlushed) {
    // "secret.txt" has ten characters, so the hiding starts with names of ten.
    const QString path = drive.makeFile(QStringLiteral("h/secret.txt"), 10);
    // A second file in the folder must survive the hiding with its content.
    drive.makeFile(QStringLiteral("h/neighbour.txt"), QByteArray("stay"));
    EXPECT_EQ(Purge(path, 0, true, false), PurgeOk);
    // Twice of the same length (the second takes the old entry's place), then one shorter at a time.
    QStringList expected{QStringLiteral("rename 0000000000"), QStringLiteral("flush folder"),
                         QStringLiteral("rename 1111111111"), QStringLiteral("flush folder")};
    // Lengths 9 down to 1 follow the two of ten, giving 11 renames, each followed by a folder
    // flush.
    for (int n = 9; n >= 1; --n) expected << QStringLiteral("rename ") + QString(n, QLatin1Char('0')) << QStringLiteral("flush folder");
    // Leaves out the data writes' entries so that only the name, flush, time and delete steps
    // remain.
    std::vector<QString> steps; // the removal's, after the overwrites' flushes
    for (const QString& step : os.steps)
        if (!step.startsWith(QStringLiteral("data "))) steps.push_back(step);
    // Two more than the expected list: the "times" step and the final delete.
    ASSERT_GE(steps.size(), size_t(expected.size()) + 2);
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(steps[size_t(i)], expected[i]) << i;
    // Then the earliest time the file system keeps, then the removal under the last name.
    EXPECT_TRUE(steps[size_t(expected.size())].startsWith(QStringLiteral("times ")));
    // The last hiding name was a single "0", and that is the name the file is deleted under.
    EXPECT_EQ(steps.back(), QStringLiteral("delete 0"));
    EXPECT_EQ(Names(QStringLiteral("h")), QStringList{QStringLiteral("neighbour.txt")});
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("h/neighbour.txt"))), QByteArray("stay"));
    // Even a one-character name is renamed twice.
    EXPECT_EQ(FileProc::HidingLengths(1), (QList<int>{1, 1}));
    // A name of n characters is renamed twice at length n, then once at each shorter length down
    // to 1.
    EXPECT_EQ(FileProc::HidingLengths(4), (QList<int>{4, 4, 3, 2, 1}));
}

TEST_F(ProofTest, ExistingNamesAreNeverReplaced) {
    // "abc" gives lengths 3, 3, 2, 1 by HidingLengths.
    const QString path = drive.makeFile(QStringLiteral("h/abc"), 10);
    // These three names are taken before the purge, so the hiding must step around them.
    drive.makeFile(QStringLiteral("h/000"), QByteArray("zeros"));
    drive.makeFile(QStringLiteral("h/0"), QByteArray("zero"));
    drive.makeFile(QStringLiteral("h/1"), QByteArray("one"));
    EXPECT_EQ(Purge(path, 0, true, false), PurgeOk);
    QStringList renames;
    for (const QString& step : os.steps)
        if (step.startsWith(QStringLiteral("rename "))) renames << step.mid(7);
    // Candidates are tried with digits from 0 upward, and a taken name is logged as refused. The
    // second round skips "111", which the file already has, and takes "222". At length 1, "0" and
    // "1" are taken, so "2" is used.
    EXPECT_EQ(renames, (QStringList{QStringLiteral("000 refused"), QStringLiteral("111"), QStringLiteral("000 refused"),
                                    QStringLiteral("222"), QStringLiteral("00"), QStringLiteral("0 refused"),
                                    QStringLiteral("1 refused"), QStringLiteral("2")}));
    EXPECT_EQ(os.steps.back(), QStringLiteral("delete 2"));
    // The three names that were already there remain, each with the content checked below.
    EXPECT_EQ(Names(QStringLiteral("h")), (QStringList{QStringLiteral("0"), QStringLiteral("000"), QStringLiteral("1")}));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("h/000"))), QByteArray("zeros"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("h/0"))), QByteArray("zero"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("h/1"))), QByteArray("one"));
}

TEST_F(ProofTest, AFailedStepStillDeletesUnderTheNameItHas) {
    struct Case {
        // Which rename call fails, counting from 1 since the reset below; 0 means none.
        int failRename;
        bool failFlush, failTimes;
        const char* deletedAs;
    };
    // Failing the first rename leaves name.dat in place. "name.dat" has eight characters, so the
    // first two renames succeed and the third fails, leaving 11111111. Failing the flush and the
    // times still lets every rename run, ending at "0".
    for (const Case& c : {Case{1, false, false, "delete name.dat"}, Case{3, false, false, "delete 11111111"},
                          Case{0, true, true, "delete 0"}}) {
        const QString path = drive.makeFile(QStringLiteral("f/name.dat"), 3000);
        os.steps.clear();
        // Reset so that failRenameCall counts the renames of this purge only.
        os.renameCalls = 0;
        os.failRenameCall = c.failRename;
        os.failFolderFlush = c.failFlush;
        os.failSetTimes = c.failTimes;
        // Each row still ends PurgeOk: a failed hiding step does not change the purge's result.
        EXPECT_EQ(Purge(path, 1, true, false), PurgeOk) << c.deletedAs;
        EXPECT_EQ(os.steps.back(), QString::fromLatin1(c.deletedAs));
        EXPECT_TRUE(Names(QStringLiteral("f")).isEmpty()) << c.deletedAs;
        // Turns the failures off again so they do not reach the fixture's later use.
        os.failRenameCall = 0;
        os.failFolderFlush = os.failSetTimes = false;
    }
}

// A file that cannot be removed is reported by its name: it gets it back.
TEST_F(ProofTest, AFileThatCannotBeDeletedGetsItsNameBack) {
    const QString path = drive.makeFile(QStringLiteral("s/stuck.bin"), 100);
    // With deletes failing, the purge cannot remove the file and returns PurgeNotDeleted.
    os.failDeletes = 100;
    EXPECT_EQ(Purge(path, 0, true, false), PurgeNotDeleted);
    EXPECT_EQ(Names(QStringLiteral("s")), QStringList{QStringLiteral("stuck.bin")});
    // The final step renames the file back, so it stays under the name the user selected.
    EXPECT_EQ(os.steps.back(), QStringLiteral("rename stuck.bin"));
}

TEST_F(ProofTest, AFileKeptIsNeitherRenamedNorReset) {
    const QString path = drive.makeFile(QStringLiteral("k/kept.txt"), 10);
    const qint64 before = QFileInfo(drive.native(QStringLiteral("k/kept.txt"))).lastModified().toSecsSinceEpoch();
    // Without delete, the name is not hidden and the modification time, in whole seconds, is
    // unchanged.
    EXPECT_EQ(Purge(path, 0, false, false), PurgeOk);
    EXPECT_EQ(Names(QStringLiteral("k")), QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(QFileInfo(drive.native(QStringLiteral("k/kept.txt"))).lastModified().toSecsSinceEpoch(), before);
}

} // namespace
