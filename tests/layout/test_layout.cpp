// The windows as users see them, in the states a run leaves them in: no two
// visible labels overlap, every caption fits, nothing runs off the window or
// the screen, and every window is as wide as its title. CTest runs these on
// a 1280x1024 screen and again on a 1024x768 one.
#include "../folders/FolderStandIn.h"
#include "windows/LayoutCheck.h"
#include "windows/WindowsFixture.h"

#include "purge/frmTypeOfPurge.h"
#include "run/frmConfirmFiles.h"
#include "run/frmPurgeConfirmation.h"
#include "run/frmReport.h"
#include "selection/frmCEDateInput.h"
#include "selection/frmSelectSubfolders.h"
#include "selection/frmSpecifyFiles.h"
#include "support/ChoosersUi.h"
#include "support/frmSpecifyDrive2.h"
#include "support/frmView.h"

#include <QFileDialog>
#include <QLocale>

namespace {

// Fails with every fault the window shows, naming the state.
void ExpectTidy(QWidget* window, const char* state) {
    // Collects every fault first and reports them together under the state's name, so a single run
    // lists all the overlaps and overflows.
    const QStringList faults = layout::Faults(window);
    EXPECT_TRUE(faults.isEmpty()) << state << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

// The real layer, with a hook before each folder listing; installed before
// the fixture maps its drive.
struct WithFolderHook {
    // Declared in a base class listed before WindowsTest, so it is constructed before the fixture,
    // and before the drive that the fixture maps on it.
    FolderStandIn os;
};

class LayoutTest : public WithFolderHook, public WindowsTest {
  protected:
    void SetUp() override {
        // Fixes the default locale, so any text formatted through it is the same on every machine
        // where captions are measured.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetDoEventsInterval(0);
        WindowsTest::SetUp();
        // Set after the base SetUp builds the form. The form is then placed just inside the
        // available screen's top-left corner, so the off-screen checks start from the same spot
        // each time.
        form->blnAntiMalwareWarning = false;
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        const QRect screen = AvailableScreen(form.get());
        form->move(screen.topLeft() + QPoint(10, 30));
    }
    void TearDown() override {
        // The report window is a singleton that outlives the form: it is hidden and loses its
        // mainWindow before the base TearDown destroys the form.
        frmReport::instance().hide();
        frmReport::instance().mainWindow = nullptr;
        WindowsTest::TearDown();
        SetDoEventsInterval(5);
        QLocale::setDefault(QLocale::system());
    }
    // Sets the selection fields directly and runs the routines that fill the selection labels. The
    // flag is set again before the second ShowSubfolderChoice, so that call sees the requested
    // value whatever the calls before it left there.
    void Select(const QString& folder, const QString& spec, bool subfolders) {
        form->strDirPath = folder;
        form->strFilespec = spec;
        form->blnSubdirectories = subfolders;
        form->ShowFileSelection();
        form->ShowSubfolderChoice();
        form->blnSubdirectories = subfolders;
        form->ShowSubfolderChoice();
        form->ShowDateRestriction();
    }
    // A step that checks the dialog or box shown, then closes it as Escape would.
    static ScriptedModal::Step Look(const char* state, QMessageBox::StandardButton answer = QMessageBox::NoButton) {
        // For a message box with a given answer, that button is clicked; any other dialog, or a
        // box given no answer, is rejected.
        return [state, answer](QDialog* d) {
            ExpectTidy(d, state);
            if (auto* box = qobject_cast<QMessageBox*>(d); box && answer != QMessageBox::NoButton)
                box->button(answer)->click();
            else
                d->reject();
        };
    }

    // Steps queued with then() are run, in order, on the dialogs as they open; allShown() reports
    // whether every queued step was used.
    ScriptedModal modal_;
};

} // namespace

// The selection column with every kind of selection.
TEST_F(LayoutTest, MainWindowWithEachKindOfSelection) {
    // Long folder and file names, so the labels showing path and specification are pushed to their
    // widest.
    const QString deep = QStringLiteral("a long folder name/with another long folder name/and a third one here");
    drive.makeFile(deep + QStringLiteral("/notes.txt"), 10);
    drive.makeFile(QStringLiteral("docs/sub/x.txt"), 10);
    drive.makeFile(QStringLiteral("docs/Quarterly report of the regional offices for the year 2025 (final version).docx"),
                   250000);
    ExpectTidy(form.get(), "nothing specified");
    Select(drive.path(QStringLiteral("docs\\")), QStringLiteral("*.*"), false);
    ExpectTidy(form.get(), "all files");
    Select(drive.path(QStringLiteral("docs\\")), QStringLiteral("*.txt"), true);
    ExpectTidy(form.get(), "an extension with subfolders");
    Select(drive.path(QStringLiteral("docs\\")), QStringLiteral("report*of?the*.do*"), true);
    ExpectTidy(form.get(), "a wildcard specification");
    Select(drive.path(deep + QStringLiteral("\\")), QStringLiteral("notes.txt"), false);
    ExpectTidy(form.get(), "a single file in a deep folder");
    Select(drive.path(QStringLiteral("docs\\")),
           QStringLiteral("quarterly report of the regional offices for the year 2025 (final version).docx"), false);
    ExpectTidy(form.get(), "a single file with a long name");
    form->blnDateRestriction = true;
    form->lngOnlyBeforeThisJDN = 2460000;
    form->ShowDateRestriction();
    // Index 'T' - 'A' is 19, the slot for drive T, which is the letter ShowPurgeSpeed is given.
    form->sngDrivePurgeSpeed[size_t('T' - 'A')] = 123.45f;
    form->ShowPurgeSpeed(QStringLiteral("T"), false);
    SetCaption(form->lblEstimatedTime, QStringLiteral("2 days, 23 hours and 59 minutes"));
    ExpectTidy(form.get(), "date restriction, speed and estimate");
    // An error box over the labels: the labels stay as they are.
    modal_.then([&](QDialog* d) {
        // The check runs while the box is open, so it sees the labels as they stand under it.
        ExpectTidy(form.get(), "under a box");
        d->reject();
    });
    form->strFilespec = QStringLiteral("*.*");
    form->ShowFileSelection();
    form->cmdSpecifyFiles_MouseUp();
}

// The setup frame and the save choices take the label column's place, not
// the buttons'.
TEST_F(LayoutTest, MainWindowWithTheSetupFrame) {
    Select(drive.path(), QStringLiteral("*.*"), false);
    form->cmdSetup_MouseUp();
    ExpectTidy(form.get(), "setup frame");
    // The buttons' geometry is relative to fraMenu; translating it by fraMenu's position puts it
    // in the same coordinates as the setup frame.
    for (QPushButton* b : {form->cmdHelp, form->cmdQuit, form->cmdSetup, form->cmdReportScreen})
        EXPECT_FALSE(form->fraSetup->geometry().intersects(b->geometry().translated(form->fraMenu->pos())))
            << b->objectName().toStdString();
    form->cmdSaveSetup_Click();
    ExpectTidy(form.get(), "save choices");
    for (QPushButton* b : {form->cmdHelp, form->cmdQuit, form->cmdSetup, form->cmdReportScreen})
        EXPECT_FALSE(form->picSaveSetup->geometry().intersects(b->geometry().translated(form->fraMenu->pos())))
            << b->objectName().toStdString();
    form->cmdDontSaveSetup_Click();
    ExpectTidy(form.get(), "setup closed");
}

// "Purge folders": the labels while it counts, while it purges (seen at F10's
// question), after a stop and after the end.
TEST_F(LayoutTest, MainWindowThroughAFolderPurge) {
    // Three subfolders of 12 files each, 36 files in all.
    for (const char* sub : {"first folder", "second folder", "third folder"})
        for (int i = 0; i < 12; ++i) drive.makeFile(QStringLiteral("top/%1/f%2.txt").arg(QLatin1String(sub)).arg(i), 10);
    Select(drive.path(QStringLiteral("top\\")), QStringLiteral("*.*"), false);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        // The selected folders are preset on each pass, because the first pass's run may change
        // them.
        form->strTopFolder = drive.path(QStringLiteral("top"));
        form->strLastTopFolder = form->strTopFolder;
        form->strSelectedFolders.clear();
        for (const char* sub : {"first folder", "second folder", "third folder"})
            form->strSelectedFolders << form->strTopFolder + QStringLiteral("\\") + QLatin1String(sub);
        form->intNumSelectedFolders = 3;
        int listings = 0;
        os.beforeList = [&](const QString&) {
            // The layout is checked once, at the third folder listing while the run is only
            // counting.
            if (form->blnCountingOnly && ++listings == 3) ExpectTidy(form.get(), "counting");
        };
        bool pressed = false;
        const DoEventsHook previous = SetDoEventsHook([&]() {
            // Stops once 14 files are purged, which is past the 12 of the first folder and into
            // the second, so the stop lands in the middle of the run.
            if (stop && !pressed && !form->blnCountingOnly && frmReport::instance().lngNumFilesPurged == 14) {
                pressed = true;
                form->blnStop = true; // what F10 does
            }
        });
        // The subfolder dialog is accepted only after it has finished reading, so the selection is
        // complete.
        modal_.then([](QDialog* d) {
            auto* f = qobject_cast<frmSelectSubfolders*>(d);
            ASSERT_NE(f, nullptr);
            f->WaitUntilRead();
            f->cmdAccept->click();
        });
        modal_.then(Look("summary", QMessageBox::Ok));
        modal_.then([&](QDialog* d) {
            ExpectTidy(form.get(), "second question");
            qobject_cast<QMessageBox*>(d)->button(QMessageBox::Ok)->click();
        });
        // The F10 question appears only on the stopping pass. Cancel answers it, and the state
        // checked afterwards is "stopped".
        if (stop)
            modal_.then([&](QDialog* d) {
                ExpectTidy(form.get(), "purging, at F10's question");
                ExpectTidy(d, "F10's question");
                qobject_cast<QMessageBox*>(d)->button(QMessageBox::Cancel)->click();
            });
        // The purge runs with the selection labels hidden, and they are shown again afterwards, so
        // the final check sees them as a user would.
        form->HideSelectionLabels();
        form->PurgeFolders();
        form->ShowSelectionLabels();
        // The listing hook and the DoEvents hook are removed, so the next pass and later tests run
        // without them.
        os.beforeList = nullptr;
        SetDoEventsHook(previous);
        EXPECT_TRUE(modal_.allShown());
        ExpectTidy(form.get(), stop ? "stopped" : "done");
        if (stop) {
            EXPECT_FALSE(form->lblSubdirectories2->text().contains(QStringLiteral("being purged")));
        }
    }
}

// The report window: running, paused, stopped, done, with the drive's
// verdict above the report, and a listing with its dots.
TEST_F(LayoutTest, ReportWindowInEachState) {
    for (int i = 0; i < 3; ++i) drive.makeFile(QStringLiteral("r/f%1.txt").arg(i), 10);
    drive.makeFile(QStringLiteral("r/sub/g.txt"), 10);
    frmReport& report = frmReport::instance();
    Select(drive.path(QStringLiteral("r\\")), QStringLiteral("*.*"), false);
    int files = 0;
    const DoEventsHook previous = SetDoEventsHook([&]() {
        if (!report.IsRunning() || !report.blnPurgeFiles) return;
        // The files flag makes the pause and continue run only once, at the first purged file.
        if (report.lngNumFilesPurged == 1 && files == 0) {
            files = 1;
            ExpectTidy(&report, "purging");
            report.cmdPauseContinue->click();
            ExpectTidy(&report, "paused");
            report.cmdPauseContinue->click();
            ExpectTidy(&report, "continued");
        }
    });
    modal_.then([](QDialog* d) { qobject_cast<frmPurgeConfirmation*>(d)->cmdDoPurge->click(); });
    form->cmdProcessFiles[1]->click();
    SetDoEventsHook(previous);
    ExpectTidy(&report, "done");
    report.cmdCopyToClipboard->click();
    ExpectTidy(&report, "copied");

    // A new file, so the second run has something to purge.
    drive.makeFile(QStringLiteral("r/f9.txt"), 10);
    Select(drive.path(QStringLiteral("r\\")), QStringLiteral("*.*"), false); // a purge empties the specification
    modal_.then([](QDialog* d) {
        auto* c = qobject_cast<frmPurgeConfirmation*>(d);
        c->chkConfirmFiles->setChecked(true);
        c->cmdDoPurge->click();
    });
    modal_.then([&](QDialog* d) {
        ExpectTidy(d, "per-file question");
        qobject_cast<frmConfirmFiles*>(d)->cmdStopPurge->click();
        ExpectTidy(&report, "stopped from the per-file question");
    });
    form->cmdProcessFiles[1]->click();
    ExpectTidy(&report, "stopped");
    // The confirmation dialog is a singleton, so the per-file box is unchecked again to keep it
    // from affecting later purges.
    frmPurgeConfirmation::instance().chkConfirmFiles->setChecked(false);

    // A listing without folder names shows its dots.
    Select(drive.path(QStringLiteral("r\\")), QStringLiteral("*.*"), true);
    // A speed for drive T before the listing.
    form->sngDrivePurgeSpeed[size_t('T' - 'A')] = 50;
    const DoEventsHook look = SetDoEventsHook([&]() {
        // Checks the layout on each event pass while the dots are showing.
        if (report.IsRunning() && report.lblDots->isVisible()) ExpectTidy(&report, "listing with dots");
    });
    modal_.then([](QDialog* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click(); });
    form->cmdProcessFiles[2]->click();
    EXPECT_TRUE(modal_.allShown());
    SetDoEventsHook(look);
    ExpectTidy(&report, "listed");
}

// Every dialog and the message boxes, as they open.
TEST_F(LayoutTest, DialogsAndBoxes) {
    drive.makeFile(QStringLiteral("d/a.txt"), 10);
    drive.makeFile(QStringLiteral("d/sub/b.txt"), 10);
    Select(drive.path(QStringLiteral("d\\")), QStringLiteral("*.*"), false);

    // Each Look is queued before the call that opens its dialog, because the step runs while that
    // call is still waiting.
    modal_.then(Look("type of purge"));
    form->cmdTypeOfPurge_MouseUp();
    modal_.then(Look("date"));
    form->cmdOnlyBefore_MouseUp();
    modal_.then(Look("specify files"));
    form->cmdSpecifyFiles_MouseUp();
    // Waits for the folder list before checking, so the measured layout has its rows filled in.
    modal_.then([](QDialog* d) {
        qobject_cast<frmSelectSubfolders*>(d)->WaitUntilRead();
        ExpectTidy(d, "select subfolders");
        d->reject();
    });
    // Cancelling the selection brings a box, and it is answered with OK.
    modal_.then(Look("selection cancelled", QMessageBox::Ok));
    form->SelectSubfolders(drive.path(QStringLiteral("d")), QStringLiteral("Select subfolders of ") +
                                                               drive.path(QStringLiteral("d")) +
                                                               QStringLiteral(" to be purged."));
    frmSpecifyDrive2& drives = frmSpecifyDrive2::instance();
    drives.setWindowTitle(QStringLiteral("Test purge speed on which drive?"));
    modal_.then(Look("drive"));
    ShowModal(&drives, form.get());

    // The purge confirmation with a long path.
    const QString deep = QStringLiteral("a long folder name/with another long folder name/and a third one here/x");
    drive.makeFile(deep + QStringLiteral("/one.txt"), 10);
    Select(drive.path(deep + QStringLiteral("\\")), QStringLiteral("*.txt"), false);
    // The confirmation is rejected, and the box that then reports the cancel is answered with OK.
    modal_.then(Look("purge confirmation"));
    modal_.then(Look("purge cancelled", QMessageBox::Ok));
    form->cmdProcessFiles[1]->click();

    // Boxes whose title is longer than their text.
    for (const char* title : {"Purge cancelled", "Error when attempting to load setup.", "Anti-malware software warning"}) {
        // "No." is far shorter than each title, so the box must widen itself to its title.
        modal_.then(Look(title, QMessageBox::Ok));
        MsgBox(QStringLiteral("No."), vbOKOnly, QString::fromLatin1(title));
    }
    // The help viewer does not open modally, so it is checked directly and then hidden.
    form->cmdHelp_MouseUp();
    ExpectTidy(&frmView::instance(), "help");
    frmView::instance().hide();
    EXPECT_TRUE(modal_.allShown());
}

// The folder chooser: the drives and Recycle Bins in its side bar and the
// headings of its list show whole.
TEST_F(LayoutTest, FolderChooser) {
    drive.makeFolder(QStringLiteral("$RECYCLE.BIN"));
    drive.makeFile(QStringLiteral("c/a.txt"), 10);
    modal_.then([](QDialog* d) {
        auto* chooser = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(chooser, nullptr);
        // Detail view shows the list's column headings, which ChooserFaults checks.
        chooser->setViewMode(QFileDialog::Detail);
        // Lets the view change take effect before the layout is measured.
        QCoreApplication::processEvents();
        const QStringList faults = layout::ChooserFaults(chooser) + layout::Faults(chooser);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
        d->reject();
    });
    CurrentFileDialogs().browseForFolder(form.get(), QStringLiteral("Specify folder containing files to be purged"),
                                         drive.path(QStringLiteral("c")));
}
