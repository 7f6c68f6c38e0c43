// "Purge folders" from the chosen top folder to the outcome: the warnings, the
// summary, the two passes, F10 and what is left on the disk.
#include "FolderPurgeFixture.h"
#include "run/FileOps.h"

// The date restriction is turned on with an early day number, yet all four files under a and b go.
// The summary says the restriction does not apply, and it offers OK/Cancel with Cancel as the
// default. Files outside the selection, c and keep.txt, stay.
TEST_F(FolderPurgeTest, PurgesTheSelectedSubfoldersWholeAndNothingElse) {
    MakeTree();
    form->blnDateRestriction = true; // does not apply: every file goes
    form->lngOnlyBeforeThisJDN = 2400000;
    ScriptedMsgBox boxes;
    const QString summary =
        QStringLiteral("Two folders will be purged:\r\nT:\\top\\a\r\nT:\\top\\b\r\n\r\nThe total size of the files to be "
                       "purged is over 11.9 Kb.\r\nNote that not all files in each folder were checked for size\r\nso "
                       "the actual total size may be MUCH greater than this.\r\n\r\nNote also that THE CURRENT DATE "
                       "RESTRICTION DOES NOT APPLY\r\nwhen purging folders.  ALL files in the selected subfolders\r\n(and "
                       "their subfolders) will be purged regardless of date.");
    boxes.expect(kTitle, Summary(summary), vbOK, vbOKCancel | vbDefaultButton2);
    boxes.expect(kTitle, Second(QStringLiteral("T:\\top"), QStringLiteral("Four files in two subfolders are to be purged.")),
                 vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a"), QStringLiteral("b")});

    EXPECT_FALSE(Exists(QStringLiteral("top/a")));
    EXPECT_FALSE(Exists(QStringLiteral("top/b")));
    EXPECT_TRUE(Exists(QStringLiteral("top/keep.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("top/c/4.txt")));
    // ab begins with "a", so a match on a plain prefix would take it. Only the exact folder names
    // are purged.
    EXPECT_TRUE(Exists(QStringLiteral("top/ab/5.txt"))); // begins like "a", is not "a"
    // The counting pass and the report agree on 4. The command button is enabled again once the
    // purge has finished.
    EXPECT_EQ(form->lngFolderPurgeCount, 4);
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 4);
    EXPECT_EQ(form->lblSubdirectories2->text(), QStringLiteral("Four files in two subfolders have been purged."));
    EXPECT_TRUE(form->lblLargePurgeMessage->text().startsWith(
        QStringLiteral("Two folders have been purged:\r\nT:\\top\\a\r\nT:\\top\\b\r\nThe total size of the files purged "
                       "was over 11.9 Kb.")))
        << form->lblLargePurgeMessage->text().toStdString();
    EXPECT_TRUE(form->cmdSpecifyDirectory[1]->isEnabled());
}

// Seven subfolders of 10 bytes each. With six selected, all six are listed. With seven, six are
// listed followed by "and 1 more.". The byte total is n*10: 60, then 70. Cancel on the summary
// keeps every file, and a fresh script is built each round.
TEST_F(FolderPurgeTest, SummaryListsSixFoldersAndCountsTheRest) {
    for (int i = 1; i <= 7; ++i) drive.makeFile(QStringLiteral("top/s%1/x.txt").arg(i), 10);
    for (const int n : {6, 7}) {
        QStringList names;
        QString listed;
        for (int i = 1; i <= n; ++i) {
            names << QStringLiteral("s%1").arg(i);
            if (i <= 6) listed += QStringLiteral("\r\nT:\\top\\s%1").arg(i);
        }
        ScriptedMsgBox boxes;
        boxes.expect(kTitle,
                     Summary(QStringLiteral("%1 folders will be purged:").arg(n == 6 ? QStringLiteral("Six")
                                                                                     : QStringLiteral("Seven")) +
                             listed + (n == 7 ? QStringLiteral("\r\nand 1 more.") : QString()) +
                             QStringLiteral("\r\n\r\nThe total size of the files to be purged is %1 bytes.").arg(n * 10)),
                     vbCancel);
        Run(QStringLiteral("top"), names);
    }
    EXPECT_TRUE(Exists(QStringLiteral("top/s1/x.txt")));
}

// 11 files in a plus 10 in b make 21, written "Twenty one". One extra file makes 22, written in
// digits. Cancel on the second box stops each round after counting, so lngFolderPurgeCount holds
// the count and no file is removed.
TEST_F(FolderPurgeTest, CountOfFilesIsInWordsUpToTwentyOneAndInDigitsAbove) {
    for (int i = 0; i < 11; ++i) drive.makeFile(QStringLiteral("top/a/%1.txt").arg(i), 1);
    for (int i = 0; i < 10; ++i) drive.makeFile(QStringLiteral("top/b/%1.txt").arg(i), 1);
    for (const auto& [total, sentence] :
         {std::pair{21, QStringLiteral("Twenty one files in two subfolders are to be purged.")},
          std::pair{22, QStringLiteral("22 files in two subfolders are to be purged.")}}) {
        if (total == 22) drive.makeFile(QStringLiteral("top/b/extra.txt"), 1);
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbOK);
        boxes.expect(kTitle, Second(QStringLiteral("T:\\top"), sentence), vbCancel);
        Run(QStringLiteral("top"), {QStringLiteral("a"), QStringLiteral("b")});
        EXPECT_EQ(form->lngFolderPurgeCount, total);
    }
    EXPECT_TRUE(Exists(QStringLiteral("top/a/0.txt"))); // cancelled: nothing purged
    EXPECT_TRUE(form->cmdSpecifyDirectory[1]->isEnabled());
}

// The counting pass on its own: the label moves in tens, ends on the last
// ten reached, and nothing is touched.
TEST_F(FolderPurgeTest, CountingLabelEndsOnTheLastTenReached) {
    // The 9-file round never reaches ten, so the label stays empty. Of 25 files, i%3 puts 9 in s0,
    // 8 in s1 and 8 in s2. The label ends on 20, the last ten reached. Each round has its own top
    // folder (top9, top25), so the second round does not count the first round's files.
    for (const auto& [total, label] : {std::pair{9, QString()},
                                       std::pair{25, QStringLiteral("Now counting number of files to purge: 20")}}) {
        for (int i = 0; i < total; ++i) drive.makeFile(QStringLiteral("top%1/s%2/%3.txt").arg(total).arg(i % 3).arg(i), 1);
        form->strTopFolder = drive.path(QStringLiteral("top%1").arg(total));
        form->strSelectedFolders.clear();
        for (int i = 0; i < 3; ++i) form->strSelectedFolders << form->strTopFolder + QStringLiteral("\\s%1").arg(i);
        form->intNumSelectedFolders = 3;
        SetCaption(form->lblPurgeFoldersMessage, QString());
        form->lngFolderPurgeCount = 0;
        form->blnStop = false;
        // Counting mode must be switched off again, or the state it leaves would carry into later
        // calls on the form.
        form->blnCountingOnly = true;
        form->VQesPurgeRecursive2(form->strTopFolder, 1, kTitle);
        form->blnCountingOnly = false;
        EXPECT_EQ(form->lngFolderPurgeCount, total);
        EXPECT_EQ(form->lblPurgeFoldersMessage->text(), label);
        EXPECT_TRUE(Exists(QStringLiteral("top%1/s0/0.txt").arg(total)));
    }
}

// The purge label waits its turn between small files (whether b.txt is named
// depends on the clock), but the first file and a large file, which takes
// long, are named while they are purged.
TEST_F(FolderPurgeTest, PurgeLabelNamesALargeFileAtOnce) {
    drive.makeFile(QStringLiteral("top/s/a.txt"), 1);
    drive.makeFile(QStringLiteral("top/s/b.txt"), 1);
    drive.makeFile(QStringLiteral("top/s/c.bin"), 8 << 20);
    form->strTopFolder = drive.path(QStringLiteral("top"));
    form->strSelectedFolders = QStringList{form->strTopFolder + QStringLiteral("\\s")};
    form->intNumSelectedFolders = 1;
    form->lngFolderPurgeCount = 3;
    form->blnStop = false;
    form->blnCountingOnly = false;
    frmReport::instance().lngNumFilesPurged = 0;
    QStringList shown;
    const DoEventsHook previous = SetDoEventsHook([&]() {
        const QString text = form->lblPurgeFoldersMessage->text();
        if (!text.isEmpty() && (shown.isEmpty() || shown.last() != text)) shown << text;
    });
    form->VQesPurgeRecursive2(form->strTopFolder, 1, kTitle);
    SetDoEventsHook(previous);
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 3);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("\\a.txt"))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("2 files purged (66% of 3). Now purging:\r\n")));
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("\\c.bin"))) << shown.last().toStdString();
    EXPECT_FALSE(Exists(QStringLiteral("top/s")));
}

// The Windows warning comes before the selection dialog. No ends the run there; Yes moves on to
// the System32 warning, which is answered No. A folder below Program Files gets no warning and
// goes straight to the summary, which is cancelled. So no file is removed.
TEST_F(FolderPurgeTest, WindowsAndProgramFilesAreWarnedAbout) {
    drive.makeFile(QStringLiteral("Windows/System32/k.dll"), 1);
    drive.makeFile(QStringLiteral("Program Files/App/a.exe"), 1);
    const QString topWarning =
        QStringLiteral("You have selected the T:\\Windows folder!\r\nThis folder contains the files for the operating "
                       "system for\r\nthe PC that you are using. Purging files in this folder\r\nwill may make your "
                       "computer unbootable and unusable\r\nunless you reinstall Windows.\r\n\r\nAre you SURE that you "
                       "wish to purge files\r\nin some or all subfolders of this folder?");
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, topWarning, vbNo);
        Run(QStringLiteral("Windows"), {QStringLiteral("System32")}, false); // no selection dialog
    }
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, topWarning, vbYes);
        boxes.expect(kTitle,
                     QStringLiteral("You have included the T:\\Windows\\System32 folder!\r\nIf this folder contains the "
                                    "files for the operating system for\r\nthe PC that you are using then purging the "
                                    "files in this folder\r\nwill almost certainly make your computer unbootable and "
                                    "unusable\r\nunless you reinstall Windows.\r\n\r\nAre you SURE that you wish to "
                                    "purge all files in that folder (and its subfolders)?"),
                     vbNo);
        Run(QStringLiteral("Windows"), {QStringLiteral("System32")});
    }
    {
        // Below "Program Files" is not "Program Files" itself: straight to the summary.
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbCancel, vbOKCancel | vbDefaultButton2);
        Run(QStringLiteral("Program Files"), {QStringLiteral("App")});
    }
    EXPECT_TRUE(Exists(QStringLiteral("Windows/System32/k.dll")));
    EXPECT_TRUE(Exists(QStringLiteral("Program Files/App/a.exe")));
}

TEST_F(FolderPurgeTest, HostSystemFoldersAndTheHomeFolderAreWarnedAbout) {
    // The host's own folders, found from the root of its file system.
    os.mapDrive(QLatin1Char('S'), QStringLiteral("/"));
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle,
                     QStringLiteral("You have selected the S:\\etc folder!\r\nThis folder holds files of the operating "
                                    "system or of the\r\ninstalled programs of the computer that you are using. "
                                    "Purging\r\nfiles in this folder will almost certainly make your "
                                    "computer\r\nunbootable and unusable unless you reinstall the system.\r\n\r\nAre you "
                                    "SURE that you wish to purge files\r\nin some or all subfolders of this folder?"),
                     vbNo);
        Run(QStringLiteral("S:\\etc"), {}, false);
    }
    os.unmapDrive(QLatin1Char('S'));

    // The home folder as a whole.
    drive.makeFile(QStringLiteral("home/docs/a.txt"), 1);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(drive.native(QStringLiteral("home"))));
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbNo);
        Run(QStringLiteral("home"), {QStringLiteral("docs")}, false);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_TRUE(boxes.seen()[0].prompt.startsWith(
            QStringLiteral("You have selected the T:\\home folder!\r\nThis is your home folder.")));
    }
    qputenv("HOME", savedHome);

    // A selected folder that is one.
    drive.makeFile(QStringLiteral("top/a/x.txt"), 1);
    os.hostFolders[QStringLiteral("T:\\TOP\\A")] = platform::HostFolder::System;
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbNo);
        Run(QStringLiteral("top"), {QStringLiteral("a")});
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_TRUE(boxes.seen()[0].prompt.startsWith(QStringLiteral("You have included the T:\\top\\a folder!")));
    }
    EXPECT_TRUE(Exists(QStringLiteral("top/a/x.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("home/docs/a.txt")));
}

// The outcome box for files that failed, folders that stayed, and both; a
// folder that still holds a file is never removed.
TEST_F(FolderPurgeTest, OutcomeCountsFailedFilesAndKeptFolders) {
    struct Case {
        bool fileFails;
        bool folderKept; // every removal fails
        QString outcome;
    };
    for (const Case& c : {Case{true, false, QStringLiteral("1 file could not be deleted\r\nand 1 folder could not be removed.")},
                          Case{false, true, QStringLiteral("2 folders could not be removed.")},
                          Case{true, true, QStringLiteral("1 file could not be deleted\r\nand 2 folders could not be removed.")}}) {
        drive.makeFile(QStringLiteral("top/a/1.txt"), 100);
        drive.makeFile(QStringLiteral("top/b/2.txt"), 100);
        os.undeletable = c.fileFails ? QStringList{drive.path(QStringLiteral("top\\a\\1.txt"))} : QStringList();
        os.failRemoveTree = c.folderKept;
        ScriptedMsgBox boxes;
        // These boxes are given empty prompts, so only their titles and answers are set here; the
        // outcome box is checked in full.
        boxes.expect(kTitle, QString(), vbOK);
        boxes.expect(kTitle, QString(), vbOK);
        if (c.fileFails)
            boxes.expect(kTitle,
                         QStringLiteral("File deletion error.  File (shown below) may be hidden.\r\nT:\\top\\a\\1.txt\r\n") +
                             kGoOn,
                         vbOK, vbOKCancel);
        boxes.expect(kTitle, c.outcome, vbOK, vbOKOnly | vbInformation);
        Run(QStringLiteral("top"), {QStringLiteral("a"), QStringLiteral("b")});
        EXPECT_EQ(Exists(QStringLiteral("top/a/1.txt")), c.fileFails);
        EXPECT_TRUE(Exists(QStringLiteral("top/a"))); // holds the file, or could not be removed
        EXPECT_FALSE(Exists(QStringLiteral("top/b/2.txt")));
        EXPECT_EQ(Exists(QStringLiteral("top/b")), c.folderKept);
    }
    // Only the file: its folder "goes" (the stand-in keeps it), and the box
    // speaks of the file alone.
    os.failRemoveTree = false;
    os.undeletable = {drive.path(QStringLiteral("top\\a\\1.txt"))};
    os.keptFolders = {drive.path(QStringLiteral("top\\a"))};
    drive.makeFile(QStringLiteral("top/b/2.txt"), 100);
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, QString(), vbOK);
    boxes.expect(kTitle, QString(), vbOK);
    boxes.expect(kTitle, QString(), vbOK);
    boxes.expect(kTitle, QStringLiteral("1 file could not be deleted."), vbOK, vbOKOnly | vbInformation);
    Run(QStringLiteral("top"), {QStringLiteral("a"), QStringLiteral("b")});
}

// With more than one pass every file gets all the overwrites of all of them
// before its name goes, not the first pass's alone.
TEST_F(FolderPurgeTest, EveryFileGetsEveryPassBeforeItIsRemoved) {
    frmTypeOfPurge::instance().SetPurgeType(0, 3);
    ASSERT_EQ(frmTypeOfPurge::instance().GetNumOverwrites(), 3 * 2);
    const QStringList files = {QStringLiteral("top\\a\\1.txt"), QStringLiteral("top\\a\\deep\\2.txt"),
                               QStringLiteral("top\\b\\3.txt")};
    for (const QString& f : files) drive.makeFile(f, 5000);
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, QString(), vbOK);
    boxes.expect(kTitle, QString(), vbOK);
    Run(QStringLiteral("top"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(boxes.allShown());
    std::map<QString, int> expected;
    for (const QString& f : files) expected[drive.path(f)] = 6;
    EXPECT_EQ(os.overwritesAtRemoval, expected);
    EXPECT_FALSE(Exists(QStringLiteral("top/a")));
    EXPECT_FALSE(Exists(QStringLiteral("top/b")));
}

// A swap file the system is using, whatever its name, and the program's own
// folder keep their files; the rest of the selection goes.
TEST_F(FolderPurgeTest, AnActiveSwapFileAndTheProgramsOwnFolderKeepTheirFiles) {
    // The swap file is given as the native path in its encoded form. Each kept file is filled with
    // its own byte, so the byte-for-byte checks prove it was not overwritten, not just that it
    // survived. data and prog still hold their kept files, so those two folders cannot be removed.
    drive.makeFile(QStringLiteral("top/data/a.txt"), 100);
    drive.makeFile(QStringLiteral("top/data/pages"), 8192, 's');
    drive.makeFile(QStringLiteral("top/prog/vq.dat"), 100, 'p');
    drive.makeFile(QStringLiteral("top/other/b.txt"), 100);
    os.swapFiles = QList<QByteArray>{QFile::encodeName(drive.native(QStringLiteral("top/data/pages")))};
    os.programFolderAnswer = drive.native(QStringLiteral("top/prog"));
    // Both lists are read afresh, from this stand-in.
    FileOps::InitExcludedExtensions(FileOps::PermissionAsk);
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, QString(), vbOK);
    boxes.expect(kTitle, Second(QStringLiteral("T:\\top"), QStringLiteral("Two files in three subfolders are to be purged.")),
                 vbOK);
    boxes.expect(kTitle, QStringLiteral("2 folders could not be removed."), vbOK, vbOKOnly | vbInformation);
    Run(QStringLiteral("top"), {QStringLiteral("data"), QStringLiteral("prog"), QStringLiteral("other")});
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("top/data/pages"))), QByteArray(8192, 's'));
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("top/prog/vq.dat"))), QByteArray(100, 'p'));
    EXPECT_FALSE(Exists(QStringLiteral("top/data/a.txt")));
    EXPECT_FALSE(Exists(QStringLiteral("top/other")));
    EXPECT_EQ(frmReport::instance().lngNumFilesPurged, 2);
}

TEST_F(FolderPurgeTest, F10DuringThePurgeAsksAndOkGoesOnWhileCancelStops) {
    // The first round answers OK and the second Cancel. The hook acts only once, in the purging
    // pass, after two files have gone: it sets the stop flag, and the box then reads "50% of 4".
    // OK goes on to remove all four files. Cancel stops, keeps 3.txt, reports the stop and resets
    // the flag.
    for (const bool goOn : {true, false}) {
        for (int i = 0; i < 4; ++i) drive.makeFile(QStringLiteral("top/a/%1.txt").arg(i), 100);
        bool pressed = false;
        const DoEventsHook previous = SetDoEventsHook([&]() {
            if (!pressed && !form->blnCountingOnly && frmReport::instance().lngNumFilesPurged == 2) {
                pressed = true;
                form->blnStop = true; // what F10 does
            }
        });
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbOK);
        boxes.expect(kTitle, QString(), vbOK);
        boxes.expect(kTitle, QStringLiteral("2 files purged (50% of 4). ") + kGoOn, goOn ? vbOK : vbCancel, vbOKCancel);
        Run(QStringLiteral("top"), {QStringLiteral("a")});
        SetDoEventsHook(previous);
        EXPECT_TRUE(pressed);
        if (goOn) {
            EXPECT_FALSE(Exists(QStringLiteral("top/a")));
            EXPECT_EQ(form->lblSubdirectories2->text(), QStringLiteral("Four files in one subfolder have been purged."));
        } else {
            EXPECT_TRUE(Exists(QStringLiteral("top/a/3.txt")));
            EXPECT_FALSE(Exists(QStringLiteral("top/a/0.txt")));
            EXPECT_EQ(form->lblLargePurgeMessage->text(),
                      QStringLiteral("The top folder was T:\\top\r\nPurge of selected subfolders was stopped."));
            // Nothing is being purged any more.
            EXPECT_FALSE(form->lblSubdirectories2->text().contains(QStringLiteral("being purged")));
            EXPECT_FALSE(form->blnStop);
        }
        EXPECT_TRUE(form->cmdSpecifyDirectory[1]->isEnabled());
    }
}

// a holds only an empty subfolder, so after the first box the user is told there are no files. An
// empty selection gets the "nothing selected" box alone, with no summary. b is never part of the
// selection, so its file remains.
TEST_F(FolderPurgeTest, NothingToPurgeAndNothingSelectedAreSaid) {
    drive.makeFolder(QStringLiteral("top/a/empty"));
    drive.makeFile(QStringLiteral("top/b/x.txt"), 1);
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QString(), vbOK);
        boxes.expect(kTitle, QStringLiteral("There are no files in any of the selected folders."), vbOK,
                     vbOKOnly | vbInformation);
        Run(QStringLiteral("top"), {QStringLiteral("a")});
    }
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QStringLiteral("No subfolder was selected, so nothing will be purged."), vbOK,
                     vbOKOnly | vbInformation);
        Run(QStringLiteral("top"), {});
    }
    EXPECT_TRUE(Exists(QStringLiteral("top/b/x.txt")));
}
