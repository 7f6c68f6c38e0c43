// The help: the viewer with its limit, its notes and its copy button, the
// Help command, the link labels and the shell that opens them, the focus that
// follows the mouse, and the common look of the windows.
#include "TestSupport.h"

#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "run/frmReport.h"
#include "support/FormUi.h"
#include "support/QW_commonUi.h"
#include "support/frmView.h"
#include "support/weblink.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The real platform, with the shell scripted and the reads counted.
class ShellStandIn : public platform::PosixPlatform {
  public:
    // Maps the drives and installs itself as the platform the program calls, so every shell launch
    // and text read in these tests goes through the overrides below; the destructor installs
    // nullptr again.
    ShellStandIn() {
        loadDefaultDriveMap();
        platform::install(this);
    }
    ~ShellStandIn() override { platform::install(nullptr); }
    // Records the target and returns the scripted answer without launching anything, so a test
    // picks the outcome by setting answer; with the default 42, no error box appears in the launch
    // cases below.
    int openWithShell(const QString& target) override {
        opened << target;
        return answer;
    }
    // Counts each path and then does the real read, so a test can tell whether the viewer read a
    // file again or kept what it had already shown.
    bool readTextFile(const QString& path, QByteArray& content, int& error) const override {
        reads << path;
        return PosixPlatform::readTextFile(path, content, error);
    }
    int answer = 42;
    QStringList opened;
    // Mutable because readTextFile is const and still has to append to it.
    mutable QStringList reads;
};

class HelpTest : public ::testing::Test {
  protected:
    // Installs a do-nothing end handler before the form is built, and requires Startup to succeed,
    // so each test starts from a started main window. The shared viewer is then reset, because a
    // test before this one may have left it shown.
    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        frmMain::SetEndHandler([]() {});
        form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        ResetViewer();
    }
    // The viewer is reset before the form is destroyed, and the end handler is cleared only
    // afterwards, so it stays set for the form's whole life.
    void TearDown() override {
        ResetViewer();
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }
    // The viewer lives for the whole program; each test starts it afresh.
    static void ResetViewer() {
        frmView& v = viewer();
        v.hide();
        // With this false, the next show reads the file again. The missing-file test relies on
        // this to see a file that appears later.
        v.blnFileDisplayed = false;
        v.blnCopyToClipboardInvisible = false;
        v.strFilename.clear();
    }
    static frmView& viewer() { return frmView::instance(); }
    // Shows the file in the viewer as the help does, copy button included.
    frmView& Show(const QString& drivePath) {
        frmView& v = viewer();
        v.strFilename = drivePath;
        v.show();
        return v;
    }

    ShellStandIn shell; // before the drive: the drive is mapped on it
    TempDrive drive{QLatin1Char('T')};
    std::unique_ptr<frmMain> form;
};

// Repeats unit and then truncates to an exact length in UTF-16 code units. For example,
// Repeat("ab", 5) gives "ababa". A length of 0 gives an empty string.
QString Repeat(const QString& unit, qsizetype length) {
    QString s;
    while (s.size() < length) s += unit;
    s.truncate(length);
    return s;
}

} // namespace

TEST_F(HelpTest, ShortFilesShowWholeAndLongOnesAreCutBetweenTheNotes) {
    const qsizetype limit = frmView::kViewerLimit;
    // A cut text is the head note, then kept characters of the file, then "\r\n\r\n" (the 4), then
    // the tail note, which adds up to exactly limit characters.
    const qsizetype kept = limit - frmView::strHeadNote.size() - frmView::strTailNote.size() - 4;
    struct Case {
        const char* name;
        QString text;
        bool whole;
        qsizetype keptChars; // of the file, when cut
    };
    // Plain ASCII lines, so the file's byte count equals its QString length and the case names
    // describe both.
    const QString lines = QStringLiteral("line of help text\n");
    // A pair of surrogates across the cut: the whole character goes.
    QString pairs = Repeat(QStringLiteral("a"), kept - 1) + Repeat(QString::fromUtf8("\xF0\x9F\x98\x80"), 4000);
    // A text of limit - 1 characters is shown whole. One of limit characters is already cut, as is
    // a megabyte. In the pairs case the 'a's fill indexes 0 to kept - 2, so the first pair sits at
    // kept - 1 and kept. Cutting at kept would split it, so only kept - 1 characters stay and the
    // shown text is limit - 1 long.
    const std::vector<Case> cases = {
        {"empty", QString(), true, 0},
        {"65529", Repeat(lines, limit - 1), true, 0},
        {"65530", Repeat(lines, limit), false, kept},
        {"a megabyte", Repeat(lines, 1 << 20), false, kept},
        {"pair at the cut", pairs, false, kept - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetViewer();
        const frmView& v = Show(drive.makeFile(QStringLiteral("help.txt"), c.text.toUtf8()));
        ASSERT_TRUE(v.blnFileDisplayed);
        if (c.whole) {
            // A whole file is shown exactly as read: its "\n" line ends are not turned into
            // "\r\n", and the empty file shows empty.
            EXPECT_EQ(v.ShownText(), c.text);
            continue;
        }
        EXPECT_EQ(v.ShownText().size(), c.keptChars == kept ? limit : limit - 1);
        EXPECT_TRUE(v.ShownText().startsWith(frmView::strHeadNote));
        EXPECT_TRUE(v.ShownText().endsWith(QStringLiteral("\r\n\r\n") + frmView::strTailNote));
        // What stays between the notes is the start of the file, unchanged.
        EXPECT_EQ(v.ShownText().mid(frmView::strHeadNote.size(), c.keptChars), c.text.left(c.keptChars));
        // The box starts at the head note, caret at the start.
        EXPECT_TRUE(v.txbText1->toPlainText().startsWith(QStringLiteral("NOTE: This file is too large")));
        // The caret is at position 0, so the box opens on the head note rather than at the end of
        // the kept text.
        EXPECT_EQ(v.txbText1->textCursor().position(), 0);
    }
    // Pins both notes character for character, because the length arithmetic above depends on
    // their sizes.
    EXPECT_EQ(frmView::strHeadNote,
              QStringLiteral("NOTE: This file is too large to display entirely in this textbox.\r\n"
                             "To view the entire contents of the file load it into NotePad,\r\n"
                             "WordPad or some other text editor.\r\n\r\n"));
    EXPECT_EQ(frmView::strTailNote, QStringLiteral("NOTE: Entire contents of file have not been displayed.\r\n"));
}

TEST_F(HelpTest, FilesThatAreNotCleanTextAreShownAndMissingOnesSaySo) {
    // Bytes that are not UTF-8 and a NUL are shown as replacement characters.
    const frmView& v = Show(drive.makeFile(QStringLiteral("odd.txt"), QByteArray("caf\xE9 ok\n\xFF\xFE|\0|end", 16)));
    ASSERT_TRUE(v.blnFileDisplayed);
    const QChar r = QChar::ReplacementCharacter;
    // The explicit length of 16 keeps the NUL and the bytes after it in the file. The lone byte
    // after "caf" gives one replacement character, the two bytes after the newline give one each,
    // and the NUL gives one.
    EXPECT_EQ(v.ShownText(), QStringLiteral("caf") + r + QStringLiteral(" ok\n") + r + r + QStringLiteral("|") + r +
                                 QStringLiteral("|end"));

    // A missing file: the box says which and why, and the next showing tries
    // again.
    ResetViewer();
    // drive.path gives the drive-letter form, and that form is what the message names.
    const QString missing = drive.path(QStringLiteral("gone.txt"));
    frmView& w = Show(missing);
    EXPECT_FALSE(w.blnFileDisplayed);
    EXPECT_EQ(w.ShownText(), QStringLiteral("The file cannot be shown:\r\nT:\\gone.txt\r\n\r\nNo such file or directory.\r\n"));
    // Hidden, created, and shown again: because the failed show left blnFileDisplayed false, this
    // show reads the file afresh and displays it.
    w.hide();
    drive.makeFile(QStringLiteral("gone.txt"), QByteArray("back\n"));
    w.show();
    EXPECT_TRUE(w.blnFileDisplayed);
    EXPECT_EQ(w.ShownText(), QStringLiteral("back\n"));

    // A folder in its place, and a link that is never followed.
    for (const QString& name : {QStringLiteral("folder"), QStringLiteral("link.txt")}) {
        ResetViewer();
        drive.makeFolder(QStringLiteral("folder"));
        // The link points at gone.txt, which exists by now, so the failure on the second pass
        // comes from the link itself and not from a missing target.
        QFile::link(drive.native(QStringLiteral("gone.txt")), drive.native(QStringLiteral("link.txt")));
        EXPECT_TRUE(Show(drive.path(name)).ShownText().startsWith(QStringLiteral("The file cannot be shown:")))
            << name.toStdString();
    }
}

TEST_F(HelpTest, HelpShowsTheShippedFileOnceOverTheMainWindow) {
    // A known position, so the placement checked below can be worked out from it.
    form->move(60, 80);
    QTest::mouseClick(form->cmdHelp, Qt::LeftButton);
    frmView& v = viewer();
    ASSERT_TRUE(v.isVisible());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Help for Veldrane"));
    EXPECT_EQ(v.strFilename, weblink::HelpFile());
    EXPECT_TRUE(v.strFilename.endsWith(QStringLiteral("\\vq_help.txt")));
    EXPECT_TRUE(v.blnFileDisplayed);
    EXPECT_TRUE(v.ShownText().startsWith(QStringLiteral("VELDRANE")));
    // ResetViewer cleared blnCopyToClipboardInvisible, so it is the Help command that hides the
    // copy button.
    EXPECT_FALSE(v.cmdCopyToClipboard->isVisible());
    EXPECT_EQ(v.cmdClose->text(), QStringLiteral("Close"));
    // Where the help is placed, unless that runs off the screen (the main
    // window's width does on the 800 pixels of the test screen).
    const QPoint placed = form->frameGeometry().topLeft() + QPoint(tw(150), tw(450));
    // The margins allow for the window frame and title bar around the client area. If the placed
    // rectangle would not fit on the screen, the viewer is moved left and keeps the same top.
    if (AvailableScreen(&v).contains(QRect(placed, v.size()).adjusted(-4, -30, 4, 4)))
        EXPECT_EQ(v.pos(), placed);
    else
        EXPECT_TRUE(v.x() < placed.x() && v.y() == placed.y());
    EXPECT_EQ(v.size(), form->size());
    // The help file is read exactly once for this showing.
    EXPECT_EQ(shell.reads.count(v.strFilename), 1);

    // Closed and opened again: the same viewer, not read again.
    QTest::mouseClick(v.cmdClose, Qt::LeftButton);
    EXPECT_FALSE(v.isVisible());
    const QString shown = v.ShownText();
    QTest::mouseClick(form->cmdHelp, Qt::LeftButton);
    EXPECT_TRUE(v.isVisible());
    // The same singleton is shown again, and its text is kept: the read count stays at 1.
    EXPECT_EQ(&v, &frmView::instance());
    EXPECT_EQ(v.ShownText(), shown);
    EXPECT_EQ(shell.reads.count(v.strFilename), 1);
    // Escape closes it too.
    QTest::keyClick(v.txbText1, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
}

TEST_F(HelpTest, TheViewerKeepsItsLeastSizeAndItsLayout) {
    frmView& v = Show(drive.makeFile(QStringLiteral("help.txt"), QByteArray("text\n")));
    // Each case is too small in at least one dimension. The third case is wide enough but too
    // short, so each minimum is enforced on its own.
    for (const QSize& size : {QSize(40, 30), QSize(tw(7999), tw(5000)), QSize(tw(12000), tw(1999))}) {
        v.resize(size);
        EXPECT_GE(v.width(), tw(8000));
        EXPECT_GE(v.height(), tw(2000));
    }
    // The minimum itself is accepted exactly.
    v.resize(tw(8000), tw(2000));
    EXPECT_EQ(v.size(), QSize(tw(8000), tw(2000)));
    v.resize(tw(11000), tw(7000));
    const QRect box = v.txbText1->geometry();
    // The box is tw(450) narrower than the window.
    EXPECT_EQ(box.width(), tw(11000 - 450));
    for (QPushButton* b : {v.cmdCopyToClipboard, v.cmdClose}) {
        // bottom() is the box's last row, so +1 is the first row below it; both buttons start
        // tw(100) lower than that.
        EXPECT_EQ(b->y(), box.bottom() + 1 + tw(100));
        EXPECT_LE(b->geometry().bottom(), v.height());
    }
    // The copy button is aligned with the box's left edge and the Close button with its right
    // edge.
    EXPECT_EQ(v.cmdCopyToClipboard->x(), box.left());
    EXPECT_EQ(v.cmdClose->geometry().right(), box.right());
}

TEST_F(HelpTest, TheCopyButtonNamesWhatItCopies) {
    frmView& v = Show(drive.makeFile(QStringLiteral("help.txt"), QByteArray("first line\nsecond line\n")));
    ASSERT_TRUE(v.cmdCopyToClipboard->isVisible());
    // The caption is updated on mouse release over the text, so each selection change below is
    // followed by one.
    const auto mouseUp = [&]() { QTest::mouseRelease(v.txbText1->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); };
    const auto expectCaption = [&](const char* caption, int widthTw) {
        EXPECT_EQ(v.cmdCopyToClipboard->text(), QString::fromLatin1(caption));
        EXPECT_EQ(WidthTw(v.cmdCopyToClipboard), widthTw);
    };
    expectCaption("Copy to clipboard", 3270);

    // Positions 0 to 15 cover "first line\n" (11 characters) and then "seco" (4 characters).
    QTextCursor c = v.txbText1->textCursor();
    c.setPosition(0);
    c.setPosition(15, QTextCursor::KeepAnchor);
    v.txbText1->setTextCursor(c);
    mouseUp();
    expectCaption("Copy selected text to clipboard", 4425);
    QTest::mouseClick(v.cmdCopyToClipboard, Qt::LeftButton);
    // A copied selection has its line break turned into "\r\n".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\r\nseco"));
    // After copying, the caption returns to the default and the focus moves to Close.
    expectCaption("Copy to clipboard", 3270);
    EXPECT_EQ(v.focusWidget(), v.cmdClose);

    // Nothing selected: the whole text.
    c.clearSelection();
    v.txbText1->setTextCursor(c);
    mouseUp();
    expectCaption("Copy to clipboard", 3270);
    QTest::mouseClick(v.cmdCopyToClipboard, Qt::LeftButton);
    // With nothing selected, the whole text is copied with its "\n" line ends left as they are.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line\n"));

    // A hidden button does not change with the selection.
    v.cmdCopyToClipboard->hide();
    c.select(QTextCursor::Document);
    v.txbText1->setTextCursor(c);
    mouseUp();
    // The hidden button keeps its default caption even though the whole document is selected.
    EXPECT_EQ(v.cmdCopyToClipboard->text(), QStringLiteral("Copy to clipboard"));
}

TEST_F(HelpTest, AFailedLaunchSaysWhyWithTheExtensionInLowerCase) {
    struct Case {
        int code;
        const char* target;
        const char* text; // empty: no box
    };
    // Codes 42 and 33 bring no box, while each code shown here from 31 down does. Only codes 31, 8
    // and 2 add a second line. At 31 the extension is taken from the last part of the name and
    // lower-cased: "User.Manual.PDF" gives 'pdf' and "Guide.HTML" gives 'html'. In "v1.2\README"
    // the dot belongs to a folder, so the extension is ''.
    const std::vector<Case> cases = {
        {42, "T:\\manual.pdf", ""},
        {33, "https://example.org/", ""},
        {31, "T:\\Docs\\User.Manual.PDF",
         "Error launching web browser, error code = 31.\r\n\r\nFile extension 'pdf' is not associated with any "
         "application program."},
        {31, "T:\\v1.2\\README", "Error launching web browser, error code = 31.\r\n\r\nFile extension '' is not "
                                  "associated with any application program."},
        {31, "https://example.org/Guide.HTML", "Error launching web browser, error code = 31.\r\n\r\nFile extension "
                                               "'html' is not associated with any application program."},
        {8, "T:\\a.txt", "Error launching web browser, error code = 8.\r\n\r\nOut of memory."},
        {2, "T:\\a.txt", "Error launching web browser, error code = 2.\r\n\r\nPlease try once more."},
        {3, "T:\\a.txt", "Error launching web browser, error code = 3."},
        {0, "T:\\a.txt", "Error launching web browser, error code = 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        shell.answer = c.code;
        // A box is expected only when the case has text. With no expectation set, an empty text
        // means no box should appear.
        ScriptedMsgBox boxes;
        if (*c.text)
            boxes.expect(QStringLiteral("Cannot launch web browser"), QString::fromUtf8(c.text), vbOK,
                         vbOKOnly | vbExclamation);
        weblink::OpenWithShell(QString::fromUtf8(c.target));
        // The target reaches the shell unchanged, whether it is a drive path or an address, and
        // takeLast leaves the list empty for the next case.
        EXPECT_EQ(shell.opened.takeLast(), QString::fromUtf8(c.target));
    }
}

// Without a web address the links show the help in the program's own
// viewer, whatever the desktop has for text files; a web address goes to the
// desktop's browser.
TEST_F(HelpTest, TheLinkLabelsShowTheHelpOrOpenTheirAddress) {
    EXPECT_EQ(form->lblOnlineDocumentation->text(), QStringLiteral("Online user manual"));
    EXPECT_EQ(form->lblQuorlaneWorks->text(), QStringLiteral("Quorlane Works"));
    EXPECT_EQ(form->lblOnlineDocumentation->toolTip(), QStringLiteral("Shows the user manual in the help window"));
    EXPECT_EQ(form->lblQuorlaneWorks->toolTip(), QStringLiteral("Shows the help, with a word about Quorlane Works"));
    // With a code that would produce an error box, the empty opened list below shows that the
    // labels do not go through the shell at all.
    shell.answer = 2; // a desktop without a program for text files
    for (QLabel* label : {form->lblOnlineDocumentation, form->lblQuorlaneWorks}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Each label must make the viewer appear on its own, starting from a hidden viewer.
        ResetViewer();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(shell.opened.isEmpty());
        EXPECT_TRUE(viewer().isVisible());
        EXPECT_EQ(viewer().strFilename, weblink::HelpFile());
        EXPECT_EQ(viewer().windowTitle(), QStringLiteral("Help for Veldrane"));
    }
    // A manual with a web address opens the address itself.
    shell.answer = 42;
    // Once strManualAddress is set, the manual label hands that address to the shell.
    form->strManualAddress = QStringLiteral("https://example.org/veldrane/manual");
    QTest::mouseClick(form->lblOnlineDocumentation, Qt::LeftButton);
    // Exactly one entry, because the clicks on the labels above added none.
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("https://example.org/veldrane/manual")});
    // Both labels sit on the window, clear of each other.
    EXPECT_FALSE(form->lblOnlineDocumentation->geometry().intersects(form->lblQuorlaneWorks->geometry()));
    EXPECT_TRUE(form->rect().contains(form->lblQuorlaneWorks->geometry()));
}

TEST_F(HelpTest, TheShellFindsWhatItHandsOnWithoutFollowingALink) {
    // The real platform's answers that never reach the desktop.
    platform::PosixPlatform& real = shell;
    drive.makeFile(QStringLiteral("target.txt"), QByteArray("x"));
    ASSERT_TRUE(QFile::link(drive.native(QStringLiteral("target.txt")), drive.native(QStringLiteral("link.txt"))));
    drive.makeFolder(QStringLiteral("folder"));
    // A missing file gives 2, and a path on drive Q gives 3. A link gives 31 even though its
    // target exists, a folder also gives 31, and text that is not an address gives 2.
    EXPECT_EQ(real.PosixPlatform::openWithShell(drive.path(QStringLiteral("missing.txt"))), 2);
    EXPECT_EQ(real.PosixPlatform::openWithShell(QStringLiteral("Q:\\nowhere\\file.txt")), 3);
    EXPECT_EQ(real.PosixPlatform::openWithShell(drive.path(QStringLiteral("link.txt"))), 31);
    EXPECT_EQ(real.PosixPlatform::openWithShell(drive.path(QStringLiteral("folder"))), 31);
    EXPECT_EQ(real.PosixPlatform::openWithShell(QStringLiteral("not an address")), 2);
}

TEST_F(HelpTest, TheMainButtonsTakeTheFocusWhenTheMouseMovesOverThem) {
    form->activateWindow();
    const auto enter = [](QWidget* w) {
        // Sends the enter event straight to the button, at (3, 3) inside it, so the test does not
        // depend on where the real cursor is.
        QEnterEvent e(QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), w->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(w, &e);
    };
    for (QPushButton* b : {form->cmdSpecifyDirectory[0], form->cmdSpecifyDirectory[1], form->cmdProcessFiles[1],
                           form->cmdProcessFiles[2], form->cmdHelp, form->cmdQuit, form->cmdReportScreen}) {
        enter(b);
        EXPECT_EQ(form->focusWidget(), b) << b->objectName().toStdString();
    }
    // Moving within a button brings the focus back to it.
    form->cmdSetup->setFocus();
    // cmdSetup holds the focus first, so only the moves inside cmdHelp can bring the focus back to
    // it.
    QTest::mouseMove(form->cmdHelp, QPoint(6, 6));
    QTest::mouseMove(form->cmdHelp, QPoint(9, 7));
    EXPECT_EQ(form->focusWidget(), form->cmdHelp);

    // Not on a button that cannot take it, nor on the buttons of the setup
    // frame while it is hidden, nor on a label.
    form->EnableCommandFrame(false);
    // With the command frame disabled, entering Quit does not take the focus.
    enter(form->cmdQuit);
    EXPECT_NE(form->focusWidget(), form->cmdQuit);
    form->EnableCommandFrame(true);
    form->cmdSetup->setFocus();
    enter(form->cmdLoadSetup);
    enter(form->lblDirectory);
    // Neither cmdLoadSetup, in the hidden setup frame, nor the label took the focus from cmdSetup.
    EXPECT_EQ(form->focusWidget(), form->cmdSetup);
    // "Report" not while the report window is up.
    frmReport::instance().show();
    // While the report window is shown, entering the Report button leaves the focus where it was.
    enter(form->cmdReportScreen);
    EXPECT_NE(form->focusWidget(), form->cmdReportScreen);
    frmReport::instance().hide();
}

TEST_F(HelpTest, TheStylingRoutinesReachTheirKindsOfControl) {
    QWidget f;
    f.setObjectName(QStringLiteral("frmSample"));
    auto* label = new QLabel(QStringLiteral("label"), &f);
    auto* check = new QCheckBox(QStringLiteral("check"), &f);
    auto* button = new QPushButton(QStringLiteral("button"), &f);
    auto* text = new QLineEdit(&f);
    auto* frame = new QFrame(&f);
    const QColor back(10, 20, 30);
    // The form, the label, the check box and the frame get the colour as their Window role. The
    // button and the line edit are left without background filling.
    QW_common::SetFormBackColor(&f, back);
    for (QWidget* w : {static_cast<QWidget*>(&f), static_cast<QWidget*>(label), static_cast<QWidget*>(check),
                       static_cast<QWidget*>(frame)})
        EXPECT_EQ(w->palette().color(QPalette::Window), back) << w->metaObject()->className();
    EXPECT_FALSE(button->autoFillBackground());
    EXPECT_FALSE(text->autoFillBackground());

    // The label and the button turn bold, but the line edit does not.
    QW_common::SetFormFontBold(&f, true);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(button->font().bold());
    EXPECT_FALSE(text->font().bold());

    // A family that is not installed still gives a non-empty name, and that fallback is what the
    // controls receive below.
    const QString family = QW_common::InstalledFamily(QStringLiteral("No Such Font Anywhere"));
    EXPECT_FALSE(family.isEmpty());
    const QString textFamily = text->font().family();
    // With the third argument false, the line edit keeps its family. The call at 394 passes true
    // and changes it too.
    QW_common::SetFormFontName(&f, QStringLiteral("No Such Font Anywhere"), false, true);
    EXPECT_EQ(label->font().family(), family);
    EXPECT_EQ(button->font().family(), family);
    EXPECT_EQ(text->font().family(), textFamily);
    QW_common::SetFormFontName(&f, QStringLiteral("No Such Font Anywhere"), true, false);
    EXPECT_EQ(text->font().family(), family);

    f.show();
    // Succeeds only for a shown, enabled button. Disabled or hidden, it returns false and the
    // focus is left alone.
    EXPECT_TRUE(QW_common::FocusIfPossible(button));
    EXPECT_EQ(f.focusWidget(), button);
    button->setEnabled(false);
    EXPECT_FALSE(QW_common::FocusIfPossible(button));
    button->setEnabled(true);
    button->hide();
    EXPECT_FALSE(QW_common::FocusIfPossible(button));

    // Every window of the program shares the captions' family.
    const QString common = QW_common::InstalledFamily(QStringLiteral("Arial"));
    // Every push button in the main window and in the viewer uses the family that InstalledFamily
    // resolves for the captions' font.
    for (QWidget* w : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&viewer())})
        for (QPushButton* b : w->findChildren<QPushButton*>())
            EXPECT_EQ(b->font().family(), common) << b->objectName().toStdString();
}
