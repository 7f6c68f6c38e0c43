// The report window's walks hold what they listed: whatever is renamed,
// linked or mounted under them at a chosen moment of a real run, nothing
// outside the selection is written or removed, and what could not be purged
// is named. Trees of any depth are walked whole.
#include "RunFixture.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 1 << 20 = 1,048,576 bytes, the size given to the files that the race tests purge and then
// replace or move.
constexpr qint64 kMiB = 1 << 20;

// Adds to RunTest the helpers these tests need: native byte paths for direct POSIX calls, a
// one-shot hook timed on the report, a scripted tree purge and a builder for chains of folders too
// long to name by path.
class WalkRaceTest : public RunTest {
  public:
    // Maps a drive-relative path through drive.native and encodes it with QFile::encodeName,
    // giving the bytes that the raw POSIX calls in these tests take.
    QByteArray N(const QString& relative) const { return QFile::encodeName(drive.native(relative)); }
    bool Exists(const QString& relative) const {
        struct stat st {};
        // lstat does not follow links, so a symlink, even a dangling one, counts as existing under
        // its own name.
        return ::lstat(N(relative).constData(), &st) == 0;
    }

  protected:
    // Runs hook once, at the first event pass after the report shows that
    // the first pass of a three-pass purge ended ("1__" behind the file).
    void AfterFirstPass(std::function<void()> hook) {
        // Shared so that the lambda stored by SetDoEventsHook, which outlives this call, sees the
        // one flag that makes the hook fire once.
        auto done = std::make_shared<bool>(false);
        SetDoEventsHook([this, hook, done]() {
            // Skips passes after the hook has fired, passes outside a run, and passes before the
            // report text ends with the mark of the first pass.
            if (*done || !report().IsRunning() || !report().ReportText().endsWith(QStringLiteral("1__"))) return;
            *done = true;
            // The flag is set before hook runs, so an event pass that hook itself causes cannot
            // run it a second time.
            hook();
        });
    }
    // "Purge files" with subfolders answered, the confirmation with boxes checked.
    void PurgeTree(const QString& folder, const QStringList& checked = {QStringLiteral("chkDeleteEmptyFolders")}) {
        Select(drive.path(folder), QStringLiteral("*.*"), true);
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
        ScriptedModal modal;
        modal.then(Confirm(checked));
        Purge();
        // Clears the hook so that it does not fire during later steps of a test that lists or
        // purges again.
        SetDoEventsHook(nullptr);
        // Fails the test when the confirmation never appeared, so a purge that stopped before
        // asking cannot pass unnoticed.
        EXPECT_TRUE(modal.allShown());
    }
    // A chain of depth folders of one name below relative, each holding one
    // file; made through handles, since its path may outgrow PATH_MAX.
    void MakeDeep(const QString& relative, int depth, const char* name = "d") {
        // Each level below is reached with openat from the previous descriptor, so no call is ever
        // given more than one path component.
        int fd = ::open(N(relative).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < depth; ++i) {
            ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
            const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
            // Each level gets an f.txt of 6 bytes, so a chain of depth levels holds depth files
            // and depth folders, which the deep tests count.
            const int f = ::openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(f, 0);
            ASSERT_EQ(::write(f, "secret", 6), 6);
            ::close(f);
        }
        ::close(fd);
    }
};

} // namespace

TEST_F(WalkRaceTest, AFileReplacedBetweenTwoPassesIsLeftAloneWhateverTakesItsName) {
    struct Case {
        const char* what;
        std::function<void(WalkRaceTest&)> replace;
        const char* newcomer; // what now holds the listed name
    };
    // Each case gives the listed name a different file between passes, in the way its text names.
    const std::vector<Case> cases{
        {"a file renamed over it (an editor saving by rename)",
         [](WalkRaceTest& t) {
             // After this, sel/victim.dat is the editor's file, which no pass may touch.
             ASSERT_EQ(::rename(t.N(QStringLiteral("saved.tmp")).constData(), t.N(QStringLiteral("sel/victim.dat")).constData()), 0);
         },
         "saved.tmp"},
        {"a hard link to a file outside the selection",
         [](WalkRaceTest& t) {
             ASSERT_EQ(::unlink(t.N(QStringLiteral("sel/victim.dat")).constData()), 0);
             // The listed name now shares its data with outside/keep.dat, so writing through that
             // name would change a file outside the selection.
             ASSERT_EQ(::link(t.N(QStringLiteral("outside/keep.dat")).constData(), t.N(QStringLiteral("sel/victim.dat")).constData()), 0);
         },
         "outside/keep.dat"},
    };
    frmTypeOfPurge::instance().SetPurgeType(0, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recreated on every iteration, since the previous case unlinked sel/victim.dat and the
        // first case renamed saved.tmp away.
        drive.makeFile(QStringLiteral("sel/victim.dat"), kMiB);
        drive.makeFile(QStringLiteral("saved.tmp"), QByteArray("the editor's new text"));
        drive.makeFile(QStringLiteral("outside/keep.dat"), QByteArray("kept outside"));
        // The expected content is read before the purge, from whichever file is about to take the
        // listed name.
        const QByteArray newcomer = ReadNative(drive.native(QString::fromLatin1(c.newcomer)));
        // c is captured by reference; the hook is cleared at the end of the same iteration, before
        // c moves on.
        AfterFirstPass([this, &c]() { c.replace(*this); });
        Select(drive.path(QStringLiteral("sel\\")), QStringLiteral("*.*"), false);
        ScriptedModal modal;
        modal.then(Confirm({}));
        Purge();
        SetDoEventsHook(nullptr);

        // The listed name must still hold the newcomer byte for byte: the later passes refused it
        // instead of writing over it.
        EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/victim.dat"))), newcomer);
        EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside/keep.dat"))), QByteArray("kept outside"));
        const QString text = report().ReportText();
        EXPECT_TRUE(text.contains(QStringLiteral(": unable to open file for writing.\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Number of files purged: 0\r\n"))) << text.toStdString();
        // Removes the listed name so that the next case starts fresh; for the hard-link case this
        // also drops the extra name of keep.dat.
        ASSERT_EQ(::unlink(N(QStringLiteral("sel/victim.dat")).constData()), 0);
        ::unlink(N(QStringLiteral("saved.tmp")).constData());
    }
}

TEST_F(WalkRaceTest, AFolderRenamedDuringAPurgeIsFollowedAndNoFolderOfASimilarNameIsTouched) {
    frmTypeOfPurge::instance().SetPurgeType(0, 3);
    drive.makeFile(QStringLiteral("sel/victim.dat"), kMiB);
    // SEL and sel are different folders on this case-sensitive file system; SEL must survive even
    // though the two names differ only in case.
    drive.makeFile(QStringLiteral("SEL/victim.dat"), QByteArray("nobody chose this"));
    AfterFirstPass([this]() {
        // After this rename every later pass can reach the file only as moved/victim.dat, never
        // through the name sel.
        ASSERT_EQ(::rename(N(QStringLiteral("sel")).constData(), N(QStringLiteral("moved")).constData()), 0);
    });
    Select(drive.path(QStringLiteral("sel\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    SetDoEventsHook(nullptr);

    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("SEL/victim.dat"))), QByteArray("nobody chose this"));
    // The chosen file went through all its passes where it went, and is gone.
    EXPECT_FALSE(Exists(QStringLiteral("moved/victim.dat")));
    // Exactly one file purged: the moved file counts, and nothing in SEL does.
    EXPECT_EQ(report().lngNumFilesPurged, 1);
}

TEST_F(WalkRaceTest, FilesWithOtherNamesArePassedOverUnlessTheUserAgrees) {
    drive.makeFile(QStringLiteral("sel/own.txt"), 3);
    drive.makeFile(QStringLiteral("sel/linked.txt"), QByteArray("shared"));
    drive.makeFile(QStringLiteral("sel/linked2.txt"), QByteArray("shared too"));
    // These links give linked.txt and linked2.txt two names each, while own.txt keeps one and is
    // never asked about.
    ASSERT_EQ(::link(N(QStringLiteral("sel/linked.txt")).constData(), N(QStringLiteral("outside.txt")).constData()), 0);
    ASSERT_EQ(::link(N(QStringLiteral("sel/linked2.txt")).constData(), N(QStringLiteral("outside2.txt")).constData()), 0);
    Select(drive.path(QStringLiteral("sel\\")), QStringLiteral("*.*"), false);
    ScriptedMsgBox boxes;
    // Asked once, naming the file and its names; No skips every such file.
    boxes.expect(QStringLiteral("Purge query"),
                 QStringLiteral("T:\\sel\\linked.txt\r\n\r\nThis file has 2 names (hard links). Its other names show the "
                                "same data, so purging it\r\ndestroys what they show too, and they stay behind, pointing "
                                "to the overwritten data.\r\n\r\nDo you wish to purge all files with other names?\r\n(Yes: "
                                "purge all such files.  No: skip all such files.  Cancel: stop this purge.)\r\n(Permission "
                                "lasts only during the course of this operation.)"),
                 vbNo, vbYesNoCancel | vbDefaultButton2);
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    EXPECT_TRUE(boxes.allShown());
    const QString text = report().ReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nlinked.txt: file has other names (hard links), not purged.\r\n"
                                             "linked2.txt: file has other names (hard links), not purged.\r\n"
                                             "own.txt (3 bytes) purging purged\r\n")))
        << text.toStdString();
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside.txt"))), QByteArray("shared"));
    // linked2.txt was skipped on the same No without a second question.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("sel/linked2.txt"))), QByteArray("shared too"));

    // Cancel stops the run there.
    boxes.expect(QStringLiteral("Purge query"), {}, vbCancel);
    modal.then(Confirm({}));
    Select(drive.path(QStringLiteral("sel\\")), QStringLiteral("*.*"), false);
    Purge();
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("Purge operation was stopped.")));
    // outside2.txt keeps its data because the run stopped before linked2.txt, its other name.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside2.txt"))), QByteArray("shared too"));
}

TEST_F(WalkRaceTest, OtherMountsInTheTreeAreNamedAndNeverEntered) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: mounts a bind mount and a tmpfs";
    if (!CanMount()) GTEST_SKIP() << "cannot mount file systems here";
    drive.makeFile(QStringLiteral("tree/a.txt"), 3);
    drive.makeFile(QStringLiteral("outside/secret.txt"), QByteArray("not chosen"));
    drive.makeFolder(QStringLiteral("tree/bound"));
    drive.makeFolder(QStringLiteral("tree/small"));
    // True only when the mount command exits with status 0.
    const auto mount = [](const QStringList& args) { return QProcess::execute(QStringLiteral("mount"), args) == 0; };
    // A bind mount makes the files of outside reachable from inside the tree, through tree/bound.
    ASSERT_TRUE(mount({QStringLiteral("--bind"), drive.native(QStringLiteral("outside")), drive.native(QStringLiteral("tree/bound"))}));
    // A separate 1 MiB tmpfs, so tree/small lies on another file system.
    ASSERT_TRUE(mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                       QStringLiteral("none"), drive.native(QStringLiteral("tree/small"))}));
    // Written after mounting, so the file lives on the tmpfs and not on the test drive.
    drive.makeFile(QStringLiteral("tree/small/other.txt"), QByteArray("another drive"));
    // Unmounts on every way out of the test, including a failed assertion after this point.
    const auto unmount = qScopeGuard([this]() {
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("tree/bound"))});
        QProcess::execute(QStringLiteral("umount"), {drive.native(QStringLiteral("tree/small"))});
    });

    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("List and estimate time"), {}, vbYes);
    boxes.expect(QStringLiteral("List folder names?"), {}, vbNo);
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), true);
    List();
    QString text = report().ReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("T:\\tree\\bound\\: another drive is mounted on this folder, not listed.\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret.txt")));
    EXPECT_FALSE(text.contains(QStringLiteral("other.txt")));

    // Purges the same tree with its subfolders, so the purge walk also meets both mount points.
    PurgeTree(QStringLiteral("tree\\"));
    text = report().ReportText();
    for (const char* folder : {"bound", "small"})
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\tree\\") + QLatin1String(folder) +
                                  QStringLiteral("\\: another drive is mounted on this folder, not purged.\r\n")))
            << folder << text.toStdString();
    // Only tree/a.txt is purged; nothing under either mount point counts.
    EXPECT_EQ(report().lngNumFilesPurged, 1);
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside/secret.txt"))), QByteArray("not chosen"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("tree/small/other.txt"))), QByteArray("another drive"));
}

TEST_F(WalkRaceTest, TreesDeeperThanAPathCanNameArePurgedWhole) {
    // Deeper than the walk keeps folders open, and longer than PATH_MAX.
    constexpr int kDepth = 1000;
    drive.makeFolder(QStringLiteral("deep"));
    MakeDeep(QStringLiteral("deep"), kDepth, "dddd");
    PurgeTree(QStringLiteral("deep\\"));
    // One file per level gives 1000 files.
    EXPECT_EQ(report().lngNumFilesPurged, kDepth);
    // One folder per level gives 1000 folders; deep itself is not counted among them.
    EXPECT_EQ(report().intNumFoldersRemoved, kDepth);
    EXPECT_FALSE(Exists(QStringLiteral("deep/dddd")));
}

TEST_F(WalkRaceTest, AFolderMovedOutOfTheTreeDuringADeepWalkIsNotFollowedBack) {
    // Deep enough that the folders near the top were let go on the way down:
    // the way back up finds level 10 gone from under level 9, and goes on
    // from what it can still reach as it was.
    constexpr int kDepth = 200;
    drive.makeFolder(QStringLiteral("deep"));
    MakeDeep(QStringLiteral("deep"), kDepth);
    // Builds the native path of the tenth level: deep followed by ten "/d" components.
    QByteArray level10 = N(QStringLiteral("deep"));
    for (int i = 0; i < 10; ++i) level10 += "/d";
    bool moved = false;
    SetDoEventsHook([&]() {
        // Fires once, at the first event pass of a run that has purged at least 150 files.
        if (moved || !report().IsRunning() || report().lngNumFilesPurged < 150) return;
        moved = true;
        // Moves the tenth level, with every level below it, out of the tree to away.
        ASSERT_EQ(::rename(level10.constData(), N(QStringLiteral("away")).constData()), 0);
    });
    PurgeTree(QStringLiteral("deep\\"));
    ASSERT_TRUE(moved);
    // Everything listed was purged, where it went; the folder moved away is
    // not removed from where it is now.
    EXPECT_EQ(report().lngNumFilesPurged, kDepth);
    // The moved folder is left where it now is and is not removed.
    EXPECT_TRUE(Exists(QStringLiteral("away")));
    EXPECT_FALSE(Exists(QStringLiteral("deep/d")));
}

TEST_F(WalkRaceTest, RemovingManyEmptyFoldersAndListingALargeFolderLetEventsThrough) {
    constexpr int kFolders = 2000, kFiles = 1500;
    drive.makeFile(QStringLiteral("empties/a.txt"), 1);
    // 2000 empty folders beside one file.
    for (int i = 0; i < kFolders; ++i) ASSERT_EQ(::mkdir(N(QStringLiteral("empties/e%1").arg(i)).constData(), 0755), 0) << i;
    drive.makeFolder(QStringLiteral("wide"));
    for (int i = 0; i < kFiles; ++i) {
        const int f = ::open(N(QStringLiteral("wide/f%1").arg(i)).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(f, 0);
        ::close(f);
    }
    int passes = 0;
    // Counts every event pass, with no condition.
    SetDoEventsHook([&]() { ++passes; });
    PurgeTree(QStringLiteral("empties\\"));
    EXPECT_EQ(report().intNumFoldersRemoved, kFolders);
    // At least one pass for each of the 2000 folders removed.
    EXPECT_GE(passes, kFolders) << "an event pass per folder removed";

    // Listing the wide folder lets events through while it is read, not
    // only once it is read.
    int whileListing = 0;
    SetDoEventsHook([&]() { whileListing += os.listing ? 1 : 0; });
    ScriptedMsgBox boxes;
    Select(drive.path(QStringLiteral("wide\\")), QStringLiteral("*.*"), false);
    List();
    SetDoEventsHook(nullptr);
    // 1500 / 512 is 2 in integer division, so at least two passes must occur while the folder is
    // still being read.
    EXPECT_GE(whileListing, kFiles / 512);
}

TEST_F(WalkRaceTest, ClosingTheMainWindowStopsARunAfterTheCurrentFileAndEnds) {
    // Three 5-byte files, so the run has work left after the first file.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) drive.makeFile(QStringLiteral("end/") + QLatin1String(name), 5);
    int ended = 0;
    // Counts how often the program's end handler is called.
    frmMain::SetEndHandler([&]() { ++ended; });
    bool closed = false;
    SetDoEventsHook([&]() {
        // Closes the window once, when exactly one file has been purged during a run.
        if (closed || !report().IsRunning() || report().lngNumFilesPurged != 1) return;
        closed = true;
        form->close();
    });
    Select(drive.path(QStringLiteral("end\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(closed);
    // Waits up to 100 × 10 ms, one second, for the end handler to be called.
    for (int i = 0; i < 100 && ended == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(ended, 1) << "the program ends once the run has stopped";
    // The file under way when the window closed finished, and no further file was started.
    EXPECT_EQ(report().lngNumFilesPurged, 1);
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("Purge operation was stopped.")));
    EXPECT_TRUE(Exists(QStringLiteral("end/b.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("end/c.txt")));
}
