#pragma once
// The fixture of the "Purge folders" tests: a main window on a temporary
// drive and a helper that runs the command with chosen subfolders ticked.
#include "FolderStandIn.h"
#include "TestSupport.h"

#include "app/frmMain.h"
#include "purge/frmTypeOfPurge.h"
#include "run/frmReport.h"
#include "selection/frmSelectSubfolders.h"
#include "support/FormUi.h"

#include <QFileInfo>
#include <QLocale>
#include <QTest>

const inline QString kTitle = QStringLiteral("Purge folders");
const inline QString kGoOn = QStringLiteral("Click 'OK' to continue, or 'Cancel' to terminate this operation.");

// StandIn: FolderStandIn or a class derived from it.
template <class StandIn>
class FolderPurgeTestWith : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetDoEventsInterval(0);
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        form->blnAntiMalwareWarning = false;
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        // Hooks look at the count of the run they watch, not an earlier one's.
        frmReport::instance().lngNumFilesPurged = 0;
    }
    void TearDown() override {
        form.reset();
        frmMain::SetEndHandler(nullptr);
        SetDoEventsInterval(5);
        QLocale::setDefault(QLocale::system());
    }

    // "Purge folders" on a top folder of drive T (or a full drive path) with
    // the named subfolders ticked in the selection dialog.
    void Run(const QString& top, const QStringList& names, bool expectDialog = true) {
        form->strTopFolder = top.contains(QLatin1Char(':')) ? top : drive.path(top);
        form->strLastTopFolder = form->strTopFolder;
        form->strSelectedFolders.clear();
        const QString prefix = form->strTopFolder.endsWith(QLatin1Char('\\')) ? form->strTopFolder
                                                                              : form->strTopFolder + QLatin1Char('\\');
        for (const QString& n : names) form->strSelectedFolders << prefix + n;
        form->intNumSelectedFolders = names.size();
        if (expectDialog)
            modal.then([](QDialog* d) {
                auto* f = qobject_cast<frmSelectSubfolders*>(d);
                ASSERT_NE(f, nullptr);
                f->WaitUntilRead();
                QTest::mouseClick(f->cmdAccept, Qt::LeftButton);
            });
        form->PurgeFolders();
        EXPECT_TRUE(modal.allShown());
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(drive.native(relative)); }

    // top: a (with a deeper folder), b, c and a sibling "ab"; one file lies in top itself.
    void MakeTree() {
        drive.makeFile(QStringLiteral("top/keep.txt"), 100);
        drive.makeFile(QStringLiteral("top/a/1.txt"), 5000);
        drive.makeFile(QStringLiteral("top/a/deep/2.txt"), 7000);
        drive.makeFile(QStringLiteral("top/b/3.txt"), 100);
        drive.makeFile(QStringLiteral("top/b/.3.txt.swp"), 100); // an editor's copy, no swap file of the system
        drive.makeFile(QStringLiteral("top/c/4.txt"), 100);
        drive.makeFile(QStringLiteral("top/ab/5.txt"), 100);
    }
    static QString Summary(const QString& s) {
        return s + QStringLiteral("\r\n\r\nClick 'OK' to begin purging the files in the selected folders\r\nor click "
                                  "'Cancel' to terminate this operation.\r\n\r\nThe operation can be interrupted (and "
                                  "then stopped)\r\nby pressing the F10 key twice.");
    }
    static QString Second(const QString& top, const QString& sentence) {
        return QStringLiteral("The folder with selected subfolders is ") + top + QStringLiteral("\r\n\r\n") + sentence +
               QStringLiteral("\r\n\r\nClick 'OK' to continue or 'Cancel' to cancel.");
    }

    StandIn os; // before the drive, so the drive is mapped in it
    TempDrive drive{QLatin1Char('T')};
    ScriptedModal modal;
    std::unique_ptr<frmMain> form;
};

using FolderPurgeTest = FolderPurgeTestWith<FolderStandIn>;
