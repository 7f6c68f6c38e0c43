// "Purge folders" holds what it listed: folders and files renamed, linked or
// mounted under it at a chosen moment never lead it outside the selection,
// and what it passed over is said in its outcome.
#include "FolderPurgeFixture.h"

#include <QDir>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FolderRaceTest : public FolderPurgeTest {
  protected:
    // The hooks below look at the count of the run they watch.
    void SetUp() override {
        FolderPurgeTest::SetUp();
        frmReport::instance().lngNumFilesPurged = 0;
    }
    QByteArray N(const QString& relative) const { return QFile::encodeName(drive.native(relative)); }
    // The summary and the second question, both answered OK; then the boxes given.
    void Confirmed(ScriptedMsgBox& boxes) {
        boxes.expect(kTitle, {}, vbOK);
        boxes.expect(kTitle, {}, vbOK);
    }
};

} // namespace

// The listed file is found under the junk name its folder's purge gave it,
// and the editor's file is saved over that name.
TEST_F(FolderRaceTest, AFileRenamedOverAListedOneIsLeftAlone) {
    drive.makeFile(QStringLiteral("top/a/1.txt"), 10);
    drive.makeFile(QStringLiteral("top/a/2.txt"), 10);
    drive.makeFile(QStringLiteral("newer.txt"), QByteArray("saved by an editor"));
    bool swapped = false;
    QString onDisk;
    SetDoEventsHook([&]() {
        if (swapped || form->blnCountingOnly || frmReport::instance().lngNumFilesPurged != 1) return;
        swapped = true;
        const QStringList folders = QDir(drive.native(QStringLiteral("top"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 1);
        const QStringList files = QDir(drive.native(QStringLiteral("top/") + folders.first())).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        onDisk = folders.first() + QLatin1Char('/') + files.first();
        ASSERT_EQ(::rename(N(QStringLiteral("newer.txt")).constData(), N(QStringLiteral("top/") + onDisk).constData()), 0);
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    boxes.expect(kTitle, QStringLiteral("1 folder could not be removed."), vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(swapped);
    // The folder that stays gets its own name back; the editor's file keeps
    // the name it was saved under.
    ASSERT_TRUE(Exists(QStringLiteral("top/a")));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("top/a/") + onDisk.section(QLatin1Char('/'), 1))),
              QByteArray("saved by an editor"));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/1.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/2.txt")));
}

TEST_F(FolderRaceTest, TheTopFolderRenamedDuringThePurgeLeadsNowhereElse) {
    drive.makeFile(QStringLiteral("top/data/a.dat"), 10);
    drive.makeFile(QStringLiteral("top/data/b.dat"), 10);
    drive.makeFile(QStringLiteral("TOP/data/b.dat"), QByteArray("never chosen"));
    bool renamed = false;
    SetDoEventsHook([&]() {
        if (renamed || form->blnCountingOnly || frmReport::instance().lngNumFilesPurged != 1) return;
        renamed = true;
        ASSERT_EQ(::rename(N(QStringLiteral("top")).constData(), N(QStringLiteral("moved")).constData()), 0);
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    Run(QStringLiteral("top"), {QStringLiteral("data")});
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("TOP/data/b.dat"))), QByteArray("never chosen"));
    EXPECT_FALSE(Exists(QStringLiteral("moved/data")));
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 2);
}

TEST_F(FolderRaceTest, OnlyTheChosenFoldersGoNotTheirNamesakesNorBinsByName) {
    // On this system "data" and "DATA" are two folders; "Recycled art" is
    // the user's own folder, whatever its name begins with.
    drive.makeFile(QStringLiteral("data/a.txt"), 10);
    drive.makeFile(QStringLiteral("DATA/b.txt"), QByteArray("not selected"));
    drive.makeFile(QStringLiteral("Recycled art/c.txt"), 10);
    drive.makeFile(QStringLiteral("Recyclers club/d.txt"), 10);
    drive.makeFile(QStringLiteral("RECYCLED/e.txt"), QByteArray("a Recycle Bin"));
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, {}, vbOK);
    boxes.expect(kTitle,
                 Second(QStringLiteral("T:\\"), QStringLiteral("Three files in three subfolders are to be purged.")), vbOK);
    Run(drive.path(), {QStringLiteral("data"), QStringLiteral("Recycled art"), QStringLiteral("Recyclers club"),
                       QStringLiteral("RECYCLED")});
    EXPECT_FALSE(Exists(QStringLiteral("data")));
    EXPECT_FALSE(Exists(QStringLiteral("Recycled art")));
    EXPECT_FALSE(Exists(QStringLiteral("Recyclers club")));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("DATA/b.txt"))), QByteArray("not selected"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("RECYCLED/e.txt"))), QByteArray("a Recycle Bin"));
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 3);
}

TEST_F(FolderRaceTest, FilesWithOtherNamesAreAskedAboutAndCountedWhenSkipped) {
    drive.makeFile(QStringLiteral("top/a/own.txt"), 10);
    drive.makeFile(QStringLiteral("top/a/linked.txt"), QByteArray("shared"));
    ASSERT_EQ(::link(N(QStringLiteral("top/a/linked.txt")).constData(), N(QStringLiteral("elsewhere.txt")).constData()), 0);
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    boxes.expect(kTitle,
                 QStringLiteral("T:\\top\\a\\linked.txt\r\n\r\nThis file has 2 names (hard links). Its other names show the "
                                "same data, so purging it\r\ndestroys what they show too, and they stay behind, pointing "
                                "to the overwritten data.\r\n\r\nDo you wish to purge all files with other names?\r\n(Yes: "
                                "purge all such files.  No: skip all such files.  Cancel: stop this purge.)"),
                 vbNo, vbYesNoCancel | vbDefaultButton2);
    boxes.expect(kTitle,
                 QStringLiteral("1 folder could not be removed.\r\n1 file with other names (hard links) was not purged."),
                 vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("elsewhere.txt"))), QByteArray("shared"));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/own.txt")));

    // With the user's word it goes like any other (the other name stays).
    ScriptedMsgBox again;
    Confirmed(again);
    again.expect(kTitle, {}, vbYes);
    Run(QStringLiteral("top"), {QStringLiteral("a")}, true);
    EXPECT_FALSE(Exists(QStringLiteral("top/a")));
    EXPECT_TRUE(Exists(QStringLiteral("elsewhere.txt")));
    EXPECT_NE(ReadNative(drive.native(QStringLiteral("elsewhere.txt"))), QByteArray("shared"));
}

TEST_F(FolderRaceTest, OtherMountsAreNeverEnteredAndNamedInTheOutcome) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: mounts a bind mount and a tmpfs";
    if (!CanMount()) GTEST_SKIP() << "cannot mount file systems here";
    drive.makeFile(QStringLiteral("top/a/1.txt"), 10);
    drive.makeFile(QStringLiteral("outside/secret.txt"), QByteArray("not chosen"));
    drive.makeFolder(QStringLiteral("top/a/bound"));
    drive.makeFolder(QStringLiteral("top/a/small"));
    const auto mount = [](const QStringList& args) { return QProcess::execute(QStringLiteral("mount"), args) == 0; };
    ASSERT_TRUE(mount({QStringLiteral("--bind"), drive.native(QStringLiteral("outside")), drive.native(QStringLiteral("top/a/bound"))}));
    ASSERT_TRUE(mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                       QStringLiteral("none"), drive.native(QStringLiteral("top/a/small"))}));
    drive.makeFile(QStringLiteral("top/a/small/other.txt"), QByteArray("another drive"));
    const auto unmount = qScopeGuard([this]() {
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("top/a/bound"))});
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("top/a/small"))});
    });
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, {}, vbOK);
    // The count leaves the other drives out.
    boxes.expect(kTitle, Second(QStringLiteral("T:\\top"), QStringLiteral("One file in one subfolder is to be purged.")), vbOK);
    boxes.expect(kTitle,
                 QStringLiteral("3 folders could not be removed.\r\nAnother drive is mounted on T:\\top\\a\\bound: it was "
                                "not purged.\r\nAnother drive is mounted on T:\\top\\a\\small: it was not purged."),
                 vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside/secret.txt"))), QByteArray("not chosen"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("top/a/small/other.txt"))), QByteArray("another drive"));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/1.txt")));
}

TEST_F(FolderRaceTest, ADeepTreeAndManyEmptyFoldersGoWholeWithEventsBetween) {
    constexpr int kDepth = 600, kEmpty = 2000;
    int fd = ::open(N(QStringLiteral("")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (const char* name : {"top", "deep"}) {
        ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
        const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "x", 0755), 0);
        const int next = ::openat(fd, "x", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::write(f, "s", 1), 1);
        ::close(f);
    }
    ::close(fd);
    for (int i = 0; i < kEmpty; ++i) drive.makeFolder(QStringLiteral("top/empties/e%1").arg(i));
    drive.makeFile(QStringLiteral("top/empties/one.txt"), 1);
    int passes = 0;
    SetDoEventsHook([&]() { ++passes; });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    Run(QStringLiteral("top"), {QStringLiteral("deep"), QStringLiteral("empties")});
    SetDoEventsHook(nullptr);
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, kDepth + 1);
    EXPECT_FALSE(Exists(QStringLiteral("top/deep")));
    EXPECT_FALSE(Exists(QStringLiteral("top/empties")));
    EXPECT_GE(passes, kEmpty) << "an event pass per folder";
}
