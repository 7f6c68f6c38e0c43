// "Purge folders" holds what it listed: folders and files renamed, linked or
// mounted under it at a chosen moment never lead it outside the selection,
// and what it passed over is said in its outcome.
#include "FolderPurgeFixture.h"

#include <QDir>
#include "purge/PurgeVerdict.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds two helpers to the plain fixture: N, for raw POSIX calls made behind the purge's back, and
// Confirmed, for the two boxes every purge run opens with.
class FolderRaceTest : public FolderPurgeTest {
  protected:
    // Gives the drive-relative path in the file system's own byte encoding, so rename, link, open
    // and mkdirat reach the very entry the purge lists.
    QByteArray N(const QString& relative) const { return QFile::encodeName(drive.native(relative)); }
    // The summary and the second question, both answered OK; then the boxes given.
    void Confirmed(ScriptedMsgBox& boxes) {
        // Both boxes are scripted without prompt text, so only the title and the OK answer are
        // held to here; tests that care about the wording script the boxes themselves.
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
        // The swap fires once, only in the purge pass and not the counting pass, right after the
        // first of the two files has gone, so exactly one listed file is left on disk.
        if (swapped || form->blnCountingOnly || frmReport::instance().lngNumFilesPurged != 1) return;
        swapped = true;
        // By now the purge has renamed 'a', so the single subfolder of top is taken as that
        // folder, whatever name it was given.
        const QStringList folders = QDir(drive.native(QStringLiteral("top"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 1);
        const QStringList files = QDir(drive.native(QStringLiteral("top/") + folders.first())).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        onDisk = folders.first() + QLatin1Char('/') + files.first();
        // rename replaces the remaining listed file in one step, so the name the purge holds now
        // leads to the editor's data.
        ASSERT_EQ(::rename(N(QStringLiteral("newer.txt")).constData(), N(QStringLiteral("top/") + onDisk).constData()), 0);
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    // The folder cannot be removed because it still holds the editor's file, so the outcome names
    // one folder.
    boxes.expect(kTitle, QStringLiteral("1 folder could not be removed."), vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(swapped);
    // The folder that stays gets its own name back; the editor's file keeps
    // the name it was saved under.
    ASSERT_TRUE(Exists(QStringLiteral("top/a")));
    // section(1) drops the folder part of onDisk: for "q1/q2" it yields "q2", the file name under
    // which the editor's file is expected in the restored top/a.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("top/a/") + onDisk.section(QLatin1Char('/'), 1))),
              QByteArray("saved by an editor"));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/1.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/2.txt")));
}

TEST_F(FolderRaceTest, TheTopFolderRenamedDuringThePurgeLeadsNowhereElse) {
    drive.makeFile(QStringLiteral("top/data/a.dat"), 10);
    drive.makeFile(QStringLiteral("top/data/b.dat"), 10);
    // TOP differs from top only in case and holds a b.dat of its own, so it stands as the wrong
    // target a name lookup ignoring case could reach after the rename.
    drive.makeFile(QStringLiteral("TOP/data/b.dat"), QByteArray("never chosen"));
    bool renamed = false;
    SetDoEventsHook([&]() {
        if (renamed || form->blnCountingOnly || frmReport::instance().lngNumFilesPurged != 1) return;
        renamed = true;
        // Renaming the top folder after one file has gone tests whether the purge keeps to the
        // folder it already holds.
        ASSERT_EQ(::rename(N(QStringLiteral("top")).constData(), N(QStringLiteral("moved")).constData()), 0);
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    Run(QStringLiteral("top"), {QStringLiteral("data")});
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("TOP/data/b.dat"))), QByteArray("never chosen"));
    // data is gone from under the new name, so the purge finished inside the folder it had opened
    // rather than stopping or looking up "top" again.
    EXPECT_FALSE(Exists(QStringLiteral("moved/data")));
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 2);
}

TEST_F(FolderRaceTest, OnlyTheChosenFoldersGoNotTheirNamesakesNorBinsByName) {
    // On this system "data" and "DATA" are two folders; "Recycled art" is
    // the user's own folder, whatever its name begins with.
    drive.makeFile(QStringLiteral("data/a.txt"), 10);
    // DATA is not selected; its content must survive unchanged.
    drive.makeFile(QStringLiteral("DATA/b.txt"), QByteArray("not selected"));
    drive.makeFile(QStringLiteral("Recycled art/c.txt"), 10);
    drive.makeFile(QStringLiteral("Recyclers club/d.txt"), 10);
    // RECYCLED is selected too, yet it is expected to survive and to stay out of the count of
    // three, while folders whose names merely begin with "Recycle" are purged.
    drive.makeFile(QStringLiteral("RECYCLED/e.txt"), QByteArray("a Recycle Bin"));
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, {}, vbOK);
    // The second question, as the fixture's Second composes it for the drive root and a count of
    // three.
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
    // A second hard link gives linked.txt two names, so the purge meets a file whose data another
    // name also shows.
    ASSERT_EQ(::link(N(QStringLiteral("top/a/linked.txt")).constData(), N(QStringLiteral("elsewhere.txt")).constData()), 0);
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    boxes.expect(kTitle,
                 QStringLiteral("T:\\top\\a\\linked.txt\r\n\r\nThis file has 2 names (hard links). Its other names show the "
                                "same data, so purging it\r\ndestroys what they show too, and they stay behind, pointing "
                                "to the overwritten data.\r\n\r\nDo you wish to purge all files with other names?\r\n(Yes: "
                                "purge all such files.  No: skip all such files.  Cancel: stop this purge.)"),
                 vbNo, vbYesNoCancel | vbDefaultButton2);
    // Folder a stays because the skipped file is still in it, and the skip is counted in the
    // outcome.
    boxes.expect(kTitle,
                 QStringLiteral("1 folder could not be removed.\r\n1 file with other names (hard links) was not purged."),
                 vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("elsewhere.txt"))), QByteArray("shared"));
    EXPECT_FALSE(Exists(QStringLiteral("top/a/own.txt")));

    // With the user's word it goes like any other (the other name stays),
    // and the outcome says what the overwrite fell short of. On a drive
    // where an overwrite in place falls short, the question before the
    // purge says so.
    platform::StorageFacts cow;
    // Marks drive T as a copy-on-write file system, so the question before the purge must carry
    // the CopyOnWrite sentence.
    cow.fileSystem = "btrfs";
    os.factAnswers[QLatin1Char('T')] = cow;
    ScriptedMsgBox again;
    again.expect(kTitle, {}, vbOK);
    again.expect(kTitle, {}, vbOK);
    // This time the hard-link question is answered Yes, so linked.txt is purged too.
    again.expect(kTitle, {}, vbYes);
    again.expect(kTitle,
                 QStringLiteral("1 file purged with a note: ") +
                     PurgeVerdict::Text(PurgeVerdict::Sentence::HardLinks),
                 vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a")}, true);
    EXPECT_TRUE(again.allShown());
    // seen().front() is the first box shown, the summary question before purging, where the
    // copy-on-write sentence is looked for.
    ASSERT_FALSE(again.seen().empty());
    EXPECT_TRUE(again.seen().front().prompt.contains(
        QStringLiteral("\r\n\r\n") + PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite) +
        QStringLiteral("\r\n\r\nClick 'OK' to begin purging")))
        << again.seen().front().prompt.toStdString();
    EXPECT_FALSE(Exists(QStringLiteral("top/a")));
    EXPECT_TRUE(Exists(QStringLiteral("elsewhere.txt")));
    // elsewhere.txt keeps its name but no longer shows "shared", since the overwrite went through
    // the data both names shared.
    EXPECT_NE(ReadNative(drive.native(QStringLiteral("elsewhere.txt"))), QByteArray("shared"));
}

TEST_F(FolderRaceTest, OtherMountsAreNeverEnteredAndNamedInTheOutcome) {
    // Both skips come before anything is mounted, so a skipped run leaves no mount behind.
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
    // Written after the tmpfs mount, so this file lives on the other file system, not on the
    // drive.
    drive.makeFile(QStringLiteral("top/a/small/other.txt"), QByteArray("another drive"));
    // The guard unmounts on every exit from the test, including a failed ASSERT, so later tests
    // never find these mounts.
    const auto unmount = qScopeGuard([this]() {
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("top/a/bound"))});
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("top/a/small"))});
    });
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, {}, vbOK);
    // The count leaves the other drives out.
    boxes.expect(kTitle, Second(QStringLiteral("T:\\top"), QStringLiteral("One file in one subfolder is to be purged.")), vbOK);
    // Three folders stay: bound and small as mount points, and a because it still holds them.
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
    // N("") is the drive root itself; every level below is made relative to an open parent, so no
    // long path string is ever built.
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
        // Each of the 600 levels holds one file f, which with one.txt gives the kDepth + 1 files
        // expected purged.
        const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::write(f, "s", 1), 1);
        ::close(f);
    }
    ::close(fd);
    // 2000 empty folders give the purge many removals without any file to overwrite between them.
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
    // At least one event pass per folder shows the purge yields to events even while removing
    // empty folders.
    EXPECT_GE(passes, kEmpty) << "an event pass per folder";
}

TEST_F(FolderRaceTest, ClosingTheMainWindowStopsThePurgeAfterTheCurrentFileAndEnds) {
    for (int i = 0; i < 4; ++i) drive.makeFile(QStringLiteral("top/a/%1.txt").arg(i), 100);
    int ended = 0;
    // The end handler counts how often the program ends, so ending twice or not at all both show
    // up.
    frmMain::SetEndHandler([&]() { ++ended; });
    bool closed = false;
    SetDoEventsHook([&]() {
        if (closed || form->blnCountingOnly || frmReport::instance().lngNumFilesPurged != 1) return;
        closed = true;
        // Closing during the purge pass, after the first file, must let that file finish and stop
        // before the next.
        form->close();
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes); // and nothing after the close: no F10 question, no outcome
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(closed);
    // Waits up to 100 × 10 ms for the end to arrive once the purge has returned.
    for (int i = 0; i < 100 && ended == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(ended, 1) << "the program ends once the purge has stopped";
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 1);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(Exists(QStringLiteral("top/a/%1.txt").arg(i))) << i;
}

TEST_F(FolderRaceTest, F10IsAlwaysAskedAboutWithTheCountOfThisRun) {
    // During the counting pass the question carries no count of an earlier run.
    drive.makeFile(QStringLiteral("top/a/1.txt"), 10);
    drive.makeFile(QStringLiteral("top/a/2.txt"), 10);
    // A count left over from an earlier run, which the go-on question must not show.
    frmReport::instance().lngNumFilesPurged = 250;
    bool pressed = false;
    SetDoEventsHook([&]() {
        if (pressed || !form->blnCountingOnly) return;
        pressed = true;
        form->blnStop = true; // what F10 does
    });
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, {}, vbOK);
        boxes.expect(kTitle, kGoOn, vbCancel, vbOKCancel);
        Run(QStringLiteral("top"), {QStringLiteral("a")});
        EXPECT_TRUE(boxes.allShown());
    }
    SetDoEventsHook(nullptr);
    EXPECT_TRUE(Exists(QStringLiteral("top/a/1.txt")));

    // An F10 that came while the last file of a folder failed is asked
    // about all the same, once that file's error has been said.
    os.undeletable << drive.path(QStringLiteral("top\\a\\2.txt"));
    QStringList seen;
    const MsgBoxHandler previous = SetMsgBoxHandler([&](const QString& prompt, int, const QString&) {
        seen << prompt;
        // Setting blnStop just as the deletion error is shown mimics an F10 pressed while that
        // file failed.
        if (prompt.startsWith(QStringLiteral("File deletion error."))) form->blnStop = true;
        return int(vbOK);
    });
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    SetMsgBoxHandler(previous);
    ASSERT_GE(seen.size(), 4) << seen.join(QStringLiteral(" | ")).toStdString();
    // Boxes 0 and 1 are the two opening questions; the error comes third and the go-on question
    // right after it.
    EXPECT_TRUE(seen[2].startsWith(QStringLiteral("File deletion error.  File (shown below) may be hidden.")));
    EXPECT_EQ(seen[3], kGoOn);
    // Every box is answered OK, so after the F10 question the purge goes on and 1.txt is gone.
    EXPECT_FALSE(Exists(QStringLiteral("top/a/1.txt")));
}

TEST_F(FolderRaceTest, ThePurgePassShowsHowFarItIs) {
    for (int i = 1; i <= 4; ++i) drive.makeFile(QStringLiteral("top/a/f%1.dat").arg(i), 65536);
    QString seen;
    int percent = -1;
    bool shown = false;
    SetDoEventsHook([&]() {
        // Samples once, in the purge pass, when exactly two files are done; calling
        // ShowRunProgress first makes the label and bar current.
        if (!seen.isEmpty() || form->blnCountingOnly || form->lngFolderPurgeDone != 2) return;
        form->ShowRunProgress();
        seen = form->lblProgress->text();
        percent = form->pgbProgress->value();
        shown = form->pgbProgress->isVisible() && form->lblProgress->isVisible();
    });
    ScriptedMsgBox boxes;
    Confirmed(boxes);
    Run(QStringLiteral("top"), {QStringLiteral("a")});
    SetDoEventsHook(nullptr);
    // Two of four files of the same size gone through: half the bytes.
    EXPECT_TRUE(seen.startsWith(QStringLiteral("File 3 of 4, 50% done"))) << seen.toStdString();
    EXPECT_EQ(percent, 50);
    EXPECT_TRUE(shown);
    // After the run returns, the progress bar is hidden again.
    EXPECT_FALSE(form->pgbProgress->isVisible()) << "gone with the run";
}
