// The whole journeys through the main window's "List and estimate time" and
// "Purge files", with the report they leave in the window and on the
// clipboard, byte for byte.
#include "RunFixture.h"

#include "support/Language.h"

#include <QRegularExpression>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// This closes every listing when no purge speed has been measured for drive T, so no estimate can
// be given.
const QString kNoEstimate = QStringLiteral("For an estimate of the purge time test the purge speed for Drive T then relist.");
// This is asked before listing with subfolders while drive T's speed is unmeasured; answering Yes
// lists without an estimate.
const QString kNotMeasured =
    QStringLiteral("The purge speed has not been measured for drive T.\r\nFor an estimate of the purge time test the purge "
                   "speed for this drive then relist.\r\nDo you wish to list subfolders without getting an estimate of "
                   "purge time?");

class JourneyTest : public RunTest {};

} // namespace

TEST_F(JourneyTest, ListingWithFileNames) {
    drive.makeFile(QStringLiteral("data/a.txt"), 100);
    drive.makeFile(QStringLiteral("data/b.txt"), 2048);
    // SetDay sets both times to noon on the given day, so the listed date does not depend on the
    // time zone's edge.
    SetDay(drive.native(QStringLiteral("data/a.txt")), QDate(2025, 1, 15));
    SetDay(drive.native(QStringLiteral("data/b.txt")), QDate(2024, 7, 1));
    Select(drive.path(QStringLiteral("data\\")), QStringLiteral("*.*"), false);
    // This lists one folder without subfolders, so no message box is asked.
    List();

    // a.txt stays in bytes, while b.txt's 2048 bytes show as 2.00 Kb. The sum is 2148 / 1024 =
    // 2.098, shown as "2.10 Kb". Only a.txt's line ends in three spaces.
    const QString expected = QStringLiteral("T:\\data\\\r\n") + QStringLiteral("a.txt (") + FileDate(QDate(2025, 1, 15)) +
                             QStringLiteral(", 100 bytes)   \r\n") + QStringLiteral("b.txt (") +
                             FileDate(QDate(2024, 7, 1)) + QStringLiteral(", 2.00 Kb)\r\n\r\n") +
                             QStringLiteral("Number of files *.*: 2\r\n") + QStringLiteral("Sum of file sizes: 2.10 Kb\r\n\r\n") +
                             kNoEstimate;
    EXPECT_EQ(report().ReportText(), expected);
    EXPECT_EQ(Clipboard(), expected);
    EXPECT_EQ(report().windowTitle(), QStringLiteral("List all files"));
    EXPECT_TRUE(report().isVisible());
    EXPECT_TRUE(report().cmdClose->isVisible());
    EXPECT_TRUE(report().cmdCopyToClipboard->isVisible());
    // Once the listing has finished, Stop and Pause are hidden and Close and Copy are left.
    EXPECT_FALSE(report().cmdStop->isVisible());
    EXPECT_FALSE(report().cmdPauseContinue->isVisible());
    // The main window's menu is usable again after the run.
    EXPECT_TRUE(form->fraMenu->isEnabled());
    // Nothing was touched.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("data/a.txt"))), QByteArray(100, 'x'));
}

TEST_F(JourneyTest, ListingWithFolderNamesOnly) {
    // More than 100 files: the folder names alone are listed.
    for (int i = 0; i < 101; ++i)
        drive.makeFile(QStringLiteral("tree/%1/f%2.txt").arg(i < 60 ? QStringLiteral("one") : QStringLiteral("two")).arg(i), 1);
    drive.makeFile(QStringLiteral("tree/top.dat"), 1);
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.txt"), true);
    ScriptedMsgBox boxes;
    // Yes lists without an estimate. The flags must match what the box is shown with.
    boxes.expect(QStringLiteral("List and estimate time"), kNotMeasured, vbYes, vbYesNoCancel | vbQuestion);
    // No to suppressing means the folder names are listed, but with over 100 files no file lines
    // appear.
    boxes.expect(QStringLiteral("List folder names?"), QStringLiteral("Suppress display of folder names?"), vbNo,
                 vbYesNoCancel | vbQuestion);
    List();
    // Folder-name listings write "Number of files:" without the spec.
    const QString expected = QStringLiteral("T:\\tree\\one\\\r\nT:\\tree\\two\\\r\n\r\n") +
                             QStringLiteral("Number of files: 101\r\n") +
                             QStringLiteral("Sum of file sizes: 101 bytes\r\n\r\n") + kNoEstimate;
    EXPECT_EQ(report().ReportText(), expected);
    EXPECT_EQ(report().windowTitle(), QStringLiteral("List folders"));
    EXPECT_EQ(Clipboard(), expected);
}

TEST_F(JourneyTest, ListingWithDotsEndsWithTheSummaryAlone) {
    drive.makeFile(QStringLiteral("tree/a.txt"), 10);
    drive.makeFile(QStringLiteral("tree/sub/b.txt"), 20);
    drive.makeFile(QStringLiteral("tree/sub/deeper/c.doc"), 30);
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), true);
    ScriptedMsgBox boxes;
    boxes.expect(QStringLiteral("List and estimate time"), kNotMeasured, vbYes);
    // Yes suppresses the folder names, so only the summary is left: 10 + 20 + 30 = 60 bytes.
    boxes.expect(QStringLiteral("List folder names?"), QStringLiteral("Suppress display of folder names?"), vbYes);
    List();
    EXPECT_EQ(report().ReportText(), QStringLiteral("Number of files *.*: 3\r\nSum of file sizes: 60 bytes\r\n\r\n") +
                                         kNoEstimate);
    EXPECT_EQ(report().windowTitle(), QStringLiteral("Estimate purge time"));
    // The dots label must be hidden once the listing has finished.
    EXPECT_FALSE(report().lblDots->isVisible());
}

TEST_F(JourneyTest, PurgeWithSubfoldersExclusionReadOnlyAndProgressMarks) {
    drive.makeFile(QStringLiteral("tree/big.dat"), 204800);
    drive.makeFile(QStringLiteral("tree/ro.txt"), 10);
    MakeReadOnly(drive.native(QStringLiteral("tree/ro.txt")));
    drive.makeFile(QStringLiteral("tree/sub/tool.exe"), 5);
    drive.makeFile(QStringLiteral("tree/sub/tool2.exe"), 5);
    // An empty folder, for the delete-empty-folders option to remove.
    drive.makeFolder(QStringLiteral("tree/empty"));
    // Four passes, which the report states as "4 times" and which yield four marks.
    frmTypeOfPurge::instance().SetPurgeType(0, 4);
    Select(drive.path(QStringLiteral("tree\\")), QStringLiteral("*.*"), true);

    ScriptedMsgBox boxes;
    // This comes first and is answered Yes. The flags asked for are Yes/No/Cancel with a question
    // icon.
    boxes.expect(QStringLiteral("Purge files"), Language::ProgramText(29) + QStringLiteral(" T:\\tree\\ ?"), vbYes,
                 vbYesNoCancel | vbQuestion);
    // This is answered No for the first exe file. No second box is scripted, so tool2.exe must be
    // refused without being asked.
    boxes.expect(QStringLiteral("Purge query"),
                 QStringLiteral("T:\\tree\\sub\\tool.exe\r\n\r\nYou have requested to purge a file with an \"exe\" "
                                "extension.\r\nDo you wish to allow all files with this extension to be purged?\r\n"
                                "(Permission lasts only during the course of this operation.)"),
                 vbNo, vbYesNoCancel | vbDefaultButton2);
    ScriptedModal modal;
    modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders")}, true, [](frmPurgeConfirmation& c) {
        // ro.txt, big.dat and the two exe files make four; the empty folder holds none.
        EXPECT_EQ(c.lblMessage->text(),
                  QStringLiteral("Are you sure that you want to purge all 4 files in \r\nT:\\tree\\\r\nand all files in all "
                                 "subfolders?\r\nThis will permanently destroy all data in these four files."));
        EXPECT_EQ(c.cmdDoPurge->text(), QStringLiteral("Yes, purge these files"));
        EXPECT_TRUE(c.chkDeleteEmptyFolders->isVisible());
    }));
    // The marks as they stood after each pass.
    QStringList marks;
    // With the event interval at 0, this runs at every check. It keeps the last five characters of
    // the report whenever big.dat is listed, the tail has changed and it still shows a '_'.
    SetDoEventsHook([&]() {
        const QString& t = report().ReportText();
        const QString tail = t.right(5);
        if (t.contains(QStringLiteral("big.dat")) && (marks.isEmpty() || marks.last() != tail) &&
            tail.contains(QLatin1Char('_')))
            marks << tail;
    });
    Purge();
    SetDoEventsHook(nullptr);

    // Four files are counted, one is purged and one folder is removed. The read-only file and both
    // exe files each get their own reason line.
    const QString expected =
        Stamp() + QStringLiteral("Purging all files in T:\\tree\\\r\n(including all files in subfolders) \r\n") +
        QStringLiteral("using random bytes plus zeros 4 times.\r\n") + QStringLiteral("\r\nT:\\tree\\\r\n") +
        QStringLiteral("big.dat (204,800 bytes) purging  purged\r\n") +
        QStringLiteral("ro.txt (10 bytes) purging: file is a read-only file, not purged.\r\n(Perhaps file is in use by "
                       "another program.)\r\n") +
        QStringLiteral("\r\nFolder T:\\tree\\empty removed.\r\n") + QStringLiteral("\r\nT:\\tree\\sub\\\r\n") +
        QStringLiteral("tool.exe: \"exe\" files are not purged.\r\n") +
        QStringLiteral("tool2.exe: \"exe\" files are not purged.\r\n\r\n") + QStringLiteral("Number of files *.*: 4\r\n") +
        QStringLiteral("Number of files purged: 1\r\n") + QStringLiteral("Number of folders removed: 1\r\n") + Stamp();
    EXPECT_EQ(report().ReportText(), expected);
    EXPECT_EQ(Clipboard(), expected);
    // One '_' appears for each pass and is replaced by the pass number as that pass ends. The
    // finished tail has no '_' left, so it is not recorded.
    EXPECT_EQ(marks, (QStringList{QStringLiteral(" ____"), QStringLiteral(" 1___"), QStringLiteral(" 12__"),
                                  QStringLiteral(" 123_")}));
    // The title is left at the last folder walked.
    EXPECT_EQ(report().windowTitle(), QStringLiteral("T:\\tree\\sub"));
    EXPECT_EQ(report().lblPausedDone->text(), QStringLiteral("Done"));
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("tree\\big.dat"))), platform::Kind::Missing);
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("tree\\empty"))), platform::Kind::Missing);
    // The read-only file still holds its original 'x' bytes.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("tree/ro.txt"))), QByteArray(10, 'x'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("tree/sub/tool.exe"))), QByteArray(5, 'x'));
    // Files were deleted: the specification is cleared.
    EXPECT_TRUE(form->strFilespec.isEmpty());
    EXPECT_TRUE(boxes.allShown());
}

TEST_F(JourneyTest, PauseThenStopEndsThePurgeAfterTheCurrentFile) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) drive.makeFile(QStringLiteral("stop/") + QLatin1String(name), 5);
    Select(drive.path(QStringLiteral("stop\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    bool paused = false;
    SetDoEventsHook([&]() {
        // This acts only once, while the run is going and just after the first file is purged.
        if (paused || !report().IsRunning() || report().lngNumFilesPurged != 1) return;
        paused = true;
        EXPECT_EQ(report().cmdPauseContinue->text(), QStringLiteral("Pause at next purge"));
        EXPECT_FALSE(report().cmdStop->isVisible());
        QTest::mouseClick(report().cmdPauseContinue, Qt::LeftButton);
        EXPECT_EQ(report().lblPausedDone->text(), QStringLiteral("Paused"));
        EXPECT_EQ(report().cmdPauseContinue->text(), QStringLiteral("Continue"));
        // Stop is pressed while the run waits.
        QTimer::singleShot(20, []() {
            ASSERT_TRUE(report().cmdStop->isVisible());
            QTest::mouseClick(report().cmdStop, Qt::LeftButton);
        });
    });
    Purge();
    SetDoEventsHook(nullptr);
    // Only a.txt is counted, and after a stop there is no "purged" total line.
    const QString expected = Stamp() + QStringLiteral("Purging all files in T:\\stop\\\r\nusing random bytes plus zeros once.\r\n") +
                             QStringLiteral("\r\nT:\\stop\\\r\na.txt (5 bytes) purging purged\r\n\r\n") +
                             QStringLiteral("Number of files *.*: 1\r\n") +
                             QStringLiteral("Purge operation was stopped.\r\n\r\n") + Stamp();
    EXPECT_EQ(report().ReportText(), expected);
    EXPECT_EQ(report().lblPausedDone->text(), QStringLiteral("Stopped"));
    // The stop takes effect before b.txt, so both later files remain.
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("stop\\b.txt"))), platform::Kind::File);
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("stop\\c.txt"))), platform::Kind::File);
}

TEST_F(JourneyTest, AStopBetweenPassesEndsTheFilesOwnLineAndAPauseWaitsForItsResult) {
    // Stopped after the first of three passes: the file's result stays on
    // its line, behind the marks of the passes done.
    frmTypeOfPurge::instance().SetPurgeType(0, 3);
    // Files of 1 MiB each, 1,048,576 bytes, give the hook a chance to see the "1__" mark.
    drive.makeFile(QStringLiteral("passes/a.dat"), 1 << 20);
    drive.makeFile(QStringLiteral("passes/b.dat"), 1 << 20);
    Select(drive.path(QStringLiteral("passes\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    bool paused = false;
    SetDoEventsHook([&]() {
        // A report ending in "1__" means the first of three passes is done on a.dat.
        if (paused || !report().IsRunning() || !report().ReportText().endsWith(QStringLiteral("1__"))) return;
        paused = true;
        QTest::mouseClick(report().cmdPauseContinue, Qt::LeftButton);
        // Stop is pressed 20 ms later, while the pause is waiting.
        QTimer::singleShot(20, []() { QTest::mouseClick(report().cmdStop, Qt::LeftButton); });
    });
    Purge();
    SetDoEventsHook(nullptr);
    // The stopped file ends its own line with "not purged." after the mark, and it is counted as
    // one file.
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("\r\nT:\\passes\\\r\na.dat (1,048,576 bytes) purging 1__ not "
                                                              "purged.\r\n\r\nNumber of files *.*: 1\r\n")))
        << report().ReportText().toStdString();
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("passes\\b.dat"))), platform::Kind::File);

    // Paused once the last pass has taken the file: the run waits with the
    // file's line saying it was purged, not "purging".
    frmTypeOfPurge::instance().SetPurgeType(0, 1);
    drive.makeFile(QStringLiteral("gone/a.txt"), 5);
    drive.makeFile(QStringLiteral("gone/b.txt"), 5);
    Select(drive.path(QStringLiteral("gone\\")), QStringLiteral("*.*"), false);
    modal.then(Confirm({}));
    QString whilePaused;
    paused = false;
    SetDoEventsHook([&]() {
        // The moment a.txt has gone from disk, the pause is pressed.
        if (paused || !report().IsRunning() || os.kind(drive.path(QStringLiteral("gone\\a.txt"))) != platform::Kind::Missing)
            return;
        paused = true;
        QTest::mouseClick(report().cmdPauseContinue, Qt::LeftButton);
        QTimer::singleShot(20, [&]() {
            // The text box uses "\n", not "\r\n", so the captured text is checked with "\n".
            whilePaused = report().txbText->toPlainText();
            // Continue lets the run go on, and b.txt is purged as well.
            QTest::mouseClick(report().cmdPauseContinue, Qt::LeftButton);
        });
    });
    Purge();
    SetDoEventsHook(nullptr);
    ASSERT_TRUE(paused);
    EXPECT_TRUE(whilePaused.endsWith(QStringLiteral("a.txt (5 bytes) purging purged\n"))) << whilePaused.toStdString();
    EXPECT_EQ(report().lngNumFilesPurged, 2);
}

TEST_F(JourneyTest, ListingThatFillsTheBoxStopsWithCompleteLines) {
    // Two thousand one-byte files with four-digit names, enough to fill the report.
    for (int i = 0; i < 2000; ++i) drive.makeFile(QStringLiteral("many/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), 1);
    Select(drive.path(QStringLiteral("many\\")), QStringLiteral("*.txt"), false);
    ScriptedMsgBox boxes;
    // The single "Report buffer full" box is answered with OK.
    boxes.expect(QStringLiteral("Report buffer full"),
                 QStringLiteral("The output report buffer has been filled, so this report cannot continue."), vbOK, vbOKOnly);
    List();
    const QString text = report().ReportText();
    const qsizetype notes = text.indexOf(QStringLiteral("\r\n\r\nThe output report buffer was filled.\r\n"));
    ASSERT_GT(notes, 0);
    // The whole text, notes included, stays under kReportLimit.
    EXPECT_LT(text.size(), frmReport::kReportLimit);
    const QStringList lines = text.left(notes).split(kCrLf);
    EXPECT_EQ(lines.first(), QStringLiteral("T:\\many\\"));
    // Every file line must be complete, with today's date because the files were just made. A
    // cut-off line would fail this match.
    const QRegularExpression line(QStringLiteral("^f\\d{4}\\.txt \\(") + QRegularExpression::escape(FileDate(QDate::currentDate())) +
                                  QStringLiteral(", 1 bytes\\)   $"));
    // Index 0 is the folder header, so matching starts at 1.
    for (qsizetype i = 1; i < lines.size(); ++i) ASSERT_TRUE(line.match(lines[i]).hasMatch()) << lines[i].toStdString();
    const qint32 n = report().lngNumFilesProcessed;
    // The box filled partway, so some but not all files were listed.
    EXPECT_GT(n, 1500);
    EXPECT_LT(n, 2000);
    // The sum is n / 1024 with two decimals. For n = 1700 that is 1.66 Kb, and the listing ends as
    // stopped.
    EXPECT_EQ(text.mid(notes), QStringLiteral("\r\n\r\nThe output report buffer was filled.\r\n") +
                                   QStringLiteral("Note: Some files or folders were not listed.\r\n\r\n") +
                                   QStringLiteral("Number of files: %1\r\n").arg(QLocale().toString(n)) +
                                   QStringLiteral("Sum of file sizes: %1 Kb\r\n\r\n").arg(QLocale().toString(n / 1024.0, 'f', 2)) +
                                   QStringLiteral("Listing was stopped.\r\n\r\n"));
}

TEST_F(JourneyTest, PurgeThatFillsTheBoxGoesOnWithoutFileLines) {
    // Drive S is placed on /dev/shm when that folder exists and on the default location otherwise.
    TempDrive shm(QLatin1Char('S'), QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QString());
    ASSERT_TRUE(shm.ok());
    for (int i = 0; i < 1900; ++i) shm.makeFile(QStringLiteral("many/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), 1);
    Select(shm.path(QStringLiteral("many\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    const QString text = report().ReportText();
    const QString note = QStringLiteral("\r\n\r\nThe report buffer has been filled, so this report cannot continue.  The "
                                        "purge operation will continue, but without report of results for individual "
                                        "files.\r\n\r\n");
    const qsizetype at = text.indexOf(note);
    ASSERT_GT(at, 0);
    const QStringList lines = text.left(at).split(kCrLf);
    const QRegularExpression line(QStringLiteral("^f\\d{4}\\.txt \\(1 bytes\\) purging purged$"));
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines[4], QStringLiteral("S:\\many\\"));
    for (qsizetype i = 5; i < lines.size(); ++i) ASSERT_TRUE(line.match(lines[i]).hasMatch()) << lines[i].toStdString();
    // The file lines stop, but the totals cover all 1900 files: 1900 / 1024 = 1.855, shown as
    // "1.86 Kb".
    EXPECT_EQ(text.mid(at + note.size()), QStringLiteral("Number of files *.*: 1,900\r\nNumber of files purged: 1,900\r\n") +
                                              QStringLiteral("Sum of sizes of files purged: 1.86 Kb\r\n\r\n") + Stamp());
    EXPECT_EQ(report().lngNumFilesPurged, 1900);
    // Even the last file was purged after the report stopped listing files.
    EXPECT_EQ(os.kind(shm.path(QStringLiteral("many\\f1899.txt"))), platform::Kind::Missing);
}

// A name with bytes that are not UTF-8 is reported with those bytes as \xFF,
// apart from a name holding a real "?", in the box and on the clipboard.
TEST_F(JourneyTest, UndecodableBytesAreShownAsThemselves) {
    drive.makeFolder(QStringLiteral("odd"));
    // One name holds bytes that are not UTF-8, and the other holds a real '?'. Each must keep a
    // distinct rendering.
    for (const QByteArray& name : {QByteArray("bad\xff\xfename.txt"), QByteArray("bad?name.txt")}) {
        // Made with the bytes themselves: Qt would decode them first.
        const QByteArray path = QFile::encodeName(drive.native(QStringLiteral("odd/"))) + name;
        // O_EXCL makes creation fail if the name already exists, so each file is new.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        ::close(fd);
    }
    Select(drive.path(QStringLiteral("odd\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    modal.then(Confirm({}));
    Purge();
    const QString text = report().ReportText();
    // The undecodable bytes are written as \xFF and \xFE escapes, so the name is not merged with
    // the '?' one.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nbad\\xFF\\xFEname.txt (3 bytes) purging purged\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nbad?name.txt (3 bytes) purging purged\r\n"))) << text.toStdString();
    // The box shows the same text, with "\n" line ends.
    EXPECT_EQ(report().txbText->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(Clipboard(), text);
    // Both odd names were purged and deleted.
    EXPECT_TRUE(QDir(drive.native(QStringLiteral("odd"))).isEmpty());
}
