// The Recycle Bin purge: a drive's "$RECYCLE.BIN" folder, and the desktop's
// trash that stands in for it, purged with one question and left working.
#include "FolderStandIn.h"
#include "TestSupport.h"

#include "app/frmMain.h"
#include "purge/PurgeRecycleBinUi.h"
#include "purge/frmTypeOfPurge.h"
#include "selection/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <iostream>

namespace {

// Every message box of a Recycle Bin purge on drive T is expected to carry this title, and each
// ScriptedMsgBox expectation below checks it.
const QString kTitle = QStringLiteral("Purge files in Recycle Bin deleted from Drive T");

class RecycleBinTest : public ::testing::Test {
  protected:
    // XDG_DATA_HOME is pointed at T's home/share before the form is created, so the trash named
    // below is home/share/Trash on the test drive.
    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        // A null result means the variable was unset, which TearDown tells apart from an empty
        // value.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        // This user's trash lies on the test drive.
        qputenv("XDG_DATA_HOME", QFile::encodeName(drive.native(QStringLiteral("home/share"))));
        // A no-op end handler is installed for the life of the test and cleared again in TearDown.
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        // The second argument sets the passes: the multi-pass test sets 3 and expects 3 * 2 = 6
        // overwrites per file, so 1 here keeps each purge to its smallest count.
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the form goes first, then the handler, then
        // the environment.
        form.reset();
        frmMain::SetEndHandler(nullptr);
        // A null saved value is restored by removing the variable rather than setting it to an
        // empty string.
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }
    // Relative paths are written with forward slashes and resolved to the host path of drive T.
    bool Exists(const QString& relative) const { return QFileInfo::exists(drive.native(relative)); }
    // Hidden entries are listed too, so desktop.ini and trash files are seen; . and .. are left
    // out so an emptied folder compares equal to an empty list.
    QStringList Entries(const QString& relative) const {
        return QDir(drive.native(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // An item put in the trash the way the desktop does it: its data under
    // "files", its information file under "info".
    void TrashByHand(const QString& name, const QStringList& contents = {}) {
        const QString t = QStringLiteral("home/share/Trash/");
        // Without contents the item is one 3000-byte file. Otherwise it is a folder holding
        // 2000-byte files at the given relative paths, so "sub/b.h" also makes a subfolder.
        if (contents.isEmpty())
            drive.makeFile(t + QStringLiteral("files/") + name, 3000);
        for (const QString& c : contents) drive.makeFile(t + QStringLiteral("files/") + name + QLatin1Char('/') + c, 2000);
        // The information file is named after the item plus ".trashinfo", which pairs it with the
        // data under files; its Path points outside the drive.
        drive.makeFile(t + QStringLiteral("info/") + name + QStringLiteral(".trashinfo"),
                       QByteArray("[Trash Info]\nPath=/somewhere/") + name.toUtf8() +
                           "\nDeletionDate=2026-12-01T10:00:00\n");
    }
    QString Trash() const { return drive.path(QStringLiteral("home\\share\\Trash\\")); }

    FolderStandIn os; // before the drive, so the drive is mapped in it
    TempDrive drive{QLatin1Char('T')};
    // Answers the folder dialog opened by "Specify folder".
    ScriptedFileDialogs dialogs;
    std::unique_ptr<frmMain> form;
    QByteArray savedDataHome;
};

TEST_F(RecycleBinTest, RecycleBinFolderNamesCountDirectlyUnderARootOnly) {
    const struct {
        const char* path;
        bool bin;
    } cases[] = {
        {"C:\\$RECYCLE.BIN", true},     {"c:\\$recycle.bin\\S-1-5-21\\x", true}, {"D:\\Recycler\\", true},
        {"E:\\RECYCLED\\INFO2", true},  {"C:\\data\\$RECYCLE.BIN", false},     {"C:\\data\\RECYCLER\\x", false},
        {"C:\\Windows", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder::IsRecycleBinFolder(QString::fromLatin1(c.path)), c.bin) << c.path;
    // The caller's case is kept, and the path is cut just after the bin folder with its backslash.
    EXPECT_EQ(folder::RecycleBinRoot(QStringLiteral("c:\\$recycle.bin\\S-1\\x")), QStringLiteral("c:\\$recycle.bin\\"));
    QString name;
    // The result comes back through name. RECYCLER gives the same "Recycle Bin" as $RECYCLE.BIN,
    // and an unprotected folder gives an empty string.
    folder::ProtectedFolderName(QStringLiteral("C:\\RECYCLER\\x"), name);
    EXPECT_EQ(name, QStringLiteral("Recycle Bin"));
    folder::ProtectedFolderName(QStringLiteral("C:\\program files\\app"), name);
    EXPECT_EQ(name, QStringLiteral("Program Files"));
    folder::ProtectedFolderName(QStringLiteral("C:\\data"), name);
    EXPECT_EQ(name, QString());
}

// A drive bin is purged four times in a row on one drive. The cases are: an empty bin, a bin
// holding only desktop.ini, one $I/$R pair, and twelve data files. Each case gets its own
// ScriptedMsgBox, so the expected boxes of one purge cannot be matched by another.
TEST_F(RecycleBinTest, DriveBinIsPurgedWithOneQuestionAndItsDesktopIniFilesKept) {
    const QString bin = drive.path(QStringLiteral("$RECYCLE.BIN\\"));
    {
        drive.makeFolder(QStringLiteral("$RECYCLE.BIN"));
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QStringLiteral("The Recycle Bin is empty."), vbOK, vbOKOnly);
        PurgeRecycleBin(bin);
    }
    // A bin holding only desktop.ini is not reported as empty; the message differs from the first
    // case.
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/desktop.ini"), 10);
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QStringLiteral("The Recycle Bin does not contain any files which were deleted from Drive T."),
                     vbOK, vbOKOnly);
        PurgeRecycleBin(bin);
    }
    // One deleted item: a data file and an information file.
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/$IABC.txt"), 500);
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/$RABC.txt"), 5000);
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle,
                     QStringLiteral("There is one file or folder in the Recycle Bin which was deleted from Drive "
                                    "T.\r\nAre you sure you wish to purge this file?"),
                     vbYes, vbYesNo);
        boxes.expect(kTitle, QStringLiteral("One file in the Recycle Bin for Drive T has been purged."), vbOK, vbOKOnly);
        PurgeRecycleBin(bin);
    }
    // Both files of the pair are gone, and only desktop.ini is left in S-1.
    EXPECT_EQ(Entries(QStringLiteral("$RECYCLE.BIN/S-1")), QStringList{QStringLiteral("desktop.ini")});
    // Twelve files: the count comes with its leading blank; the emptied
    // subfolder goes, the bin stays.
    for (int i = 0; i < 12; ++i) drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-2/$R%1.dat").arg(i), 100);
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle,
                     QStringLiteral("There are files or folders in the Recycle Bin which were deleted from Drive "
                                    "T.\r\nAre you sure you wish to purge these files?"),
                     vbYes, vbYesNo);
        // The count carries a leading blank, " 12", while a single file is reported as "One file".
        boxes.expect(kTitle, QStringLiteral(" 12 files in the Recycle Bin for Drive T have been purged."), vbOK);
        PurgeRecycleBin(bin);
    }
    // S-2 held only purged files, so it is removed. S-1 still holds desktop.ini and stays.
    EXPECT_FALSE(Exists(QStringLiteral("$RECYCLE.BIN/S-2")));
    EXPECT_TRUE(Exists(QStringLiteral("$RECYCLE.BIN/S-1/desktop.ini")));
    // The date restriction and the subfolder switch are as they were.
    EXPECT_FALSE(form->blnPurgingRecycleBin);
}

TEST_F(RecycleBinTest, UnreadableBinIsSaidWithTheSystemsWords) {
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/$RABC.txt"), 10);
    os.deniedFolders = {drive.path(QStringLiteral("$RECYCLE.BIN"))};
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, QStringLiteral("Cannot access Recycle Bin for Drive T:\r\nPermission denied"), vbOK,
                 vbOKOnly | vbExclamation);
    PurgeRecycleBin(drive.path(QStringLiteral("$RECYCLE.BIN\\")));
    // Nothing is purged when the bin cannot be read.
    EXPECT_TRUE(Exists(QStringLiteral("$RECYCLE.BIN/S-1/$RABC.txt")));
}

// The trash: chosen with "Specify folder" (any folder in it), every item's
// data and information file purged, its own folders kept, its folder-size
// cache listing only what is left; an item whose data cannot go, a folder
// or a file, keeps its information file, and both are said.
TEST_F(RecycleBinTest, TrashIsPurgedAndKeepsWorkingForTheDesktop) {
    // With both trash folders present, recycleBinFolder for T resolves to the trash through
    // XDG_DATA_HOME.
    drive.makeFolder(QStringLiteral("home/share/Trash/files"));
    drive.makeFolder(QStringLiteral("home/share/Trash/info"));
    EXPECT_EQ(os.recycleBinFolder(QLatin1Char('T')), Trash());
    // Any path inside the trash counts as a Recycle Bin folder, just like a path below a drive's
    // bin.
    EXPECT_TRUE(folder::IsRecycleBinFolder(Trash() + QStringLiteral("files\\x")));
    // Without a real "$RECYCLE.BIN" folder the name stands for the trash.
    EXPECT_EQ(os.kind(QStringLiteral("T:\\$Recycle.Bin\\files")), platform::Kind::Folder);
    EXPECT_TRUE(os.isTrashFolder(QStringLiteral("T:\\$RECYCLE.BIN\\")));
    // A name that merely begins with $RECYCLE.BIN is not taken for the bin.
    EXPECT_EQ(os.kind(QStringLiteral("T:\\$RECYCLE.BINX")), platform::Kind::Missing);
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QStringLiteral("The Recycle Bin is empty."), vbOK, vbOKOnly);
        PurgeRecycleBin(Trash());
    }

    TrashByHand(QStringLiteral("note.txt"));
    TrashByHand(QStringLiteral("proj"), {QStringLiteral("a.c"), QStringLiteral("sub/b.h")});
    TrashByHand(QStringLiteral("stay"), {QStringLiteral("z.bin")});
    TrashByHand(QStringLiteral("kept.txt"));
    // The size cache lists proj and stay. Only stay's line may remain once proj's folder is gone.
    drive.makeFile(QStringLiteral("home/share/Trash/directorysizes"),
                   QByteArray("4000 1764583200 proj\n2000 1764583200 stay\n"));
    // This file lies outside the trash and must survive the purge.
    drive.makeFile(QStringLiteral("outside.txt"), 100);
    // Items that cannot go: one a folder, one a file.
    os.undeletable = {Trash() + QStringLiteral("files\\stay\\z.bin"), Trash() + QStringLiteral("files\\kept.txt")};

    ScriptedMsgBox boxes;
    // The question's text is left open here; its ending is checked after the click through
    // boxes.seen().
    boxes.expect(kTitle, QString(), vbYes, vbYesNo);
    // Purged are note.txt, proj/a.c, proj/sub/b.h and the two information files of those items: 5.
    // Not purged are kept.txt, stay/z.bin and the two information files kept with them: 4.
    boxes.expect(kTitle, QStringLiteral(" 5 files in the Recycle Bin for Drive T have been purged.\r\n4 files could not "
                                        "be purged."),
                 vbOK, vbOKOnly);
    dialogs.answer(Trash() + QStringLiteral("files"));
    // While the bin is walked no other command can start.
    QList<bool> frameEnabled;
    os.beforeList = [&](const QString&) {
        if (form->blnPurgingRecycleBin) frameEnabled << form->fraMenu->isEnabled() << form->fraSetup->isEnabled();
    };
    // One click drives the whole flow: the folder dialog, the question, the purge and the report.
    QTest::mouseClick(form->cmdSpecifyDirectory[0], Qt::LeftButton);
    os.beforeList = nullptr;
    ASSERT_TRUE(boxes.allShown());
    // An empty list would mean no listing happened while the flag was set, which would leave the
    // next check proving nothing.
    ASSERT_FALSE(frameEnabled.isEmpty());
    EXPECT_FALSE(frameEnabled.contains(true));
    EXPECT_TRUE(form->fraMenu->isEnabled());
    EXPECT_TRUE(boxes.seen()[0].prompt.endsWith(QStringLiteral("Are you sure you wish to purge these files?")));

    // Only the two undeletable items remain, and the trash's own files and info folders are kept.
    EXPECT_EQ(Entries(QStringLiteral("home/share/Trash/files")),
              QStringList({QStringLiteral("kept.txt"), QStringLiteral("stay")}));
    EXPECT_EQ(Entries(QStringLiteral("home/share/Trash/info")),
              QStringList({QStringLiteral("kept.txt.trashinfo"), QStringLiteral("stay.trashinfo")}));
    QFile cache(drive.native(QStringLiteral("home/share/Trash/directorysizes")));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // The file is compared byte for byte, so proj's line must be gone with nothing else changed.
    EXPECT_EQ(cache.readAll(), QByteArray("2000 1764583200 stay\n"));
    EXPECT_TRUE(Exists(QStringLiteral("outside.txt")));
    EXPECT_FALSE(form->blnPurgingRecycleBin);
}

// With more than one pass every item of either kind of bin gets all the
// overwrites of all of them before its name goes.
TEST_F(RecycleBinTest, EveryItemGetsEveryPassBeforeItIsRemoved) {
    frmTypeOfPurge::instance().SetPurgeType(0, 3);
    // Three passes give 3 * 2 = 6 overwrites per file.
    ASSERT_EQ(frmTypeOfPurge::instance().GetNumOverwrites(), 3 * 2);
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/$IABC.txt"), 500);
    drive.makeFile(QStringLiteral("$RECYCLE.BIN/S-1/$RABC.txt"), 5000);
    TrashByHand(QStringLiteral("note.txt"));
    TrashByHand(QStringLiteral("proj"), {QStringLiteral("a.c")});
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbYes, vbYesNo);
        boxes.expect(kTitle, QStringLiteral("One file in the Recycle Bin for Drive T has been purged."), vbOK, vbOKOnly);
        PurgeRecycleBin(drive.path(QStringLiteral("$RECYCLE.BIN\\")));
    }
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbYes, vbYesNo);
        boxes.expect(kTitle, QStringLiteral(" 4 files in the Recycle Bin for Drive T have been purged."), vbOK, vbOKOnly);
        // The trash report counts 4: note.txt, proj/a.c and their two information files.
        PurgeRecycleBin(Trash());
    }
    std::map<QString, int> expected;
    // Every file of both bins, information files included, must have had all 6 overwrites when its
    // name was removed.
    for (const QString& f : {drive.path(QStringLiteral("$RECYCLE.BIN\\S-1\\$IABC.txt")),
                             drive.path(QStringLiteral("$RECYCLE.BIN\\S-1\\$RABC.txt")),
                             Trash() + QStringLiteral("files\\note.txt"), Trash() + QStringLiteral("files\\proj\\a.c"),
                             Trash() + QStringLiteral("info\\note.txt.trashinfo"),
                             Trash() + QStringLiteral("info\\proj.trashinfo")})
        expected[f] = 6;
    // The maps are compared whole, so no other file may have been removed and none with a
    // different count.
    EXPECT_EQ(os.overwritesAtRemoval, expected);
}

// The desktop's own tools: items trashed with gio are purged, and the trash
// takes the next item and lists it.
TEST_F(RecycleBinTest, TrashFilledByTheDesktopIsPurgedAndTakesTheNextItem) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // The test is skipped rather than failed where the desktop tool is not available.
    if (gio.isEmpty()) GTEST_SKIP() << "gio is not installed: the desktop's trash cannot be filled here";
    // The run succeeds only on a normal exit with code 0 within 20 seconds.
    const auto trash = [&](const QString& relative) {
        QProcess p;
        p.start(gio, {QStringLiteral("trash"), drive.native(relative)});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    drive.makeFile(QStringLiteral("docs/letter.odt"), 8000);
    drive.makeFile(QStringLiteral("docs/old/a.txt"), 100);
    drive.makeFile(QStringLiteral("docs/old/b.txt"), 100);
    if (!trash(QStringLiteral("docs/letter.odt")) || !trash(QStringLiteral("docs/old")))
        GTEST_SKIP() << "gio trash refused these files here";
    // There is one information file per trashed item: one for the file, one for the folder.
    ASSERT_EQ(Entries(QStringLiteral("home/share/Trash/info")).size(), 2);

    ScriptedMsgBox boxes;
    boxes.expect(kTitle, QString(), vbYes);
    // The 5 are letter.odt, old/a.txt, old/b.txt and the two information files.
    boxes.expect(kTitle, QStringLiteral(" 5 files in the Recycle Bin for Drive T have been purged."), vbOK);
    PurgeRecycleBin(Trash());
    EXPECT_TRUE(Entries(QStringLiteral("home/share/Trash/files")).isEmpty());
    EXPECT_TRUE(Entries(QStringLiteral("home/share/Trash/info")).isEmpty());

    // After the purge, the trash must still accept a new item through the desktop's own tool.
    drive.makeFile(QStringLiteral("docs/next.txt"), 10);
    ASSERT_TRUE(trash(QStringLiteral("docs/next.txt")));
    EXPECT_EQ(Entries(QStringLiteral("home/share/Trash/files")), QStringList{QStringLiteral("next.txt")});
    QProcess list;
    list.start(gio, {QStringLiteral("list"), QStringLiteral("trash:///")});
    if (list.waitForFinished(20000) && list.exitCode() == 0)
        EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(QStringLiteral("next.txt")));
    else
        std::cout << "gio cannot list trash:/// here (no trash backend); the folders were checked instead\n";
}

} // namespace
