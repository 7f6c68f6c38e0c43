/*
 * Builds and runs the main window on top of the MainState record it derives from. The constructor
 * creates the command frame, labels, progress row and timers. Startup then loads the program
 * texts, resets every setting, registers the window as Main(), loads the next-run setup and shows
 * the selection, so it must run before the window is used. Menu buttons go through OnMouseUp,
 * which ignores them while blnIgnoreMouseUp is set. ArrangeMainWindow places labels level with
 * their buttons and FitHeight grows the window under them. OperationHold marks a running
 * operation, and Quit or a close waits for that operation to end.
 */
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/frmTypeOfPurge.h"
#include "run/PurgeOptions.h"
#include "run/frmReport.h"
#include "selection/DatePr2.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/WindowRulesUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// Layout of the command frame: two columns of seven buttons, and an eighth
// row for "Wipe free space".
constexpr int kFrameLeft = 120;
constexpr int kFrameTop = 60;
constexpr int kFrameHeight = 5580;
constexpr int kButtonWidth = 2250;
constexpr int kButtonHeight = 540;
constexpr int kButtonGap = 120;
// Row r of buttons starts at 90 + r × 680 inside the frame; the eighth row (r = 7) spans 4850 to
// 5390, under the frame height of 5580.
constexpr int kRowPitch = 680;
constexpr int kFirstRow = 90;
// Two buttons and three gaps make 2 × 2250 + 3 × 120 = 4860, so the label column starts at 120 +
// 4860 + 250 = 5230 and the form is 5230 + 7800 + 150 = 13180 wide.
constexpr int kFrameWidth = 2 * kButtonWidth + 3 * kButtonGap;
constexpr int kLabelLeft = kFrameLeft + kFrameWidth + 250;
constexpr int kLabelWidth = 7800;
constexpr int kFormWidth = kLabelLeft + kLabelWidth + 150;

// One handler is shared by every frmMain, kept in a function-local static; while it is empty,
// EndNow closes the application itself.
frmMain::EndHandler& endHandler() {
    static frmMain::EndHandler handler;
    return handler;
}

// Plain text keeps captions from being read as rich text.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption = {}) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void WhiteOnBlack(QLabel* label) {
    SetColours(label, Qt::black, Qt::white);
    label->setMargin(2);
}

} // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    BuildControls();
    PrepareForm(this);
    SetMainWindow(this);
    // The filter is installed on the application, so eventFilter sees the events of every object,
    // not only this window's.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    ReleaseOwnedWindows(this);
    // Main() is reset only while it still points at this window's record.
    if (&Main() == static_cast<MainState*>(this)) SetMain(nullptr);
}

// Returns the handler it replaces, so a caller can put it back later.
frmMain::EndHandler frmMain::SetEndHandler(EndHandler handler) {
    EndHandler previous = std::move(endHandler());
    endHandler() = std::move(handler);
    return previous;
}

QPushButton* frmMain::AddMenuButton(const QString& name, const QString& caption, int row, int column) {
    auto* b = new QPushButton(caption, fraMenu);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // Column 0 starts at 120 and column 1 at 120 + 2370 = 2490 inside fraMenu.
    PlaceTw(b, kButtonGap + column * (kButtonWidth + kButtonGap), kFirstRow + row * kRowPitch, kButtonWidth,
            kButtonHeight);
    return b;
}

// Wraps a button's clicked signal so its action runs only while no mouse-up guard is active; an
// empty action is skipped.
void frmMain::OnMouseUp(QPushButton* button, std::function<void()> action) {
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)]() {
        // The second click of a double-click in a file dialog must not reach
        // a button underneath.
        if (blnIgnoreMouseUp) return;
        if (action) action();
    });
}

void frmMain::BuildControls() {
    cmdClear = new QPushButton(QStringLiteral("Clear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setAutoDefault(false);
    cmdClear->setVisible(false);
    connect(cmdClear, &QPushButton::clicked, this, &frmMain::cmdClear_Click);

    fraMenu = new QFrame(this);
    fraMenu->setObjectName(QStringLiteral("fraMenu"));
    fraMenu->setFrameShape(QFrame::StyledPanel);
    PlaceTw(fraMenu, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);

    // Selection on the left, actions on the right; the describing labels sit
    // to the right of the frame, level with their buttons.
    cmdSpecifyDirectory[0] = AddMenuButton(QStringLiteral("cmdSpecifyDirectory_0"), QStringLiteral("Specify folder"), 0, 0);
    cmdSpecifyDirectory[1] = AddMenuButton(QStringLiteral("cmdSpecifyDirectory_1"), QStringLiteral("Purge folders"), 0, 1);
    cmdSpecifyFiles = AddMenuButton(QStringLiteral("cmdSpecifyFiles"), QStringLiteral("Specify files"), 1, 0);
    cmdSingleFile = AddMenuButton(QStringLiteral("cmdSingleFile"), QStringLiteral("Single file"), 1, 1);
    cmdSubdirectories = AddMenuButton(QStringLiteral("cmdSubdirectories"), QStringLiteral("Subfolders?"), 2, 0);
    cmdOnlyBefore = AddMenuButton(QStringLiteral("cmdOnlyBefore"), QStringLiteral("Only files before ..."), 2, 1);
    cmdTypeOfPurge = AddMenuButton(QStringLiteral("cmdTypeOfPurge"), QStringLiteral("Type of purge"), 3, 0);
    cmdTestPurgeSpeed = AddMenuButton(QStringLiteral("cmdTestPurgeSpeed"), QStringLiteral("Test purge speed"), 3, 1);
    cmdProcessFiles[2] = AddMenuButton(QStringLiteral("cmdProcessFiles_2"), QStringLiteral("List and estimate time"), 4, 0);
    cmdProcessFiles[1] = AddMenuButton(QStringLiteral("cmdProcessFiles_1"), QStringLiteral("Purge files"), 4, 1);
    cmdReportScreen = AddMenuButton(QStringLiteral("cmdReportScreen"), QStringLiteral("Report"), 5, 0);
    cmdHelp = AddMenuButton(QStringLiteral("cmdHelp"), QStringLiteral("Help"), 5, 1);
    cmdSetup = AddMenuButton(QStringLiteral("cmdSetup"), QStringLiteral("Setup"), 6, 0);
    cmdQuit = AddMenuButton(QStringLiteral("cmdQuit"), QStringLiteral("Quit"), 6, 1);
    // Its caption is a program text, set once the texts are loaded.
    cmdWipeFreeSpace = AddMenuButton(QStringLiteral("cmdWipeFreeSpace"), QString(), 7, 0);

    // The setup commands and the save choices share the space under the labels.
    fraSetup = new QFrame(this);
    fraSetup->setObjectName(QStringLiteral("fraSetup"));
    fraSetup->setFrameShape(QFrame::StyledPanel);
    PlaceTw(fraSetup, kLabelLeft, 3800, kLabelWidth, 1000);
    fraSetup->setVisible(false);
    auto setupButton = [this](QWidget* parent, const QString& name, const QString& caption, int index) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // Five buttons 1440 wide at steps of 1520, so the fifth spans 6200 to 7640 inside the
        // 7800-wide panel.
        PlaceTw(b, 120 + index * 1520, 240, 1440, 480);
        return b;
    };
    cmdKeepSetup = setupButton(fraSetup, QStringLiteral("cmdKeepSetup"), QStringLiteral("Not now"), 0);
    cmdLoadSetup = setupButton(fraSetup, QStringLiteral("cmdLoadSetup"), QStringLiteral("Load setup"), 1);
    cmdSaveSetup = setupButton(fraSetup, QStringLiteral("cmdSaveSetup"), QStringLiteral("Save setup"), 2);
    cmdClearSetup = setupButton(fraSetup, QStringLiteral("cmdClearSetup"), QStringLiteral("Clear setup"), 3);
    cmdRestoreSetup = setupButton(fraSetup, QStringLiteral("cmdRestoreSetup"), QStringLiteral("Restore setup"), 4);

    picSaveSetup = new QFrame(this);
    picSaveSetup->setObjectName(QStringLiteral("picSaveSetup"));
    picSaveSetup->setFrameShape(QFrame::StyledPanel);
    PlaceTw(picSaveSetup, kLabelLeft, 3800, kLabelWidth, 1000);
    picSaveSetup->setVisible(false);
    cmdSaveSetupAsOperationFile = new QPushButton(QStringLiteral("Save setup as operation file"), picSaveSetup);
    cmdSaveSetupAsOperationFile->setObjectName(QStringLiteral("cmdSaveSetupAsOperationFile"));
    PlaceTw(cmdSaveSetupAsOperationFile, 120, 240, 2900, 480);
    cmdSaveSetupForNextRun = new QPushButton(QStringLiteral("Save setup for next run"), picSaveSetup);
    cmdSaveSetupForNextRun->setObjectName(QStringLiteral("cmdSaveSetupForNextRun"));
    PlaceTw(cmdSaveSetupForNextRun, 3140, 240, 2600, 480);
    cmdDontSaveSetup = new QPushButton(QStringLiteral("Not now"), picSaveSetup);
    cmdDontSaveSetup->setObjectName(QStringLiteral("cmdDontSaveSetup"));
    PlaceTw(cmdDontSaveSetup, 5860, 240, 1440, 480);
    for (QPushButton* b : {cmdSaveSetupAsOperationFile, cmdSaveSetupForNextRun, cmdDontSaveSetup})
        b->setAutoDefault(false);

    lblTopLevelFolder = MakeLabel(this, QStringLiteral("lblTopLevelFolder"), QStringLiteral("Top-level folder"));
    QFont bold = lblTopLevelFolder->font();
    bold.setBold(true);
    lblTopLevelFolder->setFont(bold);
    lblDirectory = MakeLabel(this, QStringLiteral("lblDirectory"), QStringLiteral("Not specified"));
    lblFiles = MakeLabel(this, QStringLiteral("lblFiles"), QStringLiteral("Not specified"));
    lblFiles2[0] = MakeLabel(this, QStringLiteral("lblFiles2_0"), QStringLiteral("(All files.)"));
    lblSubdirectories = MakeLabel(this, QStringLiteral("lblSubdirectories"));
    lblSubdirectories2 = MakeLabel(this, QStringLiteral("lblSubdirectories2"));
    lblDateRestriction = MakeLabel(this, QStringLiteral("lblDateRestriction"));
    lblSingleFile = MakeLabel(this, QStringLiteral("lblSingleFile"),
                              QStringLiteral("To purge multiple files specify folder and files."));
    lblTypeOfPurge = MakeLabel(this, QStringLiteral("lblTypeOfPurge"));
    lblPurgeSpeed = MakeLabel(this, QStringLiteral("lblPurgeSpeed"));
    lblEstimatedTime = MakeLabel(this, QStringLiteral("lblEstimatedTime"));
    lblLargePurgeMessage = MakeLabel(this, QStringLiteral("lblLargePurgeMessage"));
    lblPurgeFoldersMessage = MakeLabel(this, QStringLiteral("lblPurgeFoldersMessage"));
    lblSetupFilename = MakeLabel(this, QStringLiteral("lblSetupFilename"), QStringLiteral("Setup filename"));
    lblOnlineDocumentation =
        MakeLabel(this, QStringLiteral("lblOnlineDocumentation"), QStringLiteral("Online user manual"));
    QFont link = lblOnlineDocumentation->font();
    link.setUnderline(true);
    lblOnlineDocumentation->setFont(link);
    lblOnlineDocumentation->setCursor(Qt::PointingHandCursor);
    lblQuorlaneWorks = MakeLabel(this, QStringLiteral("lblQuorlaneWorks"));
    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setRange(0, 100);
    pgbProgress->setTextVisible(false);
    pgbProgress->setVisible(false);
    lblProgress = MakeLabel(this, QStringLiteral("lblProgress"));
    lblProgress->setVisible(false);
    cmdStopWipe = new QPushButton(this);
    cmdStopWipe->setObjectName(QStringLiteral("cmdStopWipe"));
    cmdStopWipe->setAutoDefault(false);
    cmdStopWipe->setVisible(false);
    // This button only raises blnStop; the running operation has to notice it.
    connect(cmdStopWipe, &QPushButton::clicked, this, [this]() { blnStop = true; });
    progressTimer_ = new QTimer(this);
    // While a run shows progress, ShowRunProgress polls the files done every 100 ms.
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &frmMain::ShowRunProgress);
    lblQuorlaneWorks->setFont(link);
    lblQuorlaneWorks->setCursor(Qt::PointingHandCursor);

    Clock1 = new QTimer(this);
    Clock1->setObjectName(QStringLiteral("Clock1"));
    Clock1->setInterval(1000);
    // Each second, every entry in clock1Listeners runs in order.
    connect(Clock1, &QTimer::timeout, this, [this]() {
        for (const auto& listener : clock1Listeners) listener();
    });
    Clock2 = new QTimer(this);
    Clock2->setObjectName(QStringLiteral("Clock2"));
    Clock2->setInterval(1000);
    // Single-shot: one second after it is started, it clears the mouse-up guard.
    Clock2->setSingleShot(true);
    connect(Clock2, &QTimer::timeout, this, &frmMain::Clock2_Timer);

    OnMouseUp(cmdTypeOfPurge, [this]() { cmdTypeOfPurge_MouseUp(); });
    OnMouseUp(cmdQuit, [this]() { cmdQuit_MouseUp(); });
    OnMouseUp(cmdSingleFile, [this]() { cmdSingleFile_MouseUp(); });
    OnMouseUp(cmdSpecifyFiles, [this]() { cmdSpecifyFiles_MouseUp(); });
    OnMouseUp(cmdOnlyBefore, [this]() { cmdOnlyBefore_MouseUp(); });
    OnMouseUp(cmdSpecifyDirectory[0], [this]() { cmdSpecifyDirectory_MouseUp(0); });
    OnMouseUp(cmdSpecifyDirectory[1], [this]() { cmdSpecifyDirectory_MouseUp(1); });
    OnMouseUp(cmdSubdirectories, [this]() { cmdSubdirectories_MouseUp(); });
    OnMouseUp(cmdProcessFiles[1], [this]() { cmdProcessFiles_MouseUp(1); });
    OnMouseUp(cmdProcessFiles[2], [this]() { cmdProcessFiles_MouseUp(2); });
    OnMouseUp(cmdReportScreen, [this]() { cmdReportScreen_MouseUp(); });
    OnMouseUp(cmdTestPurgeSpeed, [this]() { cmdTestPurgeSpeed_MouseUp(); });
    OnMouseUp(cmdWipeFreeSpace, [this]() { cmdWipeFreeSpace_MouseUp(); });
    OnMouseUp(cmdSetup, [this]() { cmdSetup_MouseUp(); });
    // The setup panels' buttons and Help use plain connections, so the mouse-up guard does not
    // apply to them.
    connect(cmdSaveSetup, &QPushButton::clicked, this, &frmMain::cmdSaveSetup_Click);
    connect(cmdSaveSetupForNextRun, &QPushButton::clicked, this, &frmMain::cmdSaveSetupForNextRun_Click);
    connect(cmdSaveSetupAsOperationFile, &QPushButton::clicked, this, &frmMain::cmdSaveSetupAsOperationFile_Click);
    connect(cmdDontSaveSetup, &QPushButton::clicked, this, &frmMain::cmdDontSaveSetup_Click);
    connect(cmdLoadSetup, &QPushButton::clicked, this, &frmMain::cmdLoadSetup_Click);
    connect(cmdClearSetup, &QPushButton::clicked, this, &frmMain::cmdClearSetup_Click);
    connect(cmdRestoreSetup, &QPushButton::clicked, this, &frmMain::cmdRestoreSetup_Click);
    connect(cmdKeepSetup, &QPushButton::clicked, this, &frmMain::cmdKeepSetup_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_MouseUp);
    PrepareHelpControls();
}

void frmMain::ArrangeMainWindow() {
    // Label column, level with the buttons it describes.
    const int row0 = kFrameTop + kFirstRow;
    MoveTw(lblTopLevelFolder, kLabelLeft, row0);
    // Clear sits at 13180 − 150 − 1100 = 11930, flush with the right margin.
    PlaceTw(cmdClear, kFormWidth - 150 - 1100, row0, 1100, 400);
    MoveTw(lblDirectory, kLabelLeft, row0 + 300);
    // Files, subfolders, date restriction (placed at start-up) and the
    // single-file hint stack so that no two overlap.
    MoveTw(lblFiles, kLabelLeft, row0 + kRowPitch + 60);
    MoveTw(lblFiles2[0], kLabelLeft + 1500, row0 + kRowPitch + 60);
    MoveTw(lblSubdirectories, kLabelLeft, row0 + kRowPitch + 320);
    MoveTw(lblSubdirectories2, kLabelLeft + 600, row0 + kRowPitch + 320);
    MoveTw(lblSingleFile, kLabelLeft, 1740);
    MoveTw(lblTypeOfPurge, kLabelLeft, TopTw(cmdTypeOfPurge) + TopTw(fraMenu) + 150);
    MoveTw(lblPurgeSpeed, kLabelLeft, TopTw(cmdTestPurgeSpeed) + TopTw(fraMenu) + 430);
    MoveTw(lblEstimatedTime, kLabelLeft, TopTw(cmdProcessFiles[2]) + TopTw(fraMenu) + 150);
    MoveTw(lblLargePurgeMessage, kLabelLeft, TopTw(cmdProcessFiles[2]) + TopTw(fraMenu) + 430);
    MoveTw(lblPurgeFoldersMessage, kLabelLeft, TopTw(cmdReportScreen) + TopTw(fraMenu) + 150);
    // The setup file name sits under the Setup button, below the frame.
    MoveTw(lblSetupFilename, kFrameLeft + LeftTw(cmdSetup), kFrameTop + kFrameHeight + 60);
    MoveTw(lblOnlineDocumentation, kFormWidth - 150 - 1700, kFrameTop + kFrameHeight + 60);
    // Every caption passes through SetCaption again before the right-hand links are placed, since
    // their positions come from WidthTw.
    for (QLabel* l : {lblTopLevelFolder, lblDirectory, lblFiles, lblFiles2[0], lblSubdirectories,
                      lblSubdirectories2, lblSingleFile, lblTypeOfPurge, lblPurgeSpeed, lblEstimatedTime,
                      lblLargePurgeMessage, lblPurgeFoldersMessage, lblSetupFilename, lblOnlineDocumentation,
                      lblQuorlaneWorks})
        SetCaption(l, l->text());
    // The maker's label sits right of the manual's, at the window's edge.
    MoveTw(lblQuorlaneWorks, kFormWidth - 150 - WidthTw(lblQuorlaneWorks), TopTw(lblOnlineDocumentation));
    // The manual link moves to 360 left of the maker's label and keeps its row.
    MoveTw(lblOnlineDocumentation, LeftTw(lblQuorlaneWorks) - 360 - WidthTw(lblOnlineDocumentation),
           TopTw(lblOnlineDocumentation));
    // The setup commands and the save choices open in the label column, level
    // with "Setup", never over the buttons.
    PlaceTw(fraSetup, kLabelLeft, kFrameTop + TopTw(cmdSetup) - 540, kLabelWidth, 1000);
    PlaceTw(picSaveSetup, kLabelLeft, kFrameTop + TopTw(cmdSetup) - 210, WidthTw(picSaveSetup), HeightTw(picSaveSetup));
    // The height is fitted last, once every label has its place.
    FitHeight();
}

void frmMain::StartRunProgress(qint64 totalFiles, double totalBytes, QChar drive,
                               std::function<qint64()> filesDone) {
    // filesDone is kept for ShowRunProgress to poll; while it is empty, no files count as done.
    progressFilesDone_ = std::move(filesDone);
    progress_.Start(totalFiles, totalBytes, drive, frmTypeOfPurge::instance().GetNumOverwrites());
    // A row of its own under the run's labels.
    const int top = TopTw(lblPurgeFoldersMessage) + std::max(HeightTw(lblPurgeFoldersMessage), 240) + 720;
    PlaceTw(pgbProgress, kLabelLeft, top, 2400, 200);
    PlaceTw(lblProgress, kLabelLeft, top + 260, kLabelWidth, 280);
    pgbProgress->setValue(0);
    pgbProgress->setVisible(true);
    lblProgress->setVisible(true);
    // The first figures appear at once, before the timer's first tick.
    ShowRunProgress();
    progressTimer_->start();
}

void frmMain::ShowRunProgress() {
    // A tick that comes after EndRunProgress finds the progress stopped and changes nothing.
    if (!progress_.Started()) return;
    progress_.SetFilesDone(progressFilesDone_ ? progressFilesDone_() : 0);
    pgbProgress->setValue(progress_.Percent());
    SetCaption(lblProgress, progress_.Text());
}

void frmMain::EndRunProgress() {
    // The timer stops first, so no later tick polls the run.
    progressTimer_->stop();
    progress_.Stop();
    progressFilesDone_ = nullptr;
    pgbProgress->setVisible(false);
    lblProgress->setVisible(false);
}

void frmMain::FitHeight() {
    // The column of labels may need more room than the buttons (the summary
    // of a folder purge): the window grows down to it, and the row of links
    // stays under everything.
    int bottom = kFrameTop + kFrameHeight;
    for (QLabel* l : {lblLargePurgeMessage, lblPurgeFoldersMessage, lblSubdirectories2, lblEstimatedTime})
        if (l->isVisibleTo(this) && !l->text().isEmpty()) bottom = std::max(bottom, TopTw(l) + HeightTw(l));
    // With no label lower, the link row sits at 5700 and the height is tw(6060).
    const int row = bottom + 60;
    // The links move only when their row has changed.
    if (TopTw(lblSetupFilename) != row) {
        for (QLabel* l : {lblSetupFilename, lblOnlineDocumentation, lblQuorlaneWorks}) MoveTw(l, LeftTw(l), row);
    }
    const int height = tw(row + 360);
    // The size is set only when the height differs, so a refit from eventFilter that changes
    // nothing does no work.
    if (height != this->height()) setFixedSize(tw(kFormWidth), height);
}

void frmMain::PlaceFolderPurgeLabels(bool blnRunning) {
    // Purge folders is in row 0, so row0 is 60 + 90 = 150.
    const int row0 = kFrameTop + TopTw(cmdSpecifyDirectory[1]);
    if (blnRunning) {
        // While the selection labels are hidden: the F10 instruction at the
        // top, the progress on the free line below the date restriction.
        MoveTw(lblLargePurgeMessage, kLabelLeft, row0 + 150);
        MoveTw(lblPurgeFoldersMessage, kLabelLeft, TopTw(lblDateRestriction) + 270);
    } else {
        // The outcome stays in view under the selection once it is back.
        MoveTw(lblLargePurgeMessage, kLabelLeft, kFrameTop + TopTw(cmdProcessFiles[2]) + 430);
        MoveTw(lblPurgeFoldersMessage, kLabelLeft, kFrameTop + TopTw(cmdReportScreen) + 150);
    }
}

bool frmMain::Startup() {
    blnStartupCompleted = false;
    // The text file name comes out as "vq.dat".
    strProgramTextFile = QStringLiteral("VQ").toLower() + QStringLiteral(".dat");
    // Returning false here leaves the window unshown.
    if (!Language::LoadProgramTexts(strProgramTextFile)) return false;

    strMakerName = Language::ProgramText(310);
    strSecondFolder = Language::ProgramText(311);
    strProductTitle = Language::ProgramText(1);
    strShortName = Language::ProgramText(2);
    strVersion = QString::number(VELDRANE_VERSION_MAJOR) + QLatin1Char('.') +
                 QString::number(VELDRANE_VERSION_MINOR) + QLatin1Char('7');
    SetApplicationTitle(strProductTitle);
    DatePr2::BuildDateTables();

    ResetToDefaults();

    // From here on Main() returns this window's record.
    SetMain(this);
    WhiteOnBlack(lblPurgeSpeed);
    WhiteOnBlack(lblSubdirectories2);
    WhiteOnBlack(lblLargePurgeMessage);
    setWindowTitle(strDisplayCaption.isEmpty() ? strProductTitle : strDisplayCaption);
    lblQuorlaneWorks->setText(strMakerName);
    SetLinkTooltips();
    ArrangeMainWindow();
    show();

    // A missing next-run setup is no error: the fallbacks apply silently.
    bool blnLoaded = false;
    LoadSetup(strNextRunSetupFile, blnLoaded);
    // The loaded selection becomes the saved snapshot.
    SaveSelectionSnapshot();
    ShowFileSelection();
    ShowTypeOfPurge();
    if (cmdSpecifyDirectory[0]->isVisible()) cmdSpecifyDirectory[0]->setFocus();
    // The date restriction label is placed and shown only here, at 1470 in the label column.
    MoveTw(lblDateRestriction, kLabelLeft, 1470);
    lblDateRestriction->setVisible(true);
    blnStartupCompleted = true;
    // This second round of display calls runs with blnStartupCompleted set, which also lets
    // eventFilter refit the height from now on.
    ShowFileSelection();
    ShowSubfolderChoice();
    ShowDateRestriction();
    Clock1->start();
    // Clock2's first shot clears blnIgnoreMouseUp one second after start-up.
    Clock2->start();
    return true;
}

void frmMain::ResetToDefaults() {
    // These are the same values as MainState's initializers, set again here.
    lngOnlyBeforeThisJDN = 9000000;
    dblAF_A = 0.917;
    dblAF_B = 0.2;
    blnAntiMalwareWarning = true;
    blnDateRestriction = false;
    intCharWidth = 123;
    blnSubdirectories = false;
    // The text set is reset before any program text below is read.
    Language::ResetTextSet();

    strManualAddress = Language::ProgramText(27);
    cmdWipeFreeSpace->setText(Language::ProgramText(400));
    cmdStopWipe->setText(Language::ProgramText(401));
    strDisplayCaption = Language::ProgramText(3);
    strNotSpecified = Language::ProgramText(4);

    // The "these files" selection ends before the folder and file specification are cleared.
    DropTheseFiles();
    strDirPath.clear();
    strFilespec.clear();

    SetCaption(lblSubdirectories2, QString());
    SetCaption(lblFiles2[0], QString());
    SetCaption(lblTypeOfPurge, QString());
    picSaveSetup->setVisible(false);

    ClearDriveTables();
    // This needs the program texts, so it comes after ResetTextSet.
    ResolveNextRunSetupFile();

    frmTypeOfPurge::instance().Initialization();
    Options().SetDefaults();

    SetCaption(lblPurgeSpeed, QString());
    SetCaption(lblEstimatedTime, QString());
    SetCaption(lblLargePurgeMessage, QString());
    SetCaption(lblPurgeFoldersMessage, QString());

    // Relative paths must never land in whatever folder the program was
    // started from.
    platform::Platform& p = platform::current();
    const QString here = p.toDrivePath(QDir::currentPath());
    // For a drive path, its first two characters plus "\" name the drive root, and that root
    // becomes the current folder; outside every drive, the current folder stays.
    if (!here.isEmpty()) {
        const QByteArray root = p.toNative(here.left(2) + QLatin1Char('\\'));
        if (!root.isEmpty()) QDir::setCurrent(QFile::decodeName(root));
    }
    strDummyFileFolderStub = QStringLiteral("_vq_dummy");
}

QString frmMain::FallbackSetupFolder() const {
    platform::Platform& p = platform::current();
    // The program's own folder when it may be written (a build or a portable
    // copy), else the system's temporary folder.
    const QString programFolder = p.programFolder();
    // Only whether the program folder can be written is checked, through QFileInfo.
    QString native = QFileInfo(programFolder).isWritable() ? programFolder : QDir::tempPath();
    QString drive = p.toDrivePath(native);
    // A folder outside every drive gives no fallback.
    if (drive.isEmpty()) return {};
    if (!drive.endsWith(QLatin1Char('\\'))) drive += QLatin1Char('\\');
    return drive;
}

void frmMain::ResolveNextRunSetupFile() {
    platform::Platform& p = platform::current();
    // The file name is the same text as strShortName, lower-cased, with ".usr" added.
    const QString fileName = Language::ProgramText(2).toLower() + QStringLiteral(".usr");
    QString folder = p.appDataFolder();
    if (!folder.isEmpty()) {
        // The folder is appDataFolder followed by the same text as strMakerName.
        folder += Language::ProgramText(310);
        // The application-data folder itself may not exist yet on a new account.
        const QStringList parts = folder.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        QString path;
        for (const QString& part : parts) {
            path += part + QLatin1Char('\\');
            int error = 0;
            // Another start of the program may create it at the same moment.
            if (p.kind(path) != platform::Kind::Folder && !p.createFolder(path, error) &&
                p.kind(path) != platform::Kind::Folder) {
                // Any level that cannot be made drops the whole application-data choice.
                folder.clear();
                break;
            }
        }
    }
    if (folder.isEmpty()) folder = FallbackSetupFolder();
    // If both choices are empty, the setup file is the bare file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    strNextRunSetupFile = folder + fileName;
}

void frmMain::EnableCommandFrame(bool enable) { fraMenu->setEnabled(enable); }

// Holds the window busy for its lifetime: the command frame and setup panel are disabled and
// blnBusy is set, so selection commands do nothing.
frmMain::OperationHold::OperationHold(frmMain& w, bool showLabels) : w_(w), showLabels_(showLabels) {
    w_.EnableCommandFrame(false);
    w_.fraSetup->setEnabled(false);
    w_.blnBusy = true;
}

frmMain::OperationHold::~OperationHold() {
    // Undoes the constructor in reverse order; blnBusy clears here, which is what the Quit timer
    // waits for.
    if (showLabels_) w_.ShowSelectionLabels();
    w_.blnBusy = false;
    w_.fraSetup->setEnabled(true);
    w_.EnableCommandFrame(true);
}

QString frmMain::PurgeTypeNumPasses(int intPurgeType, int intNumberOfPasses) const {
    QString text;
    // Types outside 0 to 2 give no text, only the pass count; (1, 3) gives "alternate bit patterns
    // plus zeros 3 times".
    switch (intPurgeType) {
    case 0:
        text = QStringLiteral("random bytes plus zeros");
        break;
    case 1:
        text = QStringLiteral("alternate bit patterns plus zeros");
        break;
    case 2:
        text = QStringLiteral("alternate bit patterns plus random bytes twice");
        break;
    default:
        break;
    }
    if (intNumberOfPasses == 1) return text + QStringLiteral(" once");
    if (intNumberOfPasses == 2) return text + QStringLiteral(" twice");
    return text + QLatin1Char(' ') + QString::number(intNumberOfPasses) + QStringLiteral(" times");
}

void frmMain::ShowTypeOfPurge() {
    const frmTypeOfPurge& f = frmTypeOfPurge::instance();
    // The label keeps its column and takes the row 150 below the top of Type of purge.
    MoveTw(lblTypeOfPurge, LeftTw(lblTypeOfPurge), TopTw(fraMenu) + TopTw(cmdTypeOfPurge) + 150);
    const int type = f.GetPurgeType();
    const int passes = f.GetNumberOfPasses();
    const int total = f.GetNumOverwrites();
    // The first three characters of the chosen option's caption are dropped.
    QString caption = f.optPurgeType[type]->text().mid(3).trimmed() + QStringLiteral(", ");
    if (passes == 1)
        caption += QStringLiteral("once");
    else if (passes == 2)
        caption += QStringLiteral("twice");
    else
        caption += QString::number(passes) + QStringLiteral(" times");
    // With 2 passes and 4 overwrites the caption ends ", twice (= 4 overwrites)"; a total of 1
    // drops the "s".
    caption += QStringLiteral(" (= ") + QString::number(total) + QStringLiteral(" overwrite") +
               (total > 1 ? QStringLiteral("s") : QString()) + QLatin1Char(')');
    SetCaption(lblTypeOfPurge, caption);
}

void frmMain::StartMouseUpGuard() {
    // Clicks routed through OnMouseUp are ignored until Clock2 fires one second later.
    blnIgnoreMouseUp = true;
    Clock2->start();
}

void frmMain::Clock2_Timer() {
    blnIgnoreMouseUp = false;
    Clock2->stop();
}

void frmMain::cmdClear_Click() {
    // Any answer but Yes keeps the selection.
    if (MsgBox(Language::ProgramText(50), vbYesNo | vbQuestion, cmdClear->text()) != vbYes) return;
    DropTheseFiles();
    strDirPath.clear();
    strFilespec.clear();
    ShowFileSelection();
    ShowDateRestriction();
}

void frmMain::cmdTypeOfPurge_MouseUp() {
    frmTypeOfPurge& f = frmTypeOfPurge::instance();
    EnableCommandFrame(false);
    const QPoint topLeft = frameGeometry().topLeft();
    // The dialog opens to the right of the command frame, level with its first row.
    f.move(topLeft.x() + fraMenu->width() + tw(250),
           topLeft.y() + tw(420) + fraMenu->y() + cmdSpecifyDirectory[0]->y());
    // The connection lives only as long as this dialog: an accepted choice clears the time
    // estimate.
    const auto connection = connect(&f, &frmTypeOfPurge::choiceAccepted, this,
                                    [this]() { SetCaption(lblEstimatedTime, QString()); });
    // ShowModal returns when the dialog closes, so the frame is re-enabled and the caption
    // refreshed after it.
    ShowModal(&f, this);
    disconnect(connection);
    EnableCommandFrame(true);
    ShowTypeOfPurge();
    // The setup filename caption is cleared after the dialog, whatever was chosen.
    SetCaption(lblSetupFilename, QString());
}

void frmMain::cmdQuit_MouseUp() {
    // A second Quit or close while ending does nothing.
    if (ending_) return;
    ending_ = true;
    if (blnBusy) {
        // Never a run going on unseen: it stops after the current file, as
        // the report window's Close stops it, and the program ends then.
        blnEnding = true;
        blnStop = true;
        frmReport::instance().blnStop = true;
        // Polls every 20 ms until OperationHold clears blnBusy, then ends.
        auto* whenIdle = new QTimer(this);
        connect(whenIdle, &QTimer::timeout, this, [this, whenIdle]() {
            if (blnBusy) return;
            whenIdle->stop();
            EndNow();
        });
        whenIdle->start(20);
        return;
    }
    EndNow();
}

void frmMain::EndNow() {
    // A set end handler replaces the default ending entirely.
    if (endHandler()) {
        endHandler()();
        return;
    }
    // Ends at once; nothing is saved on this path.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing the window acts as Quit, including the guard after a file
    // dialog.
    event->ignore();
    // During the mouse-up guard the close is ignored; once ending, it is accepted at once.
    if (blnIgnoreMouseUp || ending_) {
        if (ending_) event->accept();
        return;
    }
    cmdQuit_MouseUp();
    // cmdQuit_MouseUp sets ending_ even while a run is still stopping, so the close is accepted
    // then too.
    if (ending_) event->accept();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Events the help controls consume go no further.
    if (HelpControlsEvent(watched, event)) return true;
    // Moves and resizes of the two message labels refit the window only after start-up.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        (watched == lblLargePurgeMessage || watched == lblPurgeFoldersMessage) && blnStartupCompleted)
        FitHeight();
    // The main window sees key-up before its controls: F10 asks a running
    // operation to stop.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only an F10 release without auto-repeat, in a widget of this window, raises blnStop.
        if (key->key() == Qt::Key_F10 && !key->isAutoRepeat() && widget && widget->window() == this)
            blnStop = true;
    }
    // Otherwise the event goes on to its target.
    return QWidget::eventFilter(watched, event);
}
