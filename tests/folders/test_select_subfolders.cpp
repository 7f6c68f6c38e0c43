// The subfolder selection dialog: entry lines, rows and scroll bar, ticks
// that may and may not be set, the status label and the results.
#include "FolderStandIn.h"
#include "TestSupport.h"

#include "selection/frmSelectSubfolders.h"
#include "support/ModalUi.h"
#include "support/StrProc.h"

#include <QDir>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

class SelectSubfoldersTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(drive.ok()); }

    // Shows the dialog for T:\top; step sees it after the list was read.
    void Run(const QString& passed, const std::function<void(frmSelectSubfolders&)>& step,
             const QString& top = QStringLiteral("T:\\top")) {
        // The dialog is a single shared instance, so every input is reset here. Otherwise an
        // accepted flag or passed list from an earlier test would carry into this one.
        frmSelectSubfolders& f = frmSelectSubfolders::instance();
        f.strTopFolder = top;
        f.strCaption = QStringLiteral("Select subfolders of ") + top + QStringLiteral(" to be purged.");
        f.strFoldersPassedToSelectFoldersForm = passed;
        f.blnFolderSelectionAccepted = false;
        f.setGeometry(100, 100, 880, 320);
        ScriptedModal modal;
        // ScriptedModal calls this once the dialog is shown. It waits for the background read to
        // finish before step runs, and every step here ends with the dialog closed.
        modal.then([&](QDialog*) {
            f.WaitUntilRead();
            ASSERT_FALSE(f.Reading());
            step(f);
        });
        ShowModal(&f);
    }
    // Entry lines are taken from all entries, not only the rows on screen.
    static QStringList Lines(const frmSelectSubfolders& f) {
        QStringList out;
        for (int i = 0; i < f.EntryCount(); ++i) out << f.EntryLine(i);
        return out;
    }
    // chkSubfolder is the fixed set of rows; only as many as there are entries are shown.
    static int VisibleRows(const frmSelectSubfolders& f) {
        int n = 0;
        for (QCheckBox* b : f.chkSubfolder) n += b->isVisible() ? 1 : 0;
        return n;
    }
    static void Accept(frmSelectSubfolders& f) { QTest::mouseClick(f.cmdAccept, Qt::LeftButton); }

    FolderStandIn os; // before the drive, so the drive is mapped in it
    TempDrive drive{QLatin1Char('T')};
};

} // namespace

TEST_F(SelectSubfoldersTest, EntryLinesSortedWithoutRegardToCase) {
    drive.makeFolder(QStringLiteral("top/empty"));
    drive.makeFile(QStringLiteral("top/Beta/one.txt"), 10);
    drive.makeFile(QStringLiteral("top/alpha/a.txt"), 2048);
    drive.makeFile(QStringLiteral("top/alpha/b.txt"), 1024);
    drive.makeFile(QStringLiteral("top/alpha/sub/c.txt"), 1024);
    drive.makeFolder(QStringLiteral("top/alpha/sub2"));
    // Only the drive's own Recycle Bin is left out; one deep in copied data
    // is the user's data like any other.
    drive.makeFolder(QStringLiteral("top/$RECYCLE.BIN/S-1-5"));
    drive.makeFolder(QStringLiteral("$RECYCLE.BIN/S-1-5"));
    // This is a file directly in top, not a subfolder, so it gets no line.
    drive.makeFile(QStringLiteral("top/direct.txt"), 5);
    Run({}, [](frmSelectSubfolders& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Select subfolders of T:\\top to be purged."));
        // The sort ignores case, so $ comes first and alpha precedes Beta. Files and subfolders
        // are counted one level down, but bytes are summed over the whole tree: alpha has 2048 +
        // 1024 + 1024 = 4096 = 4.00 Kb. An empty folder gets no size part.
        EXPECT_EQ(Lines(f), (QStringList{QStringLiteral("$RECYCLE.BIN {no files and 1 subfolder, 0 bytes}"),
                                         QStringLiteral("alpha {2 files and 2 subfolders, 4.00 Kb}"),
                                         QStringLiteral("Beta {1 file and no subfolders, 10 bytes}"),
                                         QStringLiteral("empty {no files and no subfolders}")}));
        EXPECT_EQ(VisibleRows(f), 4);
        EXPECT_FALSE(f.vsbScrollBar->isVisible());
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("No subfolders selected."));
        Accept(f);
    });
    frmSelectSubfolders& f = frmSelectSubfolders::instance();
    EXPECT_TRUE(f.blnFolderSelectionAccepted);
    // With nothing ticked, Accept still sets the accepted flag and returns an empty string.
    EXPECT_EQ(f.strFoldersReturnedFromSelectFoldersForm, QString());
    EXPECT_FALSE(f.blnOver);
    Run({}, [](frmSelectSubfolders& g) {
        EXPECT_FALSE(Lines(g).join(QLatin1Char('|')).contains(QStringLiteral("$RECYCLE.BIN")));
        Accept(g);
    }, QStringLiteral("T:\\"));
}

TEST_F(SelectSubfoldersTest, RowsAndScrollBarFollowTheNumberOfSubfolders) {
    // Two-digit names keep the case-insensitive sort in numeric order.
    for (int i = 0; i < 5; ++i) drive.makeFile(QStringLiteral("top/f%1/x.txt").arg(i, 2, 10, QLatin1Char('0')), 1);
    Run({}, [](frmSelectSubfolders& f) {
        EXPECT_EQ(f.EntryCount(), 5);
        EXPECT_EQ(VisibleRows(f), 5);
        EXPECT_FALSE(f.vsbScrollBar->isVisible());
        QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    });
    for (int i = 5; i < 12; ++i) drive.makeFile(QStringLiteral("top/f%1/x.txt").arg(i, 2, 10, QLatin1Char('0')), 1);
    Run({}, [](frmSelectSubfolders& f) {
        EXPECT_EQ(f.EntryCount(), 12);
        // With 12 entries, 11 rows show. The scroll bar runs from 0 to 12 - 11 = 1, with a step of
        // 1 and a page of 10.
        EXPECT_EQ(VisibleRows(f), 11);
        ASSERT_TRUE(f.vsbScrollBar->isVisible());
        EXPECT_EQ(f.vsbScrollBar->minimum(), 0);
        EXPECT_EQ(f.vsbScrollBar->maximum(), 1);
        EXPECT_EQ(f.vsbScrollBar->value(), 0);
        EXPECT_EQ(f.vsbScrollBar->singleStep(), 1);
        EXPECT_EQ(f.vsbScrollBar->pageStep(), 10);
        EXPECT_TRUE(f.chkSubfolder[0]->text().startsWith(QStringLiteral("f00 {")));
        // Ticks belong to entries, not rows: they move with the scroll bar.
        f.chkSubfolder[0]->setChecked(true);
        // After scrolling by one, row 0 shows f01, which is unticked, and row 10 shows f11.
        f.vsbScrollBar->setValue(1);
        EXPECT_TRUE(f.chkSubfolder[0]->text().startsWith(QStringLiteral("f01 {")));
        EXPECT_FALSE(f.chkSubfolder[0]->isChecked());
        EXPECT_TRUE(f.chkSubfolder[10]->text().startsWith(QStringLiteral("f11 {")));
        f.chkSubfolder[10]->setChecked(true);
        // The two ticked entries are f00 and f11; the label counts entries, not rows.
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("2 selected (of 12)."));
        f.vsbScrollBar->setValue(0);
        EXPECT_TRUE(f.chkSubfolder[0]->isChecked());
        // The wheel over the rows scrolls them.
        const auto wheel = [&](int delta) {
            // The wheel event goes straight to a row. A delta of -120, one notch down, scrolls one
            // entry; +120 scrolls back.
            QWheelEvent e(QPointF(5, 5), f.chkSubfolder[3]->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.chkSubfolder[3], &e);
        };
        wheel(-120);
        EXPECT_EQ(f.vsbScrollBar->value(), 1);
        wheel(120);
        EXPECT_EQ(f.vsbScrollBar->value(), 0);
        // The scroll bar keeps the system's colours on the red surface, so its
        // arrows and slider can be seen.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Button, QPalette::ButtonText})
            EXPECT_EQ(f.vsbScrollBar->palette().color(role), QApplication::palette().color(role)) << int(role);
        // The dialog's own window colour differs from the system's, while the scroll bar's colours
        // above match it.
        EXPECT_NE(f.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
        Accept(f);
    });
    // The result holds the ticked names, relative to top and in entry order, each followed by
    // CRLF.
    EXPECT_EQ(frmSelectSubfolders::instance().strFoldersReturnedFromSelectFoldersForm,
              QStringLiteral("f00\r\nf11\r\n"));
}

TEST_F(SelectSubfoldersTest, TreeOverTwoHundredFilesIsALowerBound) {
    // big holds 201 files of 1 KB, one more than the count the size is read up to.
    for (int i = 0; i < 201; ++i) drive.makeFile(QStringLiteral("top/big/inner/%1.dat").arg(i), 1024);
    drive.makeFile(QStringLiteral("top/small/x.dat"), 1024);
    drive.makeFolder(QStringLiteral("top/small/sub"));
    Run({}, [](frmSelectSubfolders& f) {
        // Only 200 of big's 201 files are counted, so its size reads "over 200.00 Kb", a lower
        // bound.
        EXPECT_EQ(Lines(f), (QStringList{QStringLiteral("big {no files and 1 subfolder, over 200.00 Kb}"),
                                         QStringLiteral("small {1 file and 1 subfolder, 1.00 Kb}")}));
        f.chkSubfolder[1]->setChecked(true);
        EXPECT_FALSE(f.blnOver);
        // small alone is exact at 1024 bytes, and blnOver stays false.
        EXPECT_EQ(f.dblTotalBytesSelected, 1024.0);
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("One subfolder selected."));
        f.chkSubfolder[0]->setChecked(true);
        EXPECT_TRUE(f.blnOver);
        // Ticking big makes the total a lower bound: 200 * 1024 for big plus 1024 for small is 201
        // * 1024, and blnOver is set.
        EXPECT_EQ(f.dblTotalBytesSelected, 201.0 * 1024.0);
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("All 2 subfolders selected."));
        Accept(f);
    });
    frmSelectSubfolders& f = frmSelectSubfolders::instance();
    // Both flags keep their values after Accept; small has a subfolder.
    EXPECT_TRUE(f.blnOver);
    EXPECT_TRUE(f.blnSomeSubfolderHasSubfolders);
}

TEST_F(SelectSubfoldersTest, PassedLinesTickTheirEntriesAgain) {
    drive.makeFile(QStringLiteral("top/Keep/a.txt"), 1);
    drive.makeFile(QStringLiteral("top/other/a.txt"), 1);
    drive.makeFile(QStringLiteral("top/third/a.txt"), 1);
    drive.makeFolder(QStringLiteral("top/void"));
    // A full path from the last selection, a bare name in another case with
    // blanks, an empty folder (never ticked), a folder that is gone.
    const QString passed = QStringLiteral("T:\\top\\Keep\r\n  THIRD \r\nT:\\top\\void\r\nT:\\top\\gone");
    // Passed lines match a full path under top or a bare name, with blanks trimmed and case
    // ignored. void is empty and never ticked, and gone has no entry at all.
    Run(passed, [](frmSelectSubfolders& f) {
        ASSERT_EQ(f.EntryCount(), 4);
        EXPECT_TRUE(f.EntryTicked(0));  // Keep
        EXPECT_FALSE(f.EntryTicked(1)); // other
        EXPECT_TRUE(f.EntryTicked(2));  // third
        EXPECT_FALSE(f.EntryTicked(3)); // void
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("2 selected (of 4)."));
        Accept(f);
    });
    // The returned name is the entry's own spelling, "third", not the passed "THIRD".
    EXPECT_EQ(frmSelectSubfolders::instance().strFoldersReturnedFromSelectFoldersForm,
              QStringLiteral("Keep\r\nthird\r\n"));
}

TEST_F(SelectSubfoldersTest, UnreadableAndEmptyFoldersAreNeverTicked) {
    drive.makeFile(QStringLiteral("top/secret/a.txt"), 1);
    drive.makeFile(QStringLiteral("top/open/a.txt"), 1);
    drive.makeFolder(QStringLiteral("top/void"));
    os.deniedFolders << QStringLiteral("T:\\top\\secret");
    Run(QStringLiteral("secret\r\nopen"), [](frmSelectSubfolders& f) {
        // A folder that cannot be read shows only "permission denied" in braces. A single byte is
        // still written as "1 bytes".
        EXPECT_EQ(Lines(f), (QStringList{QStringLiteral("open {1 file and no subfolders, 1 bytes}"),
                                         QStringLiteral("secret {permission denied}"),
                                         QStringLiteral("void {no files and no subfolders}")}));
        EXPECT_TRUE(f.EntryTicked(0));
        EXPECT_FALSE(f.EntryTicked(1));
        // Ticks on the unreadable and the empty entry are undone at once, so the label still
        // counts one.
        f.chkSubfolder[1]->setChecked(true); // undone at once
        EXPECT_FALSE(f.chkSubfolder[1]->isChecked());
        f.chkSubfolder[2]->setChecked(true);
        EXPECT_FALSE(f.chkSubfolder[2]->isChecked());
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("One subfolder selected."));
        // Button 1 clears every tick. Button 0 then ticks only the entries that may be ticked.
        QTest::mouseClick(f.cmdSelectDeselectAllSubfolders[1], Qt::LeftButton);
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("No subfolders selected."));
        EXPECT_FALSE(f.chkSubfolder[0]->isChecked());
        QTest::mouseClick(f.cmdSelectDeselectAllSubfolders[0], Qt::LeftButton);
        EXPECT_TRUE(f.chkSubfolder[0]->isChecked());
        EXPECT_FALSE(f.chkSubfolder[1]->isChecked());
        EXPECT_FALSE(f.chkSubfolder[2]->isChecked());
        EXPECT_EQ(f.lblNumSubfolders->text(), QStringLiteral("One subfolder selected."));
        Accept(f);
    });
    EXPECT_EQ(frmSelectSubfolders::instance().strFoldersReturnedFromSelectFoldersForm, QStringLiteral("open\r\n"));
}

TEST_F(SelectSubfoldersTest, LongLinesKeepTheirBracePartAndLoseTheEndOfTheName) {
    const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral("TAIL");
    drive.makeFile(QStringLiteral("top/") + longName + QStringLiteral("/a.txt"), 3);
    const QString fits = QString(40, QLatin1Char('m'));
    drive.makeFile(QStringLiteral("top/") + fits + QStringLiteral("/a.txt"), 3);
    Run({}, [&](frmSelectSubfolders& f) {
        const QString t = QStringLiteral("{1 file and no subfolders, 3 bytes}");
        ASSERT_EQ(f.EntryCount(), 2);
        // The 40-character name fits within the line limit, so its caption is shown whole.
        EXPECT_EQ(f.chkSubfolder[0]->text(), fits + QLatin1Char(' ') + t);
        const QString shortened = f.chkSubfolder[1]->text();
        // The brace part is 35 characters, so the name is cut to 84 - 35 = 49 characters and " ...
        // " is put before the brace part. The cut falls before TAIL, which starts at character 61.
        EXPECT_EQ(shortened, (longName + QLatin1Char(' ')).left(84 - int(t.size())) + QStringLiteral(" ... ") + t);
        EXPECT_FALSE(shortened.contains(QStringLiteral("TAIL")));
        f.chkSubfolder[1]->setChecked(true);
        Accept(f);
    });
    // The whole name comes back, not the shortened caption.
    EXPECT_EQ(frmSelectSubfolders::instance().strFoldersReturnedFromSelectFoldersForm, longName + QStringLiteral("\r\n"));

    // A line of exactly 84 characters is shown whole.
    const QString line84 = QString(84 - 8, QLatin1Char('x')) + QStringLiteral(" {a b c}");
    EXPECT_EQ(frmSelectSubfolders::RowCaption(line84, 77), line84);
}

TEST_F(SelectSubfoldersTest, FolderThatVanishesWhileReadIsSkipped) {
    for (const char* name : {"a", "gone", "z"}) drive.makeFile(QStringLiteral("top/%1/x.txt").arg(QLatin1String(name)), 1);
    const QString goneNative = drive.native(QStringLiteral("top/gone"));
    // The folder is deleted just as its own listing starts; upper-casing makes the match ignore
    // case.
    os.beforeList = [goneNative](const QString& folder) {
        if (folder.toUpper().startsWith(QStringLiteral("T:\\TOP\\GONE"))) QDir(goneNative).removeRecursively();
    };
    Run({}, [](frmSelectSubfolders& f) {
        // The vanished folder is skipped, with no entry and no error line.
        EXPECT_EQ(f.EntryCount(), 2);
        EXPECT_TRUE(f.EntryLine(0).startsWith(QStringLiteral("a {")));
        EXPECT_TRUE(f.EntryLine(1).startsWith(QStringLiteral("z {")));
        QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(frmSelectSubfolders::instance().blnFolderSelectionAccepted);
}

TEST_F(SelectSubfoldersTest, ClosingFromTheFrameAsksForAcceptOrCancel) {
    drive.makeFile(QStringLiteral("top/a/x.txt"), 1);
    ScriptedMsgBox boxes;
    // Closing from the frame shows this message and the dialog still closes, without accepting the
    // ticked entry.
    boxes.expect(QStringLiteral("Select Folders"),
                 QStringLiteral("Please exit this window only by clicking on 'Accept' or 'Cancel'."), vbOK, vbOKOnly);
    Run(QStringLiteral("a"), [](frmSelectSubfolders& f) {
        EXPECT_TRUE(f.EntryTicked(0));
        f.close();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_FALSE(frmSelectSubfolders::instance().blnFolderSelectionAccepted);
}

TEST_F(SelectSubfoldersTest, UnreadableTopFolderIsReportedAndTheDialogCloses) {
    drive.makeFolder(QStringLiteral("top/a"));
    os.deniedFolders << QStringLiteral("T:\\top");
    ScriptedMsgBox boxes;
    // An unreadable top folder is reported with the system's text, and the dialog closes on its
    // own before step checks it.
    boxes.expect(QStringLiteral("Select subfolders"), QStringLiteral("Permission denied"), vbOK, vbOKOnly | vbExclamation);
    Run({}, [](frmSelectSubfolders& f) { EXPECT_FALSE(f.isVisible()); });
    EXPECT_FALSE(frmSelectSubfolders::instance().blnFolderSelectionAccepted);
}

TEST_F(SelectSubfoldersTest, CancelWhileReadingStopsTheReading) {
    for (int i = 0; i < 6; ++i) drive.makeFile(QStringLiteral("top/s%1/x.txt").arg(i), 1);
    int listings = 0;
    frmSelectSubfolders& f = frmSelectSubfolders::instance();
    // Cancel is clicked as the listing of s1 starts. The visibility check keeps it from firing
    // before the dialog is shown. Each listing is counted.
    os.beforeList = [&](const QString& folder) {
        if (folder.toUpper().startsWith(QStringLiteral("T:\\TOP\\S1")) && f.isVisible()) f.cmdCancel->click();
        ++listings;
    };
    // Run is not used, because its step asserts on the finished read and closes the dialog itself.
    f.strTopFolder = QStringLiteral("T:\\top");
    f.strFoldersPassedToSelectFoldersForm.clear();
    ScriptedModal modal;
    // Only the read is waited for; the Cancel from beforeList is what closes the dialog.
    modal.then([&](QDialog*) { f.WaitUntilRead(); });
    ShowModal(&f);
    EXPECT_FALSE(f.blnFolderSelectionAccepted);
    EXPECT_FALSE(f.Reading());
    EXPECT_LT(listings, 12); // s2 .. s5 were never read
}
