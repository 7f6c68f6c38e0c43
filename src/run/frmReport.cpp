/*
 * The window a listing or purge run writes into and is controlled from. ProcessFiles drives a run:
 * it resets the counters and buttons, writes the heading, starts the progress row, calls the walk,
 * then writes the counts and summary and copies the report. Text goes into strReport_, the whole
 * report, and pendingBox_, which SyncBox writes into the box at most every 100 ms unless forced.
 * The walk calls PauseCheck, where the Stop, Pause and Close handlers take effect through blnStop
 * and blnPaused.
 */
#include "run/frmReport.h"

#include "app/MainState.h"
#include "app/frmMain.h"
#include "platform/Platform.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "speed/TimeEstimates.h"
#include "run/FileOps.h"
#include "run/PurgeOptions.h"
#include "support/FormUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Line ends in the report are CR LF. ForBox turns them into single newlines for the box, while
// strReport_ keeps CR LF for the clipboard.
const QString kCrLf = QStringLiteral("\r\n");

// Sizes in twips, converted with tw().
constexpr int kFormWidth = 10200;
constexpr int kFormHeight = 5700;
// Room for two or three lines of the drive's verdict above the report.
constexpr int kVerdictHeight = 780;
constexpr int kProgressHeight = 360;
constexpr int kProgressBarWidth = 2400;

QString ForBox(const QString& text) {
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    return t;
}

// Digits grouped by the user's locale; for example, 1464 becomes 1,464 in English.
QString Grouped(qint64 n) { return QLocale().toString(n); }

} // namespace

frmReport::frmReport(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Report"));

    lblVerdict = new QLabel(this);
    lblVerdict->setObjectName(QStringLiteral("lblVerdict"));
    lblVerdict->setTextFormat(Qt::PlainText);
    lblVerdict->setWordWrap(true);
    lblVerdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblVerdict->setVisible(false);

    txbText = new QPlainTextEdit(this);
    txbText->setObjectName(QStringLiteral("txbText"));
    txbText->setReadOnly(true);
    txbText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txbText->setLineWrapMode(QPlainTextEdit::NoWrap);
    txbText->setUndoRedoEnabled(false);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    // Falls back to the system's fixed-pitch font where Courier New is not fixed-pitch, so the
    // report's columns line up.
    if (!QFontInfo(courier).fixedPitch()) courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    txbText->setFont(courier);
    // Mouse releases on the viewport reach eventFilter, which relabels the copy button to match
    // the selection.
    txbText->viewport()->installEventFilter(this);
    // A cursor for appending and chopping at the end of the document, apart from the user's caret.
    // SetBoxText renews it.
    end_ = QTextCursor(txbText->document());

    // Reading order: the report, then the buttons left to right.
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdCopyToClipboard = new QPushButton(QStringLiteral("Copy selected text to clipboard"), this);
    cmdCopyToClipboard->setObjectName(QStringLiteral("cmdCopyToClipboard"));
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdPauseContinue = new QPushButton(QStringLiteral("Continue"), this);
    cmdPauseContinue->setObjectName(QStringLiteral("cmdPauseContinue"));
    for (QPushButton* b : {cmdClose, cmdCopyToClipboard, cmdStop, cmdPauseContinue}) b->setAutoDefault(true);
    lblDots = new QLabel(QStringLiteral("Each dot represents a folder."), this);
    lblDots->setObjectName(QStringLiteral("lblDots"));
    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setRange(0, 100);
    pgbProgress->setTextVisible(false);
    pgbProgress->setVisible(false);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setVisible(false);
    // While a run is going, ShowProgress refreshes the progress row ten times a second.
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &frmReport::ShowProgress);
    lblPausedDone = new QLabel(QStringLiteral("Paused ..."), this);
    lblPausedDone->setObjectName(QStringLiteral("lblPausedDone"));
    QFont bold = lblPausedDone->font();
    bold.setBold(true);
    lblPausedDone->setFont(bold);
    setTabOrder(txbText, cmdClose);
    setTabOrder(cmdClose, cmdCopyToClipboard);
    setTabOrder(cmdCopyToClipboard, cmdStop);
    setTabOrder(cmdStop, cmdPauseContinue);

    connect(cmdStop, &QPushButton::clicked, this, &frmReport::cmdStop_Click);
    connect(cmdPauseContinue, &QPushButton::clicked, this, &frmReport::cmdPauseContinue_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmReport::cmdClose_Click);
    connect(cmdCopyToClipboard, &QPushButton::clicked, this, &frmReport::cmdCopyToClipboard_Click);

    resize(tw(kFormWidth), tw(kFormHeight));
    PlaceTw(cmdClose, 200, 0, 1000, 420);
    PlaceTw(cmdStop, 1400, 0, 1000, 420);
    PlaceTw(cmdCopyToClipboard, 1400, 0, 2115, 420);
    PlaceTw(cmdPauseContinue, 0, 0, 1000, 420);
    cmdStop->setVisible(false);
    cmdPauseContinue->setVisible(false);
    cmdCopyToClipboard->setVisible(false);
    lblDots->setVisible(false);
    SetCaption(lblPausedDone, QString());
}

frmReport& frmReport::instance() {
    static frmReport* form = nullptr;
    if (!form) form = new frmReport(nullptr);
    return *form;
}

// ---- Layout --------------------------------------------------------------------

void frmReport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// Works in twips from the window height. The verdict row, when shown, takes 780 twips at the top.
// The report box takes the rest, less 1200 twips for the buttons and the progress row when shown,
// and is never under 600. For example, 5700 with the verdict and progress shown gives a box of
// 5700 − 1200 − 780 − 360 = 3360.
void frmReport::LayOut() {
    const int inner = toTwips(height());
    const int verdict = lblVerdict->isVisibleTo(this) ? kVerdictHeight : 0;
    const int progress = lblProgress->isVisibleTo(this) ? kProgressHeight : 0;
    PlaceTw(lblVerdict, 120, 60, toTwips(width()) - 240, verdict - 120);
    const int box = std::max(600, inner - 1200 - verdict - progress);
    PlaceTw(txbText, 0, verdict, toTwips(width()), box);
    // The progress row between the report and the buttons: the bar, then
    // its words.
    const int row = verdict + box + 60;
    PlaceTw(pgbProgress, 200, row + 40, kProgressBarWidth, 200);
    PlaceTw(lblProgress, 200 + kProgressBarWidth + 150, row, toTwips(width()) - kProgressBarWidth - 550, 280);
    for (QWidget* w : {static_cast<QWidget*>(cmdClose), static_cast<QWidget*>(cmdStop),
                       static_cast<QWidget*>(cmdCopyToClipboard), static_cast<QWidget*>(cmdPauseContinue)})
        MoveTw(w, LeftTw(w), inner - 950);
    MoveTw(lblDots, 4800, inner - 950 + 60);
    PlacePauseContinue();
    // The state label is placed again only while it shows text.
    if (!lblPausedDone->text().isEmpty()) PlaceBelowButtons(lblPausedDone, cmdClose);
}

// ---- How far a run is ------------------------------------------------------------

void frmReport::StartProgress() {
    if (blnPurgeFiles) {
        // The counting walk before the question counted them where it could;
        // beyond its limit the run counts them now.
        qint64 files = lngExpectedFiles;
        double bytes = dblExpectedBytes;
        // -1 means the counting walk before the question stopped at its limit. The label explains
        // the wait while the walk counts again.
        if (files < 0) {
            lblProgress->setText(QStringLiteral("Counting the files to purge ..."));
            lblProgress->setVisible(true);
            LayOut();
            CountForProgress(strNextDirPath, strCurrentFileSpec, files, bytes);
        }
        const QChar drive = strNextDirPath.isEmpty() ? QChar() : strNextDirPath.at(0);
        // The drive is the first character of the start path; the number of overwrites comes from
        // the purge-type form.
        progress_.Start(files, bytes, drive, frmTypeOfPurge::instance().GetNumOverwrites());
    }
    // The expected counts are used once and then reset, so the next run counts afresh unless the
    // caller sets them again.
    lngExpectedFiles = -1;
    dblExpectedBytes = 0;
    pgbProgress->setValue(0);
    pgbProgress->setVisible(blnPurgeFiles);
    lblProgress->setVisible(true);
    LayOut();
    ShowProgress();
    progressTimer_.start();
}

void frmReport::ShowProgress() {
    if (blnPurgeFiles) {
        // The file in work is not done yet.
        progress_.SetFilesDone(std::max<qint64>(lngNumFilesProcessed - 1, 0));
        pgbProgress->setValue(progress_.Percent());
        lblProgress->setText(progress_.Text());
    } else {
        // A listing has no total, so it shows only a running count.
        const qint64 n = std::max<qint64>(lngNumFilesProcessed, 0);
        lblProgress->setText(QLocale().toString(n) + (n == 1 ? QStringLiteral(" file listed so far")
                                                             : QStringLiteral(" files listed so far")));
    }
}

void frmReport::EndProgress() {
    progressTimer_.stop();
    progress_.Stop();
    pgbProgress->setVisible(false);
    lblProgress->setVisible(false);
    LayOut();
}

void frmReport::ShowVerdict(const QString& verdict) {
    lblVerdict->setText(verdict);
    lblVerdict->setVisible(!verdict.isEmpty());
    LayOut();
}

void frmReport::PlacePauseContinue() {
    MoveTw(cmdPauseContinue, toTwips(width()) - 200 - WidthTw(cmdPauseContinue), TopTw(cmdClose));
}

void frmReport::ShowRunState(const QString& state) {
    SetCaption(lblPausedDone, state);
    PlaceBelowButtons(lblPausedDone, cmdClose);
}

void frmReport::PlaceBelowButtons(QLabel* label, QPushButton* button) {
    // Clear of the buttons on the left, level with them.
    const int left = std::max(LeftTw(cmdCopyToClipboard) + WidthTw(cmdCopyToClipboard),
                              LeftTw(cmdStop) + WidthTw(cmdStop)) + 240;
    MoveTw(label, left, TopTw(button) + 30);
}

// ---- The report box ------------------------------------------------------------

void frmReport::Append(const QString& text) {
    // Every piece of report text goes both to the whole report and to the part not yet in the box.
    strReport_ += text;
    pendingBox_ += text;
}

void frmReport::SyncBox(bool force) {
    constexpr qint64 kPaceMs = 100;
    // Nothing is pending, so there is no work and the clock is not restarted.
    if (pendingBox_.isEmpty()) return;
    // Unforced calls within 100 ms of the last write leave the text pending, so a fast walk does
    // not redraw the box for every line. A later call writes everything pending, as does a forced
    // one from PauseCheck or CopyReport.
    if (!force && boxClock_.isValid() && boxClock_.elapsed() < kPaceMs) return;
    end_.movePosition(QTextCursor::End);
    end_.insertText(ForBox(pendingBox_));
    pendingBox_.clear();
    CaretToEnd();
    boxClock_.start();
}

void frmReport::AddToBox(const QString& text) {
    // Nothing is reported while the Recycle Bin is purged, or once the buffer is full.
    if (Main().blnPurgingRecycleBin || blnReportBufferFull) return;
    // Text still pending comes first, so the report keeps its order.
    if (!strTextBuff.isEmpty()) {
        Append(strTextBuff);
        strTextBuff.clear();
    }
    Append(text);
    if (strReport_.size() >= kReportLimit) ReportBufferFull();
    SyncBox(false);
}

// Removes the last n characters: from pending text first, then from the box's end. For example, n
// = 5 with 3 characters pending clears the pending text and removes 2 from the box.
void frmReport::ChopBox(int n) {
    // Never more than the report holds; zero or a negative n does nothing.
    n = int(std::min<qsizetype>(n, strReport_.size()));
    if (n <= 0) return;
    strReport_.chop(n);
    if (pendingBox_.size() >= n) {
        pendingBox_.chop(n);
        return;
    }
    n -= int(pendingBox_.size());
    pendingBox_.clear();
    end_.movePosition(QTextCursor::End);
    end_.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, n);
    end_.removeSelectedText();
}

void frmReport::SetBoxText(const QString& text) {
    strReport_ = text;
    pendingBox_.clear();
    txbText->setPlainText(ForBox(text));
    end_ = QTextCursor(txbText->document());
}

void frmReport::ClearReport() { SetBoxText(QString()); }

void frmReport::CaretToEnd() {
    QTextCursor c = txbText->textCursor();
    c.movePosition(QTextCursor::End);
    txbText->setTextCursor(c);
}

void frmReport::CaretToStart() {
    QTextCursor c = txbText->textCursor();
    c.movePosition(QTextCursor::Start);
    txbText->setTextCursor(c);
}

void frmReport::AppendReport(const QString& strText, bool blnFlush) {
    if (Main().blnPurgingRecycleBin || blnReportBufferFull) return;
    // Without blnFlush, the text waits in strTextBuff, for example a file name waiting for its
    // result on the same line.
    strTextBuff += strText;
    if (blnFlush) {
        const QString pending = strTextBuff;
        strTextBuff.clear();
        Append(pending);
        // The box is synced only below the limit; at the limit ReportBufferFull replaces the box's
        // text anyway.
        if (strReport_.size() < kReportLimit) SyncBox(false);
        DoEventsThrottled();
    }
    if (strReport_.size() >= kReportLimit) ReportBufferFull();
}

void frmReport::ReportBufferFull() {
    // Runs once per run; the flag it sets also blocks AddToBox and AppendReport.
    if (blnReportBufferFull) return;
    QString text = strReport_;
    // Cuts kCutBack characters off the end, but only when the report has more than that. It then
    // cuts back to the last complete line, which leaves room for the notice.
    if (text.size() >= kCutBack + 1) text.chop(kCutBack);
    // Only complete lines remain.
    const qsizetype lastBreak = text.lastIndexOf(kCrLf);
    // Cut just before the CR LF, so the two CR LF pairs that follow give one blank line.
    if (lastBreak >= 0) text.truncate(lastBreak);
    text += kCrLf + kCrLf;
    // A purge goes on without per-file lines. A listing is told with a message box, and blnStop
    // ends it.
    if (blnPurgeFiles) {
        text += QStringLiteral("The report buffer has been filled, so ") +
                QStringLiteral("this report cannot continue.  The purge operation will continue, ") +
                QStringLiteral("but without report of results for individual files.") + kCrLf + kCrLf;
    } else {
        MsgBox(QStringLiteral("The output report buffer has been filled, so ") +
                   QStringLiteral("this report cannot continue."),
               vbOKOnly, QStringLiteral("Report buffer full"));
        text += QStringLiteral("The output report buffer was filled.") + kCrLf +
                QStringLiteral("Note: Some files or folders were not listed.") + kCrLf;
        blnStop = true;
    }
    strTextBuff.clear();
    blnReportBufferFull = true;
    // The box is replaced by the shortened report and its notice, and pending text is dropped.
    SetBoxText(text);
    CaretToEnd();
}

// ---- Run control ----------------------------------------------------------------

void frmReport::PauseCheck(bool blnInLine) {
    // Window events are handled here, so Stop, Pause and Close clicks take effect before the flags
    // are read.
    DoEventsThrottled();
    // A Recycle Bin purge is neither stopped nor paused here.
    if (Main().blnPurgingRecycleBin) return;
    // Between two passes the file's line is still open: a stop ends the
    // run there, and its result goes on that line.
    const QString end = blnInLine ? QString() : kCrLf;
    if (blnStop) {
        // With blnInLine false, this ends the current line before the walk writes the stop.
        Append(end);
        return;
    }
    if (!blnPaused) return;
    // Pending text is written out before waiting, so the box shows everything up to the pause.
    SyncBox(true);
    // Sleeps until the next window event; the buttons change the flags.
    for (;;) {
        // Blocks until an event arrives, so the pause does not spin.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (blnStop) {
            Append(end);
            return;
        }
        if (!blnPaused) return;
    }
}

void frmReport::SetRunButtons() {
    // A purge offers only a pause at the next file. A listing offers both Stop and Pause.
    if (blnPurgeFiles) {
        cmdStop->setVisible(false);
        cmdPauseContinue->setText(QStringLiteral("Pause at next purge"));
        PlaceTw(cmdPauseContinue, LeftTw(cmdPauseContinue), TopTw(cmdClose), 2500, 420);
    } else {
        cmdStop->setText(QStringLiteral("Stop"));
        PlaceTw(cmdStop, LeftTw(cmdStop), TopTw(cmdClose), 1000, 420);
        cmdStop->setVisible(true);
        cmdPauseContinue->setText(QStringLiteral("Pause"));
        PlaceTw(cmdPauseContinue, LeftTw(cmdPauseContinue), TopTw(cmdClose), 1000, 420);
    }
}

void frmReport::cmdStop_Click() {
    // The walk sees the flag at its next PauseCheck. Close returns in place of Stop and Pause, and
    // Stopped shows at once.
    blnStop = true;
    cmdStop->setVisible(false);
    cmdPauseContinue->setVisible(false);
    cmdClose->setVisible(true);
    SetCaption(lblPausedDone, QStringLiteral("Stopped"));
    PlaceBelowButtons(lblPausedDone, cmdStop);
    lblDots->setVisible(false);
}

void frmReport::cmdPauseContinue_Click() {
    // Pausing brings up Stop and Continue. Continuing restores the run's own buttons and clears
    // the state caption.
    blnPaused = !blnPaused;
    if (blnPaused) {
        cmdStop->setText(QStringLiteral("Stop"));
        PlaceTw(cmdStop, LeftTw(cmdStop), TopTw(cmdClose), 1000, 420);
        cmdStop->setVisible(true);
        cmdPauseContinue->setText(QStringLiteral("Continue"));
        PlaceTw(cmdPauseContinue, LeftTw(cmdPauseContinue), TopTw(cmdClose), 1500, 420);
        SetCaption(lblPausedDone, QStringLiteral("Paused"));
        PlaceBelowButtons(lblPausedDone, cmdStop);
        lblDots->setVisible(false);
    } else {
        SetRunButtons();
        SetCaption(lblPausedDone, QString());
    }
    PlacePauseContinue();
}

void frmReport::cmdClose_Click() {
    // Closing also stops a run, at the walk's next check.
    blnStop = true;
    hide();
}

void frmReport::closeEvent(QCloseEvent* event) {
    // Closing the window is Close: a run ends at its next check.
    blnStop = true;
    event->accept();
}

void frmReport::CopyReport(bool clearState) {
    // Pending text is written first, so the box and the copy hold the whole report.
    SyncBox(true);
    if (!strReport_.isEmpty()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The selection when there is one, else the whole report.
        QString text = txbText->textCursor().selectedText();
        if (text.isEmpty()) {
            text = strReport_;
        } else {
            // selectedText marks line ends with Unicode separators; they become CR LF, like the
            // rest of the report.
            text.replace(QChar::ParagraphSeparator, kCrLf);
            text.replace(QChar::LineSeparator, kCrLf);
        }
        clipboard->clear();
        clipboard->setText(platform::Platform::shownName(text));
    }
    // ProcessFiles passes false, so Done, Stopped or Paused stays in view after the automatic
    // copy.
    if (clearState) SetCaption(lblPausedDone, QString());
    cmdCopyToClipboard->setText(QStringLiteral("Copy to clipboard"));
    PlaceTw(cmdCopyToClipboard, LeftTw(cmdCopyToClipboard), TopTw(cmdCopyToClipboard), 2115, 420);
    if (cmdClose->isVisible()) cmdClose->setFocus();
}

void frmReport::cmdCopyToClipboard_Click() { CopyReport(true); }

void frmReport::txbText_MouseUp() {
    // A disabled copy button keeps its caption.
    if (!cmdCopyToClipboard->isEnabled()) return;
    if (txbText->textCursor().hasSelection()) {
        cmdCopyToClipboard->setText(QStringLiteral("Copy selected text to clipboard"));
        PlaceTw(cmdCopyToClipboard, LeftTw(cmdCopyToClipboard), TopTw(cmdCopyToClipboard), 3165, 420);
        SetCaption(lblPausedDone, QString());
    } else {
        cmdCopyToClipboard->setText(QStringLiteral("Copy to clipboard"));
        PlaceTw(cmdCopyToClipboard, LeftTw(cmdCopyToClipboard), TopTw(cmdCopyToClipboard), 2115, 420);
    }
}

bool frmReport::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button releases in the report's viewport count as the end of a selection.
    if (watched == txbText->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        txbText_MouseUp();
    return QWidget::eventFilter(watched, event);
}

bool frmReport::event(QEvent* event) {
    // On each activation, the copy button goes back to copying the whole report.
    if (event->type() == QEvent::WindowActivate) {
        cmdCopyToClipboard->setText(QStringLiteral("Copy to clipboard"));
        PlaceTw(cmdCopyToClipboard, LeftTw(cmdCopyToClipboard), TopTw(cmdCopyToClipboard), 2115, 420);
        // Pending text of a running walk (a file name waiting for its
        // result) must survive the window being activated again.
        if (!running_) strTextBuff.clear();
    }
    return QWidget::event(event);
}

// ---- The run ---------------------------------------------------------------------

QString frmReport::TimeStamp() const {
    // Read from the platform's clock, so tests can set the time.
    const QDateTime now = platform::current().now();
    return QLocale::system().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           now.time().toString(QStringLiteral("hh:mm:ss")) + kCrLf;
}

QString frmReport::DirectoryCaption() const {
    // The main window's caption where there is a main window, else the path in the shared state.
    const QString caption = mainWindow ? mainWindow->lblDirectory->text() : Main().strDirPath;
    return platform::Platform::shownName(caption);
}

QString frmReport::FilesCaption() const {
    const QString caption = mainWindow ? mainWindow->lblFiles->text() : Main().strFilespec;
    return platform::Platform::shownName(caption);
}

void frmReport::ProcessFiles() {
    MainState& m = Main();
    const PurgeOptions& o = Options();
    // Stays true for the whole run, so an activation of the window meanwhile keeps strTextBuff.
    running_ = true;

    // 1. The window.
    cmdCopyToClipboard->setVisible(false);
    ClearReport();
    strTextBuff.clear();
    // Dots are shown only for a listing that does not write folder names.
    lblDots->setVisible(blnListFiles && !blnDisplayFolderNames);
    SetCaption(lblPausedDone, QString());
    cmdStop->setVisible(false);
    cmdClose->setVisible(false);
    SetRunButtons();
    PlacePauseContinue();
    cmdPauseContinue->setVisible(true);

    // 2. Counters.
    blnStop = false;
    blnPaused = false;
    blnPurgeRemainingFiles = false;
    blnReportBufferFull = false;
    lngNumFilesProcessed = 0;
    lngNumFilesPurged = 0;
    intNumFoldersRemoved = 0;
    dblTotalBytesPurged = 0;

    // Beside the report, not in it: what the overwrite cannot reach here.
    ShowVerdict(strNextDirPath.isEmpty() ? QString() : PurgeVerdict::DriveVerdict(strNextDirPath.at(0)));

    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    if (blnPurgeFiles) {
        // 3. Purge.
        Append(TimeStamp());
        if (!strTheseFiles.isEmpty()) {
            Append(TheseFilesHeading());
        } else if (FilesCaption() == QLatin1String("*.*")) {
            Append(QStringLiteral("Purging ") + QStringLiteral("all files in ") + DirectoryCaption());
            if (m.blnSubdirectories) Append(kCrLf + QStringLiteral("(including all files in subfolders) "));
        } else {
            Append(QStringLiteral("Purging ") + QStringLiteral("files ") + DirectoryCaption() + FilesCaption() +
                   QLatin1Char(' '));
            if (m.blnSubdirectories)
                Append(kCrLf + QStringLiteral("(including ") + FilesCaption() + QStringLiteral(" files in subfolders) "));
        }
        if (m.blnDateRestriction) Append(kCrLf + QStringLiteral("which satisfy the date restriction"));
        const QString description = mainWindow ? mainWindow->PurgeTypeNumPasses(type.GetPurgeType(), type.GetNumberOfPasses())
                                               : QString();
        Append(kCrLf + QStringLiteral("using ") + description + QLatin1Char('.') + kCrLf);
        // Every sensitive extension and the other-names case start at Ask, so each run asks again.
        FileOps::InitExcludedExtensions(FileOps::PermissionAsk);
        if (o.blnConfirmFiles) blnPurgeRemainingFiles = false;
        // Started after the heading, so a slow count for progress comes after the heading is
        // written.
        StartProgress();
        if (!strTheseFiles.isEmpty())
            PurgeTheseFiles();
        else
            VQesPurgeRecursive(strNextDirPath, strCurrentFileSpec, false);
    } else {
        // 4. Listing.
        if (mainWindow) SetCaption(mainWindow->lblEstimatedTime, QString());
        StartProgress();
        if (!strTheseFiles.isEmpty())
            ListTheseFiles();
        else
            ListFilesRecursive(strNextDirPath, strCurrentFileSpec);
        // A listing that found nothing says so, hinting at the date restriction when one is set.
        if (lngNumFilesProcessed == 0)
            Append(QStringLiteral("No files to list") +
                   (m.blnDateRestriction ? QStringLiteral(" (possibly due to the date restriction)") : QString()) +
                   QLatin1Char('.') + kCrLf);
    }
    // Text still held in strTextBuff, a line never flushed, is added unless the buffer is full.
    if (!strTextBuff.isEmpty() && !blnReportBufferFull) Append(strTextBuff);
    strTextBuff.clear();
    // Progress is ended before the summary, so the bar and its label are gone when the counts
    // appear.
    EndProgress();

    // 5. The buttons of a finished run; the report ends in one blank line.
    cmdStop->setVisible(false);
    cmdPauseContinue->setVisible(false);
    cmdClose->setVisible(true);
    QString text = strReport_;
    // Trailing whitespace is trimmed, and exactly one blank line follows: the text plus two CR LF.
    StrProc::TrimTrailingWhitespace(text);
    SetBoxText(text + kCrLf + kCrLf);

    // 6. A listing of dots keeps only its summary.
    if (!blnPurgeFiles && !blnDisplayFolderNames && lngNumFilesProcessed > 0) {
        ClearReport();
        lblDots->setVisible(false);
    }

    // 7. The count.
    if (lngNumFilesProcessed >= 1) {
        const QString& spec = strCurrentFileSpec;
        // With no ? and no * after the first character, the plain label is used. For example,
        // *.txt gives Number of files:, while a*.txt gives Number of files a*.txt:.
        if (!spec.contains(QLatin1Char('?')) && !spec.mid(1).contains(QLatin1Char('*')))
            Append(QStringLiteral("Number of files: "));
        else
            Append(QStringLiteral("Number of files ") + platform::Platform::shownName(spec) + QStringLiteral(": "));
        Append(Grouped(lngNumFilesProcessed) + kCrLf);
    }

    if (blnPurgeFiles) {
        // 8. Purge summary.
        if (!(lngNumFilesProcessed == 1 && lngNumFilesPurged == 1))
            Append(QStringLiteral("Number of files purged: ") + Grouped(lngNumFilesPurged) + kCrLf);
        // The sum and the not-deleted note are written only when more than one file was purged.
        if (lngNumFilesPurged > 1) {
            Append(QStringLiteral("Sum of sizes of files purged: ") + StrProc::SizeText(dblTotalBytesPurged, 2) +
                   kCrLf + kCrLf);
            // The option in force for this run: the check box itself has
            // already gone back to its earlier state.
            if (o.blnDoNotDeletePurgedFiles) Append(QStringLiteral("Purged files not deleted.") + kCrLf);
        }
        if (intNumFoldersRemoved > 0)
            Append(QStringLiteral("Number of folders removed:") + QLatin1Char(' ') +
                   QString::number(intNumFoldersRemoved) + kCrLf);
        if (blnStop) Append(QStringLiteral("Purge operation was stopped.") + kCrLf + kCrLf);
    } else {
        // 9. Listing summary.
        if (lngNumFilesProcessed > 1)
            Append(QStringLiteral("Sum of file sizes: ") + StrProc::SizeText(dblTotalBytesPurged, 2) + kCrLf + kCrLf);
        if (blnStop) Append(QStringLiteral("Listing was stopped.") + kCrLf + kCrLf);
        // 10. The estimate needs the drive's measured purge speed.
        if (dblTotalBytesPurged > 0 && !blnStop) {
            const QString caption = DirectoryCaption();
            const QChar letter = caption.isEmpty() ? QChar() : caption.at(0).toUpper();
            const QString purgeType = mainWindow ? mainWindow->lblTypeOfPurge->text() : QString();
            const TimeEstimates::Estimate e = TimeEstimates::EstimateBlock(
                letter, dblTotalBytesPurged, lngNumFilesProcessed, purgeType, type.GetNumOverwrites());
            Append(e.text);
            if (mainWindow && !e.label.isNull()) SetCaption(mainWindow->lblEstimatedTime, e.label);
        }
    }

    // 11. End of a purge.
    if (blnPurgeFiles) {
        Append(TimeStamp());
        const QString state = lblPausedDone->text();
        // Done shows only when the run was neither paused nor stopped and purged at least one
        // file.
        if (state != QLatin1String("Paused") && state != QLatin1String("Stopped") && lngNumFilesPurged > 0) {
            SetCaption(lblPausedDone, QStringLiteral("Done"));
            PlaceBelowButtons(lblPausedDone, cmdClose);
            lblDots->setVisible(false);
        }
    }

    // 12. The whole report on the clipboard ("Done" stays in view).
    MoveTw(cmdCopyToClipboard, LeftTw(cmdStop), TopTw(cmdClose));
    cmdCopyToClipboard->setVisible(true);
    // The caret goes to the start with no selection, so CopyReport copies the whole report.
    txbText->setTextCursor(QTextCursor(txbText->document()));
    // False keeps the state caption, such as Done.
    CopyReport(false);
    CaretToEnd();
    // From here on, an activation of the window clears strTextBuff again.
    running_ = false;
}

QString frmReport::EstimatedTimes(float sngPurgeSpeed, double dblTotalBytes2, double dblAdjustmentFactor,
                                  const QString& strDrive) const {
    return TimeEstimates::EstimatedTimes(sngPurgeSpeed, dblTotalBytes2, dblAdjustmentFactor, strDrive);
}
