// Tab follows the reading order of each window from the focus it opens with;
// drop-down lists stay a sensible height.
#include "WindowsFixture.h"

#include "purge/frmTypeOfPurge.h"
#include "selection/frmCEDateInput.h"
#include "selection/frmSelectSubfolders.h"
#include "selection/frmSpecifyFiles.h"
#include "support/WindowRulesUi.h"
#include "support/frmSpecifyDrive2.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace {

// The focus on opening, then where each Tab takes it until it comes back.
QStringList TabCycle(QWidget* window) {
    // Starts from the window's current focus and presses Tab at most 40 times. It stops when focus
    // returns to the start or is lost. A cycle longer than 41 widgets is therefore cut short, and
    // the result never repeats the start.
    QStringList seen;
    QWidget* start = window->focusWidget();
    // With no focus widget there is nothing to walk, so the list is empty and the comparison
    // fails.
    if (!start) return seen;
    seen << start->objectName();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (!now || now == start) break;
        seen << now->objectName();
    }
    return seen;
}

// Backtab walks the same cycle the other way.
void ExpectBacktabReverses(QWidget* window, const QStringList& cycle) {
    // This relies on focus being back on the cycle's first widget, as TabCycle leaves it when the
    // cycle closed. It presses Backtab size-1 times. For a cycle {A,B,C} the expected list is
    // {A,C,B}.
    QStringList back{window->focusWidget()->objectName()};
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Backtab);
        back << window->focusWidget()->objectName();
    }
    QStringList expected{cycle.first()};
    for (qsizetype i = cycle.size() - 1; i > 0; --i)
        expected << cycle[i];
    EXPECT_EQ(back, expected);
}

} // namespace

// Object names carry control-array indices, such as cmdProcessFiles_2 before _1 in reading order.
TEST_F(WindowsTest, MainWindowTabsRowByRow) {
    const QStringList cycle = TabCycle(form.get());
    EXPECT_EQ(cycle, (QStringList{"cmdSpecifyDirectory_0", "cmdSpecifyDirectory_1", "cmdSpecifyFiles",
                                  "cmdSingleFile", "cmdSubdirectories", "cmdOnlyBefore", "cmdTypeOfPurge",
                                  "cmdTestPurgeSpeed", "cmdProcessFiles_2", "cmdProcessFiles_1",
                                  "cmdReportScreen", "cmdHelp", "cmdSetup", "cmdQuit", "cmdWipeFreeSpace"}));
    ExpectBacktabReverses(form.get(), cycle);
}

TEST_F(WindowsTest, DialogsTabInReadingOrder) {
    drive.makeFile(QStringLiteral("data/a.txt"), 3);
    drive.makeFile(QStringLiteral("top/a/x.txt"), 1);
    drive.makeFile(QStringLiteral("top/b/x.txt"), 1);
    form->strDirPath = drive.path(QStringLiteral("data\\"));
    // Each case pairs a way to open one dialog with its expected Tab cycle, starting at the focus
    // the dialog opens with.
    struct Case {
        const char* name;
        std::function<void()> open;
        QStringList cycle;
    };
    const Case cases[] = {
        {"type of purge",
         [&] { form->cmdTypeOfPurge_MouseUp(); },
         {"cmdAccept", "cmdCancel", "optPurgeType_0", "cboNumberOfPasses_0", "optPurgeType_1",
          "optPurgeType_2"}},
        {"date",
         [&] { form->cmdOnlyBefore_MouseUp(); },
         {"cmdCancel", "cboMonthNames", "cboDayNumbers", "txbYear", "cmdClear", "cmdAccept"}},
        {"specify files",
         [&] { form->cmdSpecifyFiles_MouseUp(); },
         {"cmdCancel", "optSingleFile", "File", "optAllFiles", "optExtension", "txbExtension",
          "optMultipleFiles", "txbFilespec"}},
        {"select subfolders",
         [&] {
             // The top folder holds subfolders a and b. That gives exactly chkSubfolder_0 and
             // chkSubfolder_1 in the expected cycle.
             form->SelectSubfolders(drive.path(QStringLiteral("top")), QStringLiteral("Select subfolders"));
         },
         {"cmdAccept", "cmdCancel", "chkSubfolder_0", "chkSubfolder_1", "cmdSelectDeselectAllSubfolders_0",
          "cmdSelectDeselectAllSubfolders_1"}},
        {"specify drive",
         [&] { ShowModal(&frmSpecifyDrive2::instance(), form.get()); },
         {"cmdCancel", "cmdAccept", "cboDrives"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedModal modal;
        modal.then([&](QDialog* d) {
            // The subfolder dialog is made to finish reading before Tab is walked, so the cycle is
            // taken with its checkboxes present.
            if (auto* s = qobject_cast<frmSelectSubfolders*>(d)) s->WaitUntilRead();
            const QStringList cycle = TabCycle(d);
            EXPECT_EQ(cycle, c.cycle);
            ExpectBacktabReverses(d, cycle);
            Press(d, Qt::Key_Escape);
            // Escape must close each dialog, or the next case's modal would stack on top of it.
            EXPECT_FALSE(d->isVisible());
        });
        // The subfolder dialog says the selection was cancelled. (The owner
        // lives until the box has been answered.)
        QWidget* main = form.get();
        // Only the subfolder case queues the follow-up box, because cancelling that dialog alone
        // reports the cancelled selection.
        if (QString::fromLatin1(c.name) == QLatin1String("select subfolders")) {
            modal.then(Box(&main, QStringLiteral("Selection cancelled."), QMessageBox::Ok));
        }
        c.open();
        EXPECT_TRUE(modal.allShown());
    }
}

TEST_F(WindowsTest, DropDownListsKeepASensibleHeight) {
    frmCEDateInput& f = frmCEDateInput::instance();
    ScriptedModal modal;
    modal.then([&](QDialog* d) {
        for (QComboBox* box : d->findChildren<QComboBox*>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            // The configured row limit is checked first. The popup's real height is then checked,
            // since a style may ignore it.
            EXPECT_LE(box->maxVisibleItems(), kMaxDropDownRows);
            box->showPopup();
            QWidget* popup = box->view()->window();
            // Rows are estimated as popup height over the first row's height, with qMax guarding a
            // zero row height. The +1 allows for frame and partial rows; for example, a 330 px
            // popup of 20 px rows counts 16.
            const int rows = popup->height() / qMax(1, box->view()->sizeHintForRow(0));
            EXPECT_LE(rows, kMaxDropDownRows + 1);
            // It drops down from its box rather than covering the dialog.
            EXPECT_GE(popup->y(), box->mapToGlobal(QPoint(0, 0)).y());
            box->hidePopup();
        }
        // The day list holds 32 entries.
        EXPECT_EQ(f.cboDayNumbers->count(), 32);
        Press(d, Qt::Key_Escape);
    });
    form->cmdOnlyBefore_MouseUp();
    EXPECT_TRUE(modal.allShown());
}
