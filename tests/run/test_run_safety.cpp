// What a run must never do: follow a link, write or remove outside the
// selection, act on a file or folder put in place of a listed one, take a
// folder that is not empty or a Recycle Bin's, or end silently on a folder it
// cannot read.
#include "RunFixture.h"

#include <QDir>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each helper works on a path relative to the test drive and turns it into a real file path with
// drive.native. A failed ASSERT inside a helper fails the test but returns only from that helper.
class RunSafetyTest : public RunTest {
  protected:
    void Link(const QString& target, const QString& relative) {
        ASSERT_TRUE(QFile::link(target, drive.native(relative))) << relative.toStdString();
    }
    void Fifo(const QString& relative) {
        // Makes a named pipe with mode 0600: a special file that a run must skip, never open or
        // remove.
        ASSERT_EQ(::mkfifo(QFile::encodeName(drive.native(relative)).constData(), 0600), 0);
    }
    // A socket file left behind by a bound socket.
    void Socket(const QString& relative) {
        // The socket file is made by binding a Unix socket to the path and then closing it.
        // Closing leaves the file on disk.
        const QByteArray path = QFile::encodeName(drive.native(relative));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path must be shorter than sun_path. Because addr is zero-initialised, the byte after
        // the copied path stays 0 and ends the name.
        ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    bool Exists(const QString& relative) const {
        // lstat does not follow a link, so a link counts as present even when it points away from
        // the tree, and its target is never what gets tested.
        struct stat st {};
        return ::lstat(QFile::encodeName(drive.native(relative)).constData(), &st) == 0;
    }
};

} // namespace

TEST_F(RunSafetyTest, LinksSpecialFilesAndAFolderSwappedForALinkAreLeftAlone) {
    drive.makeFile(QStringLiteral("outside/secret.txt"), 7);
    drive.makeFile(QStringLiteral("outside2/c2.txt"), 7);
    drive.makeFile(QStringLiteral("tree/a.txt"), 3);
    drive.makeFile(QStringLiteral("tree/sub/b.txt"), 3);
    drive.makeFile(QStringLiteral("tree/swap/c.txt"), 3);
    // One link points to a file outside the selection and one to a folder outside it; the fifo and
    // the socket sit beside them in the selected tree.
    Link(drive.native(QStringLiteral("outside/secret.txt")), QStringLiteral("tree/link_file.txt"));
    Link(drive.native(QStringLiteral("outside")), QStringLiteral("tree/link_dir"));
    Fifo(QStringLiteral("tree/fifo"));
    Socket(QStringLiteral("tree/sock"));
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), true);

    bool swapped = false;
    // Runs from the run's event pump. Once the first file is purged, and only once because of
    // swapped, the listed folder tree/swap is moved away and a link to outside2 takes its place.
    SetDoEventsHook([&]() {
        if (swapped || !report().IsRunning() || report().lngNumFilesPurged != 1) return;
        swapped = true;
        ASSERT_TRUE(QFile::rename(drive.native(QStringLiteral("tree/swap")), drive.native(QStringLiteral("moved"))));
        Link(drive.native(QStringLiteral("outside2")), QStringLiteral("tree/swap"));
    });
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}));
    Purge();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(swapped);

    const QString text = report().ReportText();
    // Only a.txt and b.txt are purged, sub is removed as emptied, and nothing from outside2
    // appears, so the link put in swap's place was not entered.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\tree\\\r\na.txt (3 bytes) purging purged\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\tree\\sub\\\r\nb.txt (3 bytes) purging purged\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nFolder T:\\tree\\sub removed.\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("c2.txt")));
    // The count of 2 shows that links, fifo, socket and the moved folder's c.txt were not counted
    // as files of the run.
    EXPECT_TRUE(text.contains(QStringLiteral("Number of files *.*: 2\r\n")));
    // The targets of both links and the file of the moved folder still hold their bytes, so none
    // was overwritten.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside/secret.txt"))), QByteArray(7, 'x'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("outside2/c2.txt"))), QByteArray(7, 'x'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("moved/c.txt"))), QByteArray(3, 'x'));
    // Every link and special file is still there, and so is the link that now stands at tree/swap.
    for (const char* kept : {"tree/link_file.txt", "tree/link_dir", "tree/fifo", "tree/sock", "tree/swap", "outside"})
        EXPECT_TRUE(Exists(QString::fromLatin1(kept))) << kept;
    EXPECT_FALSE(Exists(QStringLiteral("tree/a.txt")));
}

// After the listing, another file is renamed over a listed one before its
// first pass (over the junk name its folder's purge gave it), and a listed
// subfolder is swapped for another real folder: neither newcomer is
// touched, and the report says so.
TEST_F(RunSafetyTest, AFileOrFolderPutInPlaceOfAListedOneIsLeftAlone) {
    drive.makeFile(QStringLiteral("tree/a.txt"), 3);
    drive.makeFile(QStringLiteral("tree/b.txt"), 3);
    drive.makeFile(QStringLiteral("tree/sub/c.txt"), 3);
    drive.makeFile(QStringLiteral("outside/newcomer.txt"), QByteArray("not selected"));
    drive.makeFile(QStringLiteral("outside/folder/d.txt"), QByteArray("not selected either"));
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), true);

    bool swapped = false;
    QString bOnDisk;
    SetDoEventsHook([&]() {
        if (swapped || !report().IsRunning() || report().lngNumFilesPurged != 1) return;
        swapped = true;
        // At this point tree holds one file: b.txt, already renamed by its folder's purge, so its
        // on-disk name is no longer b.txt.
        const QStringList left = QDir(drive.native(QStringLiteral("tree"))).entryList(QDir::Files);
        ASSERT_EQ(left.size(), 1);
        bOnDisk = QStringLiteral("tree/") + left.first();
        ASSERT_NE(left.first(), QStringLiteral("b.txt")) << "hidden with a.txt";
        // ::rename replaces the file at b's current hidden name with the outside file, after the
        // listing and before b's first pass.
        ASSERT_TRUE(::rename(QFile::encodeName(drive.native(QStringLiteral("outside/newcomer.txt"))).constData(),
                             QFile::encodeName(drive.native(bOnDisk)).constData()) == 0);
        // The listed sub folder is moved aside and a real folder from outside is put in its place,
        // so only the folder's identity has changed, not its path.
        ASSERT_TRUE(QFile::rename(drive.native(QStringLiteral("tree/sub")), drive.native(QStringLiteral("moved"))));
        ASSERT_TRUE(QFile::rename(drive.native(QStringLiteral("outside/folder")), drive.native(QStringLiteral("tree/sub"))));
    });
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}));
    Purge();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(swapped);

    const QString text = report().ReportText();
    // Opening b finds a different file at its place and refuses it: the line comes right after
    // a.txt and the newcomer is not written.
    EXPECT_TRUE(text.contains(QStringLiteral("a.txt (3 bytes) purging purged\r\nb.txt: unable to open file for writing.\r\n")))
        << text.toStdString();
    // The replaced folder is named with its reason and left unpurged, and none of its files shows
    // in the report.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\tree\\sub\\: folder was moved or replaced during the run, not purged.\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("d.txt")));
    // Not ours: it keeps the name it was given, and is never given b.txt's.
    EXPECT_EQ(ReadNative(drive.native(bOnDisk)), QByteArray("not selected"));
    EXPECT_FALSE(Exists(QStringLiteral("tree/b.txt")));
    // The folder put in sub's place keeps its file, and the real sub, now moved, keeps c.txt.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("tree/sub/d.txt"))), QByteArray("not selected either"));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("moved/c.txt"))), QByteArray(3, 'x'));
    EXPECT_FALSE(Exists(QStringLiteral("tree/a.txt")));
}

// "Delete empty folders" over a drive's root removes the empty folders of
// the user's tree, but never the drive's Recycle Bin or the trash's own
// folders, empty as they are.
TEST_F(RunSafetyTest, EmptyFolderRemovalSparesTheRecycleBinsOfTheTree) {
    // XDG_DATA_HOME is pointed into the test drive so the trash folders fall inside the selection.
    // Restore puts the old value back when the test ends, and unsets the variable when the saved
    // value is null.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(drive.native(QStringLiteral("home/share"))));
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isNull()) qunsetenv("XDG_DATA_HOME");
            else qputenv("XDG_DATA_HOME", value);
        }
    } restore{savedDataHome};
    // Every one of these folders is empty, so only the rule that spares recycle and trash folders
    // keeps them.
    drive.makeFolder(QStringLiteral("$RECYCLE.BIN"));
    drive.makeFolder(QStringLiteral("home/share/Trash/files"));
    drive.makeFolder(QStringLiteral("home/share/Trash/info"));
    drive.makeFile(QStringLiteral("docs/a.txt"), 3);
    drive.makeFolder(QStringLiteral("docs/empty"));
    // The whole drive root is selected, with subfolders.
    Select(drive.path(), QStringLiteral("*.*"), true);

    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}));
    Purge();
    EXPECT_TRUE(boxes.allShown());
    // docs is gone: a.txt was purged, then docs/empty and docs were removed as empty, while the
    // bins beside them stayed.
    EXPECT_FALSE(Exists(QStringLiteral("docs"))) << report().ReportText().toStdString();
    for (const char* kept : {"$RECYCLE.BIN", "home/share/Trash/files", "home/share/Trash/info"})
        EXPECT_TRUE(Exists(QString::fromLatin1(kept))) << kept;
}

TEST_F(RunSafetyTest, AFolderThatCannotBeReadIsNamedAndTheWalkGoesOn) {
    drive.makeFile(QStringLiteral("tree/a.txt"), 3);
    drive.makeFile(QStringLiteral("tree/locked/x.txt"), 3);
    drive.makeFile(QStringLiteral("tree/open/y.txt"), 3);
    // The scripted platform refuses to read tree\locked, so both the listing and the purge meet an
    // unreadable folder in the middle of the walk.
    os.deniedFolders << drive.path(QStringLiteral("tree\\locked"));
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.txt"), true);

    ScriptedMsgBox boxes;
    // The listing asks two questions; the second is answered No.
    boxes.expect(QStringLiteral("List and estimate time"), {}, vbYes);
    boxes.expect(QStringLiteral("List folder names?"), {}, vbNo);
    List();
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("T:\\tree\\\r\na.txt (")));
    // The refused folder gets its own line, and the next folder, open, follows it directly, so the
    // walk did not stop.
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("T:\\tree\\locked\\: folder cannot be read, not listed.\r\n"
                                                              "T:\\tree\\open\\\r\ny.txt (")))
        << report().ReportText().toStdString();

    boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}));
    Purge();
    const QString text = report().ReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nT:\\tree\\locked\\: folder cannot be read, not purged.\r\n"
                                             "\r\nT:\\tree\\open\\\r\ny.txt (3 bytes) purging purged\r\n")))
        << text.toStdString();
    // Two files: a.txt and y.txt. x.txt inside the locked folder is neither counted nor purged.
    EXPECT_TRUE(text.contains(QStringLiteral("Number of files: 2\r\nNumber of files purged: 2\r\n")));
    // The locked folder and its file stay whole, while open, emptied by the purge, is removed.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("tree/locked/x.txt"))), QByteArray(3, 'x'));
    EXPECT_TRUE(Exists(QStringLiteral("tree/locked")));
    EXPECT_FALSE(Exists(QStringLiteral("tree/open")));
}

TEST_F(RunSafetyTest, AFileOfFiveGibibytesIsListedWithItsRealSize) {
    drive.makeFile(QStringLiteral("huge/small.txt"), 1);
    QFile big(drive.native(QStringLiteral("huge/big.dat")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing a new empty file to 5 GiB makes a sparse file where the file system allows one;
    // otherwise the test is skipped.
    if (!big.resize(qint64(5) << 30)) GTEST_SKIP() << "no sparse file of 5 GiB here";
    big.close();
    SetDay(drive.native(QStringLiteral("huge/big.dat")), QDate(2025, 2, 3));
    Select(drive.path(QStringLiteral("huge\\")), QStringLiteral("*.*"), false);
    List();
    const QString text = report().ReportText();
    // 5 << 30 is 5,368,709,120 bytes; divided by 1024 twice that is 5,120 Mb, shown with two
    // decimals.
    EXPECT_TRUE(text.contains(QStringLiteral("big.dat (") + FileDate(QDate(2025, 2, 3)) + QStringLiteral(", 5,120.00 Mb)   \r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sum of file sizes: 5,120.00 Mb\r\n"))) << text.toStdString();
    // The total is 5,368,709,121 bytes with small.txt, more than 32 bits can hold, so the size was
    // not cut short anywhere on its way.
    EXPECT_DOUBLE_EQ(report().dblTotalBytesPurged, double(qint64(5) << 30) + 1);
}

TEST_F(RunSafetyTest, EmptyFolderRemovalTakesOnlyAnEmptyRealFolder) {
    platform::Platform& p = platform::current();
    int error = 0;
    drive.makeFolder(QStringLiteral("empty"));
    // The upper-case name with a trailing backslash still finds and removes the lower-case folder.
    EXPECT_TRUE(p.removeEmptyFolder(drive.path(QStringLiteral("EMPTY\\")), error));
    EXPECT_FALSE(Exists(QStringLiteral("empty")));

    // A folder that holds only a dot file is not empty: ENOTEMPTY. A folder that holds only a fifo
    // is refused as well, and the fifo stays.
    drive.makeFile(QStringLiteral("hidden/.h"), 1);
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(QStringLiteral("hidden")), error));
    EXPECT_EQ(error, ENOTEMPTY);
    drive.makeFolder(QStringLiteral("special"));
    Fifo(QStringLiteral("special/fifo"));
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(QStringLiteral("special")), error));
    EXPECT_TRUE(Exists(QStringLiteral("special/fifo")));

    // A link to a folder is refused with ELOOP, and so is a real folder reached through that link.
    // Both link and target stay.
    drive.makeFolder(QStringLiteral("target/inner"));
    Link(drive.native(QStringLiteral("target")), QStringLiteral("link"));
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(QStringLiteral("link")), error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(QStringLiteral("link\\inner")), error));
    EXPECT_TRUE(Exists(QStringLiteral("link")));
    EXPECT_TRUE(Exists(QStringLiteral("target/inner")));

    // The drive's root is refused with EPERM and a missing folder with ENOENT. error is set again
    // by each failing call.
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(), error));
    EXPECT_EQ(error, EPERM);
    EXPECT_FALSE(p.removeEmptyFolder(drive.path(QStringLiteral("missing")), error));
    EXPECT_EQ(error, ENOENT);
}
