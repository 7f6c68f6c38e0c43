// What the purge of one file must never do: follow a link on any folder of
// its path, remove a file that took its place, leave the end of its real
// allocation unit unwritten, or fill its holes.

#include "PurgeStandIn.h"
#include "TestSupport.h"
#include "app/MainState.h"
#include "purge/FilePurge.h"
#include "selection/Filespec.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FilePurge;

// Turns a QString path into the local 8-bit bytes that the POSIX calls below take.
QByteArray N(const QString& s) { return QFile::encodeName(s); }

// Fixture with drive T and a 4096-byte cluster in the shared table. Tests steer the purge through
// os hooks such as afterClose and beforeSetLength.
class SafetyTest : public ::testing::Test {
  protected:
    PurgeStandIn os;
    QTemporaryDir base;
    TempDrive drive{QLatin1Char('T')};

    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        Main().ClearDriveTables();
        Main().lngDriveClusterSize[size_t('T' - 'A')] = 4096;
        Main().blnPerformingSpeedTest = false;
    }
    void TearDown() override { Main().ClearDriveTables(); }

    // Type 0 with the caller's delete flag and pass count, no verify argument; only the result
    // code is returned.
    qint16 Purge(const QString& path, bool del = true, qint16 passes = 1) {
        qint16 result = 12345;
        VQesPurgeFile(path, 0, passes, del, true, true, result);
        return result;
    }
    // tree/sub renamed away and replaced by a link to outside.
    void SwapSubForLink() {
        // Moves the real folder aside to sub.moved, so its files still exist under that name.
        ASSERT_EQ(std::rename(N(drive.native("tree/sub")), N(drive.native("tree/sub.moved"))), 0);
        // The relative target resolves from tree to the drive's own outside folder.
        ASSERT_EQ(::symlink("../outside", N(drive.native("tree/sub")).constData()), 0);
    }
};

TEST_F(SafetyTest, AFolderOnThePathSwappedForALinkIsNeverFollowed) {
    // 3 << 20 = 3145728 bytes.
    drive.makeFile("tree/big.dat", 3 << 20, 'b');
    drive.makeFile("tree/sub/victim.dat", 5000, 's');
    drive.makeFile("outside/victim.dat", QByteArray("not selected"));
    // The swap happens while the first file is overwritten; the second is
    // then asked for by its path, which now runs through the link.
    bool swapped = false;
    // Runs after each close of the file during the overwrite; swapped makes the swap happen once.
    os.afterClose = [&](int) {
        if (!swapped) {
            SwapSubForLink();
            swapped = true;
        }
    };
    EXPECT_EQ(Purge(drive.path("tree\\big.dat")), PurgeOk);
    ASSERT_TRUE(swapped);
    os.afterClose = nullptr;
    // Both spellings must be refused, the second differing only in case, and neither may add a
    // single write.
    for (const QString& spelling : {QStringLiteral("tree\\sub\\victim.dat"), QStringLiteral("TREE\\SUB\\Victim.dat")}) {
        const size_t writesBefore = os.writes.size();
        EXPECT_EQ(Purge(drive.path(spelling)), PurgeCannotOpen) << spelling.toStdString();
        EXPECT_EQ(os.writes.size(), writesBefore);
    }
    // Neither the file behind the link nor the real victim under its moved folder was touched.
    EXPECT_EQ(ReadNative(drive.native("outside/victim.dat")), QByteArray("not selected"));
    EXPECT_EQ(ReadNative(drive.native("tree/sub.moved/victim.dat")), QByteArray(5000, 's'));
}

TEST_F(SafetyTest, ASwapWhileALargeFileIsCutBackRemovesOnlyTheSelectedFile) {
    // 24 << 20 = 25165824 bytes; the hook fires just before the purge sets the file's length.
    drive.makeFile("tree/sub/big.dat", 24 << 20, 'b');
    drive.makeFile("outside/big.dat", QByteArray("not selected"));
    bool swapped = false;
    os.beforeSetLength = [&] {
        if (!swapped) {
            SwapSubForLink();
            swapped = true;
        }
    };
    EXPECT_EQ(Purge(drive.path("tree\\sub\\big.dat")), PurgeOk);
    ASSERT_TRUE(swapped);
    // The held folder is the real one, wherever it went: the selected file
    // is gone whole, the file behind the link untouched.
    EXPECT_FALSE(QFileInfo::exists(drive.native("tree/sub.moved/big.dat")));
    // The file reached through the link keeps its content, so the removal acted only on the folder
    // that was held.
    EXPECT_EQ(ReadNative(drive.native("outside/big.dat")), QByteArray("not selected"));
}

TEST_F(SafetyTest, AFileRenamedOverTheSelectedOneBeforeItsRemovalIsKept) {
    // 9000 bytes of 'v'.
    const QString f = drive.makeFile("victim.txt", 9000, 'v');
    drive.makeFile("newcomer.txt", QByteArray("never overwritten"));
    os.afterClose = [&](int overwrite) {
        if (overwrite == 2) { // the last overwrite of type 0
            // Puts a different file under the selected name after the last overwrite and before
            // the removal.
            ASSERT_EQ(std::rename(N(drive.native("newcomer.txt")), N(drive.native("victim.txt"))), 0);
        }
    };
    // The purge notices the different file under the name: it returns PurgeCannotOpen and never
    // tries a delete.
    EXPECT_EQ(Purge(f), PurgeCannotOpen);
    EXPECT_EQ(ReadNative(drive.native("victim.txt")), QByteArray("never overwritten"));
    EXPECT_EQ(os.deleteAttempts, 0);
}

TEST_F(SafetyTest, ALinkIsRefusedUnderEverySpelling) {
    drive.makeFile("real.txt", QByteArray("keep me"));
    // link.txt is a symlink to real.txt in the same folder.
    ASSERT_EQ(::symlink("real.txt", N(drive.native("link.txt")).constData()), 0);
    platform::HeldFile held;
    int error = 0;
    // Each case spelling must reach the link itself and be refused in the same way.
    for (const char* spelling : {"link.txt", "LINK.TXT", "Link.Txt"}) {
        const QString path = drive.path(QString::fromLatin1(spelling));
        EXPECT_EQ(os.kind(path), platform::Kind::Link) << spelling;
        // fileLength returns a negative errno, -EINVAL, instead of a length for a link.
        EXPECT_EQ(os.fileLength(path), -EINVAL) << spelling;
        EXPECT_FALSE(os.holdFile(path, held, error)) << spelling;
        // holdFile reports ELOOP, the error for refusing to follow a link.
        EXPECT_EQ(error, ELOOP) << spelling;
        EXPECT_EQ(Purge(path), PurgeCannotOpen) << spelling;
    }
    EXPECT_EQ(ReadNative(drive.native("real.txt")), QByteArray("keep me"));
    // None of the three purges wrote anything.
    EXPECT_TRUE(os.writes.empty());
}

TEST_F(SafetyTest, TheOpenForWritingDoesNotFollowALinkToTheHeldFileItself) {
    drive.makeFile("a.txt", QByteArray("data"));
    platform::HeldFile held;
    int error = 0;
    // Holding the file first records its identity, which the later calls compare against.
    ASSERT_TRUE(os.holdFile(drive.path("a.txt"), held, error));
    // The name now is a link to the very same file, elsewhere: the identity
    // matches, so only the refusal to follow the link stops the open.
    ASSERT_EQ(std::rename(N(drive.native("a.txt")), N(drive.native("moved.txt"))), 0);
    ASSERT_EQ(::symlink("moved.txt", N(drive.native("a.txt")).constData()), 0);
    // Opening through the name fails, and each later operation on the held file fails as well.
    EXPECT_LT(os.openHeld(held), 0);
    EXPECT_FALSE(os.stillHeld(held));
    EXPECT_FALSE(os.setHeldLength(held, 0));
    EXPECT_FALSE(os.deleteHeld(held, error));
    // The file is still released after the failed operations.
    os.releaseFile(held);
    EXPECT_EQ(ReadNative(drive.native("moved.txt")), QByteArray("data"));
}

TEST_F(SafetyTest, TheOverwriteRunsToTheEndOfTheRealAllocationUnit) {
    struct Case {
        const char* what;
        // 0 leaves the file's I/O block as the system reports it.
        qint64 ioBlock;     // the file's own I/O block (0: as reported)
        // 0 leaves the drive's cluster as cached in the table, here 4096.
        qint64 driveUnit;   // the drive's reported cluster (0: as cached)
        qint64 written;     // per overwrite, for a file of 100 bytes
        qint64 callBlock;   // the block the writes are made of
    } cases[] = {
        {"I/O block above the reported cluster", 16384, 0, 16384, 4096},
        {"a cluster of 128 KiB", 0, 131072, 131072, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each case so the second case takes its cluster from diskAnswers and not from the
        // cached 4096.
        Main().ClearDriveTables();
        if (c.driveUnit) {
            platform::DiskSpace space;
            space.clusterSize = c.driveUnit;
            space.freeClusters = 1000;
            os.diskAnswers[QLatin1Char('T')] = space;
        } else {
            Main().lngDriveClusterSize[size_t('T' - 'A')] = 4096;
        }
        // Sets the I/O block os reports for the file; 0 in the second case leaves it as reported.
        os.fakeIoBlock = c.ioBlock;
        os.period = c.callBlock;
        os.writes.clear();
        os.overwrites = 0;
        const QString f = drive.makeFile("small.bin", 100, 's');
        EXPECT_EQ(Purge(f, false), PurgeOk);
        // Each overwrite of a 100-byte file runs to the larger of the two units: 16384 in the
        // first case and 131072 in the second.
        EXPECT_EQ(os.bytesOf(1), c.written);
        EXPECT_EQ(os.bytesOf(2), c.written);
        // Every write of the first overwrite is uniform, even past the file's 100 bytes.
        for (const auto& w : os.overwrite(1)) EXPECT_TRUE(w.uniform);
        // After writing past the end, the purge cuts the file back to its 100 bytes.
        EXPECT_EQ(QFileInfo(drive.native("small.bin")).size(), 100) << "the length is given back";
    }
}

TEST_F(SafetyTest, HolesStayHolesAndTheDiskDoesNotFill) {
    const QString native = drive.native("sparse.vhd");
    // 6 << 30 = 6442450944 bytes, of which only the first MiB is written.
    const qint64 size = qint64(6) << 30;
    {
        const int fd = ::open(N(native).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray head(1 << 20, 'd');
        ASSERT_EQ(::pwrite(fd, head.constData(), size_t(head.size()), 0), head.size());
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat(N(native).constData(), &before), 0);
    // st_blocks counts 512-byte units, so allocation at least equal to the length means the file
    // has no holes.
    if (qint64(before.st_blocks) * 512 >= size) GTEST_SKIP() << "the temporary folder keeps no holes";
    const QString f = drive.path("sparse.vhd");
    EXPECT_EQ(Purge(f, false), PurgeOk);
    struct stat after {};
    ASSERT_EQ(::stat(N(native).constData(), &after), 0);
    EXPECT_EQ(after.st_size, size);
    // Only the data and the last unit were written: a few MiB at most.
    EXPECT_LE(qint64(after.st_blocks) * 512, qint64(before.st_blocks) * 512 + (qint64(4) << 20));
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Type 0 leaves the first MiB reading as zeros.
    EXPECT_EQ(file.read(1 << 20), QByteArray(1 << 20, '\0')) << "the data was overwritten";
    // The second purge, with delete, removes the sparse file.
    EXPECT_EQ(Purge(f, true), PurgeOk);
    EXPECT_FALSE(QFileInfo::exists(native));
}

// Data at 0 and at 4 MiB with holes between and behind: every data region
// gets the overwrites, not only the first one the system reports.
TEST_F(SafetyTest, EveryDataRegionOfASparseFileIsOverwritten) {
    const QString native = drive.native("regions.bin");
    // 64 KiB data regions at 0 and at 4 MiB, in a file 8 MiB long.
    const qint64 region = 64 << 10, second = qint64(4) << 20, size = qint64(8) << 20;
    {
        const int fd = ::open(N(native).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray first(int(region), 'd'), other(int(region), 'e');
        ASSERT_EQ(::pwrite(fd, first.constData(), size_t(region), 0), region);
        ASSERT_EQ(::pwrite(fd, other.constData(), size_t(region), off_t(second)), region);
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
    }
    {
        const int fd = ::open(N(native).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // From offset 0, SEEK_HOLE must find the first hole at 64 KiB; a file system that does not
        // report holes there skips the test.
        const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
        ::close(fd);
        if (hole != off_t(region)) GTEST_SKIP() << "the temporary folder's file system tells no holes";
    }
    // Type 2 ends on the random block, which a hole never reads as.
    qint16 result = 12345;
    VQesPurgeFile(drive.path("regions.bin"), 2, 1, false, true, true, result);
    ASSERT_EQ(result, PurgeOk);
    // Each 64 KiB region must be this 4096-byte block repeated 16 times.
    const QByteArray& block = PatternBlock(PatternRandom);
    ASSERT_EQ(block.size(), 4096);
    const QByteArray content = ReadNative(native);
    ASSERT_EQ(content.size(), size);
    for (const qint64 start : {qint64(0), second}) {
        QByteArray expected;
        while (expected.size() < region) expected += block;
        // The region at 4 MiB is checked as well as the one at 0.
        EXPECT_TRUE(content.mid(start, region) == expected) << "the region at " << start << " keeps other bytes";
    }
}

TEST_F(SafetyTest, NamesAWindowsPathCannotHoldAreListedMatchedAndPurged) {
    // Each name holds a character that a Windows path cannot, such as a colon, question mark,
    // backslash, star, quotes, angle brackets or a bar.
    const QStringList real = {"backup 10:30.log", "what?.txt", "a\\b", "x*y", "say \"hi\" <now> |"};
    drive.makeFolder("odd");
    for (const QString& name : real) {
        QFile file(drive.native("odd") + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300, 'n'));
    }
    platform::Listing listing;
    int error = 0;
    // The folder is asked for through the drive path form, as the rest of the program uses it.
    ASSERT_TRUE(os.listFolder(drive.path("odd"), listing, error));
    QStringList shown;
    for (const platform::Entry& e : listing.files) {
        // shownName gives back each real name, which the comparison below checks against the names
        // created.
        shown << platform::Platform::shownName(e.name);
        // "*.*" matches every name, including "a\b" and "x*y", which have no dot; a plain name
        // matches none of them.
        EXPECT_TRUE(Filespec::MatchesFilespec(e.name, QStringLiteral("*.*"), false)) << e.name.toStdString();
        EXPECT_FALSE(Filespec::MatchesFilespec(e.name, QStringLiteral("abc.txt"), false));
        // The entry's path must show as the drive path, then "odd\", then the shown name.
        EXPECT_EQ(platform::Platform::shownName(e.path), drive.path("odd\\") + platform::Platform::shownName(e.name));
    }
    QStringList expected = real;
    // The listing is expected in byte order of the UTF-8 names.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(shown, expected);
    // Each file is purged by the path its listing entry gives.
    for (const platform::Entry& e : listing.files) EXPECT_EQ(Purge(e.path), PurgeOk) << e.name.toStdString();
    for (const QString& name : real) EXPECT_FALSE(QFileInfo::exists(drive.native("odd") + QLatin1Char('/') + name));
    // A name that really holds a carrier character keeps its own file.
    for (const auto& [name, content] : {std::pair<QString, QByteArray>{QString(QChar(0xF03A)), "carrier"},
                                        std::pair<QString, QByteArray>{QStringLiteral(":"), "colon"}}) {
        QFile file(drive.native("odd") + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ASSERT_TRUE(os.listFolder(drive.path("odd"), listing, error));
    // Only the two new files are listed, because the purges above emptied the folder.
    ASSERT_EQ(listing.files.size(), 2);
    EXPECT_NE(listing.files[0].path, listing.files[1].path);
    for (const platform::Entry& e : listing.files) {
        QByteArray content;
        ASSERT_TRUE(os.readTextFile(e.path, content, error));
        // The file whose name shows as ":" must hold "colon", and the other file must hold
        // "carrier".
        EXPECT_EQ(content, platform::Platform::shownName(e.name) == ":" ? QByteArray("colon") : QByteArray("carrier"));
    }
}

TEST(MsgBoxSeam, NobodyToAskConsentsToNothing) {
    // Keeps the handler that was set before, so it can be put back at the end.
    const MsgBoxHandler previous = SetMsgBoxHandler(nullptr);
    // With no handler, every question that can be refused gets its refusing answer, No or Cancel;
    // OK-only returns OK.
    EXPECT_EQ(MsgBox("Purge?", vbYesNo), vbNo);
    EXPECT_EQ(MsgBox("Purge?", vbYesNoCancel), vbCancel);
    EXPECT_EQ(MsgBox("Purge?", vbOKCancel), vbCancel);
    EXPECT_EQ(MsgBox("Again?", vbRetryCancel), vbCancel);
    EXPECT_EQ(MsgBox("Done", vbOKOnly), vbOK);
    SetMsgBoxHandler(previous);
}

} // namespace
