// The real choosers: owned by the window that opened them, opened at the
// folder the user is in (home when none), the drives by letter in the side
// bar, the program's filter caption, and a folder prompt shown whole.
#include "WindowsFixture.h"

#include "support/ChoosersUi.h"
#include "support/FormUi.h"
#include "support/StrProc.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>

namespace {

// Casts the shown modal to a file dialog. The EXPECT_NE records a failure when it is something
// else but still returns null, so each caller can ASSERT on the result and leave its lambda early.
QFileDialog* Chooser(QDialog* d) {
    auto* chooser = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(chooser, nullptr);
    return chooser;
}

// Collects the display text of each row in the dialog's child list view named "sidebar". When no
// such view exists the list comes back empty, so the later contains() checks fail with the printed
// list instead of crashing.
QStringList SideBar(QFileDialog* chooser) {
    QStringList out;
    auto* bar = chooser->findChild<QListView*>(QStringLiteral("sidebar"));
    if (!bar) return out;
    for (int row = 0; row < bar->model()->rowCount(); ++row)
        out << bar->model()->index(row, 0).data().toString();
    return out;
}

} // namespace

TEST_F(WindowsTest, SingleFileChooserOpensAtTheChosenFolder) {
    drive.makeFile(QStringLiteral("data/README"), 3);
    form->strDirPath = drive.path(QStringLiteral("data\\"));
    ScriptedModal modal;
    modal.then([&](QDialog* d) {
        QFileDialog* chooser = Chooser(d);
        ASSERT_NE(chooser, nullptr);
        ExpectOwnedBy(chooser, form.get());
        // Canonical paths are compared on both sides, so symlinks or trailing separators in the
        // native path cannot make the same folder look different.
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(),
                  QDir(drive.native(QStringLiteral("data"))).canonicalPath());
        // The fixture's drive shows in the side bar by its letter. On a failure, the streamed join
        // prints every entry that was there.
        EXPECT_TRUE(SideBar(chooser).contains(QStringLiteral("T:")))
            << SideBar(chooser).join(u',').toStdString();
        EXPECT_EQ(chooser->nameFilters(), QStringList{QStringLiteral("All files (*.*)")});
        // The caption says *.*, and names without a dot are listed as well.
        auto* model = chooser->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // The caption promises *.*, but the model filters on "*". A filter of "*.*" would hide
        // dotless names such as the README made above.
        EXPECT_EQ(model->nameFilters(), QStringList{QStringLiteral("*")});
        Press(d, Qt::Key_Escape);
    });
    // The scripted lambda runs while the chooser is open. allShown() afterwards catches a chooser
    // that never appeared, which would otherwise pass with no checks run.
    form->cmdSingleFile_MouseUp();
    EXPECT_TRUE(modal.allShown());
}

TEST_F(WindowsTest, PurgeFoldersChooserShowsItsWholePrompt) {
    QWidget* main = form.get();
    ScriptedModal modal;
    // A box owned by the main window comes first and is answered Yes. The folder chooser is the
    // second modal in the script.
    modal.then(Box(&main, {}, QMessageBox::Yes));
    modal.then([&](QDialog* d) {
        QFileDialog* chooser = Chooser(d);
        ASSERT_NE(chooser, nullptr);
        ExpectOwnedBy(chooser, form.get());
        // Nothing chosen yet: the home folder.
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir::home().canonicalPath());
        auto* prompt = chooser->findChild<QLabel*>(QStringLiteral("lblPrompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->text(),
                  QStringLiteral("Specify the folder containing the subfolders\nto be purged (or a "
                                 "selection of them)"));
        EXPECT_TRUE(prompt->isVisible());
        // The prompt's preferred width must fit its actual width, so the two-line text is not
        // clipped.
        EXPECT_LE(prompt->sizeHint().width(), prompt->width());
        Press(d, Qt::Key_Escape);
    });
    // Index 1 opens the chooser with the subfolders prompt. The next test uses index 0.
    form->cmdSpecifyDirectory_MouseUp(1);
    EXPECT_TRUE(modal.allShown());
}

// Each drive's Recycle Bin is offered beside the drives, here the trash that
// stands in for drive T's.
TEST_F(WindowsTest, FolderChooserOffersTheRecycleBins) {
    drive.makeFolder(QStringLiteral("share/Trash/files"));
    drive.makeFolder(QStringLiteral("share/Trash/info"));
    // XDG_DATA_HOME is pointed at the drive's "share" folder. The Trash with its files and info
    // folders there is then offered as drive T's Recycle Bin. The old value is saved first so it
    // can be put back.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(drive.native(QStringLiteral("share"))));
    ScriptedModal modal;
    modal.then([&](QDialog* d) {
        QFileDialog* chooser = Chooser(d);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(SideBar(chooser).contains(QStringLiteral("Recycle Bin (T:)")))
            << SideBar(chooser).join(u',').toStdString();
        Press(d, Qt::Key_Escape);
    });
    form->cmdSpecifyDirectory_MouseUp(0);
    EXPECT_TRUE(modal.allShown());
    // A null saved value means the variable was unset before, so it is removed rather than set to
    // an empty value.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST(Choosers, FiltersAndStartFolders) {
    // Filters are caption|patterns pairs split on '|', with the spaces around them dropped. The
    // pattern "*.*" becomes "*", matching the model check above.
    const ChooserFilter all = ParseChooserFilter(QStringLiteral("All files (*.*) | *.*"));
    EXPECT_EQ(all.captions, QStringList{QStringLiteral("All files (*.*)")});
    EXPECT_EQ(all.patterns, (QList<QStringList>{{QStringLiteral("*")}}));
    const ChooserFilter two =
        ParseChooserFilter(QStringLiteral("Operation files (*.vqs)|*.vqs|Text (*.txt;*.log)|*.txt;*.log"));
    EXPECT_EQ(two.captions,
              (QStringList{QStringLiteral("Operation files (*.vqs)"), QStringLiteral("Text (*.txt;*.log)")}));
    EXPECT_EQ(two.patterns, (QList<QStringList>{{QStringLiteral("*.vqs")},
                                                {QStringLiteral("*.txt"), QStringLiteral("*.log")}}));
    // No filter at all falls back to the single All files caption.
    EXPECT_EQ(ParseChooserFilter(QString()).captions, QStringList{QStringLiteral("All files (*.*)")});

    TempDrive drive(QLatin1Char('S'));
    // A drive that failed to map would make every path check below meaningless, so the test stops
    // here.
    ASSERT_TRUE(drive.ok());
    drive.makeFile(QStringLiteral("in/file.txt"), 1);
    const QString in = QDir(drive.native(QStringLiteral("in"))).canonicalPath();
    EXPECT_EQ(QDir(ChooserStartFolder(drive.path(QStringLiteral("in\\")))).canonicalPath(), in);
    // A file, or one that is gone, opens at its folder; an unmapped drive at home.
    EXPECT_EQ(QDir(ChooserStartFolder(drive.path(QStringLiteral("in\\file.txt")))).canonicalPath(), in);
    EXPECT_EQ(QDir(ChooserStartFolder(drive.path(QStringLiteral("in\\gone.txt")))).canonicalPath(), in);
    // An unmapped drive letter opens at home. This is compared uncanonicalised, against
    // QDir::homePath() itself.
    EXPECT_EQ(ChooserStartFolder(QStringLiteral("Q:\\nowhere\\")), QDir::homePath());
    EXPECT_EQ(ChooserStartFolder(QString()), QDir::homePath());
    // The icon must be non-null and also render a 16x16 pixmap.
    EXPECT_FALSE(ProgramIcon().isNull());
    EXPECT_FALSE(ProgramIcon().pixmap(16, 16).isNull());
}
