// "Specify files" and "Single file" in the main window: the messages before
// the dialog, each choice of the dialog with the labels it leaves, the
// extension clean-up, the dialog's own behaviour, and the single-file chooser.
#include "TestSupport.h"
#include "purge/frmTypeOfPurge.h"

#include "app/frmMain.h"
#include "selection/frmSpecifyFiles.h"
#include "support/FormUi.h"
#include "support/StrProc.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves as the dialog's window title and as the title of the messages it shows; kSingleFile
// titles the refusals from the single-file chooser.
const QString kSpecifyFiles = QStringLiteral("Specify files");
const QString kSingleFile = QStringLiteral("Single file");

// Turns a path into the bytes that the POSIX calls below (symlink, mkfifo, fopen) take, using Qt's
// file-name encoding.
QByteArray N(const QString& s) { return QFile::encodeName(s); }

// Fixes a file's modification time so the date half of the single-file explanation is known in
// advance. The file must be open because setFileTime acts on an open QFile. A failed ASSERT here
// returns only from this helper, not from the calling test.
void SetWritten(const QString& nativePath, const QDateTime& when) {
    QFile f(nativePath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Builds the expected single-file explanation: the size from StrProc::SizeText, five spaces, then
// the date in the system locale's short form. The expectation therefore follows the machine's
// locale. For 3 bytes, the first twelve characters are "3 bytes" plus the spaces, which later
// tests check with left(12).
QString SizeAndDate(qint64 size, const QDate& date) {
    return StrProc::SizeText(double(size), 2) + QStringLiteral("     ") +
           QLocale::system().toString(date, QLocale::ShortFormat);
}

// Left edge in twips, as the labels are placed (one pixel is 15 twips).
int Px(int twips) { return tw(twips); }

// Each test gets a freshly started main window and a temporary drive lettered S. drive.path gives
// the window's backslash form of a path and drive.native the real one.
class SpecifyFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the window is built and cleared only after it is destroyed in TearDown, so
        // the end handler is a no-op for the window's whole life.
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        ASSERT_TRUE(drive.ok());
        // The guard starts cleared so the first mouse-up handler acts. SingleFileChosenOrCancelled
        // expects it set again once a chooser has been shown.
        form->blnIgnoreMouseUp = false;
    }
    void TearDown() override {
        // The window goes first, while the no-op end handler is still installed.
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }
    // Runs "Specify files" on folder and lets step answer the dialog.
    void SpecifyFiles(const QString& folderPath, const std::function<void(frmSpecifyFiles&)>& step) {
        // Sets the folder directly in strDirPath instead of going through a folder chooser. The
        // scripted showing hands the modal dialog to step, which decides how it is answered.
        form->strDirPath = folderPath;
        ScriptedModal modal;
        modal.then([&](QDialog* d) {
            auto* f = qobject_cast<frmSpecifyFiles*>(d);
            ASSERT_NE(f, nullptr);
            step(*f);
        });
        form->cmdSpecifyFiles_MouseUp();
        // Fails the test if the mouse-up never opened the dialog.
        EXPECT_TRUE(modal.allShown());
    }
    // Runs "Specify files" expecting no dialog.
    void SpecifyFilesWithoutDialog(const QString& folderPath) {
        form->strDirPath = folderPath;
        // Nothing is queued here, unlike in SpecifyFiles.
        ScriptedModal none;
        form->cmdSpecifyFiles_MouseUp();
    }
    std::unique_ptr<frmMain> form;
    TempDrive drive{QLatin1Char('S')};
};

} // namespace

// Each case is stopped by a single message before the dialog appears. The order covers: no folder,
// a folder that cannot be accessed, one with neither files nor subfolders, then the four
// combinations of subfolders and date restriction on a folder that holds only a subfolder.
TEST_F(SpecifyFilesTest, MessagesBeforeTheDialog) {
    drive.makeFolder("empty");
    drive.makeFolder("onlysub/inner");
    // A Julian day number (2458850 for 1 January 2020) used as the cutoff whenever a case turns
    // the date restriction on. The restriction changes only the message text here, since onlysub
    // has no files of any date.
    form->lngOnlyBeforeThisJDN = qint32(QDate(2020, 1, 1).toJulianDay());
    struct Case {
        QString folder;
        bool subfolders, restricted;
        QString title, text;
        int flags;
    } cases[] = {
        {QString(), false, false, "Folder unspecified", "The folder has not been specified.", vbOKOnly | vbExclamation},
        {drive.path("missing\\"), false, false, "Error", "Cannot access the folder.", vbOKOnly | vbCritical},
        {drive.path("empty\\"), false, false, "Empty folder", "The folder contains no files and no subfolders.",
         vbOKOnly | vbExclamation},
        {drive.path("onlysub\\"), false, false, kSpecifyFiles, "There are no files in S:\\onlysub\\.",
         vbOKOnly | vbInformation},
        {drive.path("onlysub\\"), false, true, kSpecifyFiles,
         "There are no files in S:\\onlysub\\ (possibly due to the date restriction).", vbOKOnly | vbInformation},
        {drive.path("onlysub\\"), true, false, kSpecifyFiles,
         "There are no files in S:\\onlysub\\ or in any of its subfolders.", vbOKOnly | vbInformation},
        {drive.path("onlysub\\"), true, true, kSpecifyFiles,
         "There are no files in S:\\onlysub\\ or in any of its subfolders (possibly due to the date restriction).",
         vbOKOnly | vbInformation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Reset on every pass and checked afterwards: a message that stops before the dialog
        // leaves the specification as it was.
        form->strFilespec = QStringLiteral("*.doc");
        form->blnSubdirectories = c.subfolders;
        form->blnDateRestriction = c.restricted;
        ScriptedMsgBox boxes;
        boxes.expect(c.title, c.text, vbOK, c.flags);
        SpecifyFilesWithoutDialog(c.folder);
        EXPECT_EQ(form->strFilespec, QStringLiteral("*.doc"));
    }
}

// docs holds no .pdf and no subfolder, which makes the "pdf" case end with an Empty folder message
// even though that specification is still accepted.
TEST_F(SpecifyFilesTest, EachChoiceSetsTheSpecificationAndItsExplanation) {
    drive.makeFile("docs/Notes.TXT", 2048);
    drive.makeFile("docs/a1.doc", 10);
    drive.makeFile("docs/b.txt", 10);
    SetWritten(drive.native("docs/Notes.TXT"), QDateTime(QDate(2021, 3, 4), QTime(10, 30)));
    using Step = std::function<void(frmSpecifyFiles&)>;
    // Builds a step that chooses the extension option, types the text into its box and clicks
    // Accept. The "*.txt", ".txt" and "  TXT " cases all clean up to "*.txt".
    const auto extension = [](const char* text) -> Step {
        return [text](frmSpecifyFiles& f) {
            f.optExtension->click();
            QTest::keyClicks(f.txbExtension, QString::fromLatin1(text));
            QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
        };
    };
    struct Case {
        const char* name;
        Step step;
        QString spec, explanation;
        // "All files" expects 615 twips (5 * 123) from lblFiles' left edge, and "*.txt" and
        // "a*.d*" expect 300 more, 915.
        int explanationLeft; // twips from lblFiles; -1: not checked
        QString emptyMessage;
    } cases[] = {
        {"single file",
         [](frmSpecifyFiles& f) {
             // The chosen file keeps its name's case on disk, but the specification expected for
             // it is lower-cased, "notes.txt".
             ASSERT_TRUE(f.File->selectFile(QStringLiteral("Notes.TXT")));
             QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
         },
         "notes.txt", SizeAndDate(2048, QDate(2021, 3, 4)), -1, {}},
        {"all files",
         [](frmSpecifyFiles& f) {
             f.optAllFiles->click();
             QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
         },
         "*.*", "(All files.)", 5 * 123, {}},
        {"*.txt", extension("*.txt"), "*.txt", "(All files with extension \"txt\".)", 5 * 123 + 300, {}},
        {".txt", extension(".txt"), "*.txt", "(All files with extension \"txt\".)", -1, {}},
        {"txt", extension("  TXT "), "*.txt", "(All files with extension \"txt\".)", -1, {}},
        {"pdf", extension("pdf"), "*.pdf", "(All files with extension \"pdf\".)", -1,
         "The folder contains no matching files and no subfolders."},
        {"file specification",
         [](frmSpecifyFiles& f) {
             f.optMultipleFiles->click();
             QTest::keyClicks(f.txbFilespec, QStringLiteral(" A*.D* "));
             QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
         },
         "a*.d*", "(All files of the form \"a*.d*\".)", 5 * 123 + 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from an empty specification and a planted setup file name, so every
        // choice is seen to clear that label.
        form->strFilespec.clear();
        form->lblSetupFilename->setText(QStringLiteral("old.vqs"));
        ScriptedMsgBox boxes;
        if (!c.emptyMessage.isEmpty())
            boxes.expect(QStringLiteral("Empty folder"), c.emptyMessage, vbOK, vbOKOnly | vbExclamation);
        SpecifyFiles(drive.path("docs\\"), c.step);
        // blnAccept is read from the dialog's shared instance, which outlives each showing.
        EXPECT_TRUE(frmSpecifyFiles::instance().blnAccept);
        EXPECT_EQ(form->strFilespec, c.spec);
        EXPECT_EQ(form->lblFiles->text(), c.spec);
        EXPECT_EQ(form->lblFiles2[0]->text(), c.explanation);
        if (c.explanationLeft >= 0) {
            // Compares in pixels: the label's left edge in twips plus the offset, converted by Px.
            EXPECT_EQ(form->lblFiles2[0]->x(), Px(LeftTw(form->lblFiles) + c.explanationLeft));
        }
        // The explanation sits on the same row as lblFiles without overlapping it, whatever the
        // length of the specification.
        EXPECT_EQ(form->lblFiles2[0]->y(), form->lblFiles->y());
        EXPECT_FALSE(form->lblFiles2[0]->geometry().intersects(form->lblFiles->geometry()));
        EXPECT_TRUE(form->lblSetupFilename->text().isEmpty());
        EXPECT_TRUE(form->lblSingleFile->text().isEmpty());
        EXPECT_TRUE(form->cmdClear->isVisible());
    }
    // Set only by the first case; the wildcard choices that follow leave the path (lower-cased)
    // and the size alone.
    EXPECT_EQ(form->strCurrentFilePath, drive.path("docs\\notes.txt")) << "kept from the single file";
    EXPECT_EQ(form->lngFilesize, 2048);

    // A dialog closed any other way than by Accept leaves nothing behind,
    // whatever an earlier showing accepted.
    SpecifyFiles(drive.path("docs\\"), [](frmSpecifyFiles& f) { f.optAllFiles->click(); });
    // The step only changes the option and never clicks Accept. The specification therefore keeps
    // "a*.d*", the last one accepted.
    EXPECT_FALSE(frmSpecifyFiles::instance().blnAccept);
    EXPECT_EQ(form->strFilespec, QStringLiteral("a*.d*"));
}

TEST_F(SpecifyFilesTest, TheDialogOffersTheFolderAndFollowsIt) {
    drive.makeFile("docs/b.txt", 10);
    drive.makeFile("docs/a.doc", 10);
    drive.makeFile("docs/sub/c.txt", 10);
    // The link to b.txt and the FIFO sit beside the two regular files and the sub folder. The list
    // must show only the two regular files, with a.doc sorted first.
    ASSERT_EQ(::symlink(N(drive.native("docs/b.txt")).constData(), N(drive.native("docs/link.txt")).constData()), 0);
    ASSERT_EQ(::mkfifo(N(drive.native("docs/pipe")).constData(), 0644), 0);
    SpecifyFiles(drive.path("docs\\"), [&](frmSpecifyFiles& f) {
        EXPECT_EQ(f.windowTitle(), kSpecifyFiles);
        EXPECT_EQ(f.optSingleFile->text(), QStringLiteral("Purge a single file:"));
        EXPECT_EQ(f.optAllFiles->text(), QStringLiteral("Purge all files (*.*)"));
        EXPECT_EQ(f.optExtension->text(), QStringLiteral("Purge all files with a particular extension, e.g., txt or doc:"));
        EXPECT_EQ(f.optMultipleFiles->text(),
                  QStringLiteral("Purge all files satisfying a file specification, e.g., a*.d*:"));
        EXPECT_FALSE(f.optAllFiles->font().bold());
        EXPECT_EQ(f.palette().color(QPalette::Window), QColor(128, 0, 0));
        EXPECT_EQ(f.optAllFiles->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(f.strOperation, QStringLiteral("purge"));
        EXPECT_EQ(f.intNumFiles, 2);
        EXPECT_EQ(f.File->folder(), drive.path("docs\\"));
        ASSERT_EQ(f.File->count(), 2) << "no link, no FIFO, no folder";
        EXPECT_EQ(f.File->item(0)->text(), QStringLiteral("a.doc"));
        EXPECT_TRUE(f.optSingleFile->isEnabled());
        EXPECT_TRUE(f.optSingleFile->isChecked());
        // With Cancel focused, Enter pressed on opening does not accept.
        EXPECT_EQ(f.focusWidget(), f.cmdCancel);
        EXPECT_TRUE(f.txbExtension->text().isEmpty());
        EXPECT_TRUE(f.txbFilespec->text().isEmpty());

        // Accept waits for what the chosen option needs.
        EXPECT_FALSE(f.cmdAccept->isEnabled());
        // Accept follows the chosen option. A selected file enables it; an extension that cleans
        // up to nothing, here "*.", does not; and appending "doc" makes "*.doc", which does.
        ASSERT_TRUE(f.File->selectFile(QStringLiteral("b.txt")));
        EXPECT_TRUE(f.cmdAccept->isEnabled());
        f.optExtension->click();
        EXPECT_FALSE(f.cmdAccept->isEnabled());
        QTest::keyClicks(f.txbExtension, QStringLiteral("*."));
        EXPECT_FALSE(f.cmdAccept->isEnabled()) << "nothing is left after the clean-up";
        QTest::keyClicks(f.txbExtension, QStringLiteral("doc"));
        EXPECT_TRUE(f.cmdAccept->isEnabled());
        // Clicking into a text box or typing there chooses its option.
        QTest::mouseClick(f.txbFilespec, Qt::LeftButton);
        EXPECT_TRUE(f.optMultipleFiles->isChecked());
        EXPECT_FALSE(f.cmdAccept->isEnabled());
        QTest::keyClicks(f.txbExtension, QStringLiteral("x"));
        EXPECT_TRUE(f.optExtension->isChecked());
        // Clicking a list item chooses the single-file option and selects that file.
        QTest::mouseClick(f.File->viewport(), Qt::LeftButton, {}, f.File->visualItemRect(f.File->item(0)).center());
        EXPECT_TRUE(f.optSingleFile->isChecked());
        EXPECT_EQ(f.File->fileName(), QStringLiteral("a.doc"));

        // The main window's clock keeps the list and Accept up to date.
        ASSERT_TRUE(QFile::remove(drive.native("docs/a.doc")));
        drive.makeFile("docs/new.txt", 1);
        // Calls the clock's listeners directly rather than waiting for a tick. The list is reread,
        // a.doc is gone and new.txt appears, so the selection clears and Accept is disabled while
        // the single-file option stays chosen.
        for (const auto& tick : form->clock1Listeners) tick();
        ASSERT_EQ(f.File->count(), 2);
        EXPECT_EQ(f.File->item(0)->text(), QStringLiteral("b.txt"));
        EXPECT_EQ(f.File->item(1)->text(), QStringLiteral("new.txt"));
        EXPECT_TRUE(f.File->fileName().isEmpty()) << "the chosen file is gone";
        EXPECT_FALSE(f.cmdAccept->isEnabled());

        // Escape closes the dialog without accepting, so the specification stays empty.
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_FALSE(frmSpecifyFiles::instance().blnAccept);
    EXPECT_TRUE(form->strFilespec.isEmpty());
}

TEST_F(SpecifyFilesTest, WithoutFilesInTheFolderOnlyTheSpecificationsAreOffered) {
    drive.makeFile("tree/sub/c.txt", 10);
    // With subfolders included, a folder whose only file lies below it opens the dialog instead of
    // giving the no-files message.
    form->blnSubdirectories = true;
    SpecifyFiles(drive.path("tree\\"), [](frmSpecifyFiles& f) {
        // No file can be picked, so the single-file option and the list are disabled, and the
        // all-files option comes chosen with Accept already enabled.
        EXPECT_EQ(f.intNumFiles, 0);
        EXPECT_FALSE(f.optSingleFile->isEnabled());
        EXPECT_FALSE(f.File->isEnabled());
        EXPECT_TRUE(f.optAllFiles->isChecked());
        EXPECT_TRUE(f.cmdAccept->isEnabled());
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
    });
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
}

TEST_F(SpecifyFilesTest, AnExtensionWithADotIsRefusedAndTheDialogStaysOpen) {
    drive.makeFile("docs/a.tar.gz", 10);
    form->strFilespec = QStringLiteral("*.*");
    SpecifyFiles(drive.path("docs\\"), [](frmSpecifyFiles& f) {
        ScriptedMsgBox boxes;
        const QString refused = QStringLiteral("Extension must not contain \".\".");
        // One refusal is queued for the Accept click and one for Enter.
        boxes.expect("Error", refused, vbOK, vbOKOnly | vbExclamation);
        boxes.expect("Error", refused, vbOK, vbOKOnly | vbExclamation);
        f.optExtension->click();
        QTest::keyClicks(f.txbExtension, QStringLiteral("tar.gz"));
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        // setText replaces the text wholesale. The leading space and "*." are removed by the
        // clean-up, and the result is written back into the box.
        f.txbExtension->setText(QStringLiteral(" *.tar.gz"));
        QTest::keyClick(f.txbExtension, Qt::Key_Return); // Enter acts as Accept
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.txbExtension->text(), QStringLiteral("tar.gz")) << "the clean-up is written back";
        EXPECT_TRUE(boxes.allShown());
        // Enter with an acceptable extension closes it.
        f.txbExtension->setText(QStringLiteral("gz"));
        // "gz" has no dot, so Enter accepts it and the specification becomes "*.gz", replacing the
        // preset "*.*".
        QTest::keyClick(f.txbExtension, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.gz"));
}

TEST_F(SpecifyFilesTest, NothingHappensWhileAnOperationRuns) {
    // While busy, both handlers do nothing. An empty folder path would otherwise bring the "Folder
    // unspecified" message, and the single-file button would open a chooser.
    form->blnBusy = true;
    ScriptedFileDialogs choosers; // no answers: a chooser would fail the test
    SpecifyFilesWithoutDialog(QString()); // no "Folder unspecified" either
    form->cmdSingleFile_MouseUp();
    EXPECT_TRUE(choosers.titles.isEmpty());
    // Cleared again so the window is not left busy when TearDown destroys it.
    form->blnBusy = false;
}

TEST_F(SpecifyFilesTest, SingleFileChosenOrCancelled) {
    drive.makeFile("docs/Report.DOC", 3000);
    drive.makeFolder("docs/sub");
    SetWritten(drive.native("docs/Report.DOC"), QDateTime(QDate(2019, 12, 31), QTime(23, 0)));
    // Folder, specification and subfolder flag are preset to values that a cancelled chooser must
    // leave untouched.
    form->strDirPath = drive.path("other\\");
    form->strFilespec = QStringLiteral("*.*");
    form->blnSubdirectories = true;
    {
        ScriptedFileDialogs choosers;
        // An empty answer stands for Cancel in the chooser.
        choosers.answer(QString());
        // Clicks the real button rather than calling the handler, so the guard is set through the
        // normal press and release.
        QTest::mouseClick(form->cmdSingleFile, Qt::LeftButton);
        EXPECT_EQ(choosers.titles, QStringList{QStringLiteral("Specify file to be purged.")});
    }
    EXPECT_TRUE(form->blnIgnoreMouseUp) << "the guard follows every chooser";
    EXPECT_EQ(form->strDirPath, drive.path("other\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_TRUE(form->blnSubdirectories);

    // Planted so that the single-file choice is seen to clear it when the drive has no measured
    // speed.
    form->lblEstimatedTime->setText(QStringLiteral("About 3 minutes"));
    {
        ScriptedFileDialogs choosers;
        choosers.answer(drive.path("docs\\Report.DOC"));
        form->cmdSingleFile_MouseUp();
    }
    // Choosing a file moves the folder to the file's own folder, lower-cases the specification,
    // and turns subfolders off with the label "No".
    EXPECT_EQ(form->strDirPath, drive.path("docs\\"));
    EXPECT_EQ(form->strFilespec, QStringLiteral("report.doc"));
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("No"));
    EXPECT_EQ(form->lblDirectory->text(), drive.path("docs\\"));
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("report.doc"));
    EXPECT_EQ(form->lblFiles2[0]->text(), SizeAndDate(3000, QDate(2019, 12, 31)));
    EXPECT_EQ(form->lngFilesize, 3000);
    EXPECT_EQ(form->strCurrentFilePath, drive.path("docs\\report.doc"));
    EXPECT_TRUE(form->lblEstimatedTime->text().isEmpty()) << "no speed measured for the drive";
    EXPECT_TRUE(form->lblSingleFile->text().isEmpty());
    EXPECT_FALSE(form->lblFiles2[0]->geometry().intersects(form->lblFiles->geometry()));

    // With the drive's speed measured, the one file's purge time.
    for (const auto& [speed, shown] : {std::pair<float, const char*>{50.0f, "Less than a minute."},
                                       std::pair<float, const char*>{0.0001f, "16 minutes and 55 seconds"}}) {
        // Speeds are indexed by drive letter from A, so S is entry 18.
        form->sngDrivePurgeSpeed[size_t(drive.letter().unicode() - 'A')] = speed;
        // Fixes the purge type before each estimate, so the two answers differ only by speed.
        frmTypeOfPurge::instance().SetPurgeType(0, 6);
        ScriptedFileDialogs choosers;
        choosers.answer(drive.path("docs\\Report.DOC"));
        form->cmdSingleFile_MouseUp();
        EXPECT_EQ(form->lblEstimatedTime->text(), QString::fromLatin1(shown));
    }
}

TEST_F(SpecifyFilesTest, AFileNameThatIsNotValidUtf8IsChosenAloneAndKept) {
    // Latin-1 capital and small e-acute: as bytes they are no UTF-8, and
    // neither is the other's twin.
    drive.makeFolder("raw");
    // Written with raw bytes through fopen, because a QString path would go through the file-name
    // encoding.
    for (const char* name : {"\xc9.txt", "\xe9.txt"}) {
        FILE* f = std::fopen((N(drive.native("raw")) + '/' + name).constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("abc", f);
        std::fclose(f);
    }
    platform::Listing listing;
    int error = 0;
    ASSERT_TRUE(platform::current().listFolder(drive.path("raw"), listing, error));
    ASSERT_EQ(listing.files.size(), 2);
    // Takes the path from the platform listing, so the chooser answers with the form of name the
    // platform uses for these bytes.
    const QString upper = listing.files.at(0).path; // "\xc9.txt" sorts first
    ScriptedFileDialogs choosers;
    choosers.answer(upper);
    form->cmdSingleFile_MouseUp();
    EXPECT_EQ(form->strDirPath, drive.path("raw\\"));
    // The specification keeps the capital byte. Lower-casing it would name the other file that
    // exists beside it.
    EXPECT_EQ(platform::Platform::encodeName(form->strFilespec), QByteArray("\xc9.txt"));
    EXPECT_EQ(form->lblFiles2[0]->text().left(12), QStringLiteral("3 bytes     "));
    // The labels find the same file again and keep it.
    form->ShowFileSelection();
    // Rereading the folder for the labels finds the same file and leaves the specification as it
    // was.
    EXPECT_EQ(platform::Platform::encodeName(form->strFilespec), QByteArray("\xc9.txt"));
}

TEST_F(SpecifyFilesTest, ALongFileNameKeepsItsStartAndExtensionAndItsSizeStaysInTheWindow) {
    // An 84-character name: 80 n's and ".pdf".
    const QString name = QString(80, QLatin1Char('n')) + QStringLiteral(".pdf");
    drive.makeFile("docs/" + name, 5);
    ScriptedFileDialogs choosers;
    choosers.answer(drive.path("docs\\" + name));
    form->cmdSingleFile_MouseUp();
    EXPECT_EQ(form->strFilespec, name);
    // The label shows the first 64 characters, "...", and the extension, while strFilespec keeps
    // the full name.
    EXPECT_EQ(form->lblFiles->text(), QString(64, QLatin1Char('n')) + QStringLiteral("...pdf"));
    EXPECT_EQ(form->lblFiles2[0]->text().left(12), QStringLiteral("5 bytes     "));
    const QRect files2 = form->lblFiles2[0]->geometry();
    EXPECT_FALSE(files2.intersects(form->lblFiles->geometry()));
    // The explanation must stay inside the window and clear of every label that shows text.
    EXPECT_TRUE(form->rect().contains(files2));
    for (QLabel* other : {form->lblDirectory, form->lblSubdirectories, form->lblSubdirectories2,
                          form->lblDateRestriction, form->lblSingleFile}) {
        if (!other->text().isEmpty()) {
            EXPECT_FALSE(files2.intersects(other->geometry())) << other->objectName().toStdString();
        }
    }
}

TEST_F(SpecifyFilesTest, AFileThatCannotBeChosenAloneLeavesTheSelectionAlone) {
    // The twins differ only in case, so lower-casing either name would also reach the other.
    drive.makeFile("twins/Notes.txt", 1);
    drive.makeFile("twins/notes.txt", 2);
    drive.makeFile("odd/a*.txt", 1);
    drive.makeFile("odd/abc.txt", 1);
    drive.makeFile("real.txt", 1);
    // A link is refused like the name with the real "*": neither is a file that can be purged.
    ASSERT_EQ(::symlink(N(drive.native("real.txt")).constData(), N(drive.native("odd/link.txt")).constData()), 0);
    form->strDirPath = drive.path("other\\");
    form->strFilespec = QStringLiteral("*.*");
    struct Case {
        QString chosen, message;
    } cases[] = {
        // Lower-cased, the name would also reach its twin.
        {drive.path("twins\\Notes.txt"),
         drive.path("twins\\Notes.txt") + "\r\ncannot be specified as a single file because notes.txt\r\n"
                                          "in the same folder has the same name apart from case."},
        // The real "*" names no file: on the disk it is carried as U+F02A.
        {drive.path("odd\\a*.txt"), drive.path("odd\\a*.txt") + "\r\nis not a file that can be purged."},
        {drive.path("odd\\link.txt"), drive.path("odd\\link.txt") + "\r\nis not a file that can be purged."},
    };
    // Each refusal shows one message under the Single file title and keeps the earlier folder and
    // specification.
    for (const Case& c : cases) {
        ScriptedFileDialogs choosers;
        choosers.answer(c.chosen);
        ScriptedMsgBox boxes;
        boxes.expect(kSingleFile, c.message, vbOK, vbOKOnly | vbExclamation);
        form->cmdSingleFile_MouseUp();
        EXPECT_EQ(form->strDirPath, drive.path("other\\"));
        EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    }
    // The same twin chosen in the dialog is refused too.
    form->strFilespec.clear();
    ScriptedMsgBox boxes;
    // From the dialog, the refusal carries the Specify files title with the same text, and the
    // specification stays empty.
    boxes.expect(kSpecifyFiles, cases[0].message, vbOK, vbOKOnly | vbExclamation);
    SpecifyFiles(drive.path("twins\\"), [](frmSpecifyFiles& f) {
        ASSERT_TRUE(f.File->selectFile(QStringLiteral("Notes.txt")));
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
    });
    EXPECT_TRUE(form->strFilespec.isEmpty());
}

TEST_F(SpecifyFilesTest, TheLabelsDropASingleFileThatIsGoneButNeverAWildcardSpecification) {
    drive.makeFile("docs/keep.txt", 1);
    drive.makeFile("docs/gone.txt", 1);
    SpecifyFiles(drive.path("docs\\"), [](frmSpecifyFiles& f) {
        ASSERT_TRUE(f.File->selectFile(QStringLiteral("gone.txt")));
        QTest::mouseClick(f.cmdAccept, Qt::LeftButton);
    });
    // Choosing gone.txt in the dialog sets it as the single-file specification.
    ASSERT_EQ(form->strFilespec, QStringLiteral("gone.txt"));
    ASSERT_TRUE(QFile::remove(drive.native("docs/gone.txt")));
    // The single file no longer exists, so the specification is cleared, lblFiles reads
    // strNotSpecified and a hint appears in lblSingleFile.
    form->ShowFileSelection();
    EXPECT_TRUE(form->strFilespec.isEmpty());
    EXPECT_EQ(form->lblFiles->text(), form->strNotSpecified);
    EXPECT_EQ(form->lblSingleFile->text(), QStringLiteral("To purge multiple files, specify folder and files."));
    EXPECT_TRUE(form->lblFiles2[0]->text().isEmpty());

    // "Specify folder" answered Yes sets "*.*" while the dialog still shows
    // its single-file choice.
    ASSERT_TRUE(frmSpecifyFiles::instance().optSingleFile->isChecked());
    // The dialog still has its single-file option chosen from the earlier showing. A wildcard
    // specification set directly must be shown as all files and kept, not checked against the
    // disk.
    form->strFilespec = QStringLiteral("*.*");
    form->ShowFileSelection();
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_EQ(form->lblFiles2[0]->text(), QStringLiteral("(All files.)"));

    // With neither folder nor files specified, the directory label reads strNotSpecified and the
    // Clear button is hidden; in the choice tests above, it was shown.
    form->strDirPath.clear();
    form->strFilespec.clear();
    form->ShowFileSelection();
    EXPECT_EQ(form->lblDirectory->text(), form->strNotSpecified);
    EXPECT_FALSE(form->cmdClear->isVisible());
}
