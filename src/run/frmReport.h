#pragma once
// The report window: runs one listing or purge over the current selection
// (ProcessFiles), writes its report into txbText, and carries the controls
// that steer a running operation (Pause/Continue, Stop, Close, Copy to
// clipboard). The walks live in frmReportWalks.cpp.

#include "platform/Platform.h"

#include "run/RunProgress.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

class frmMain;

class frmReport : public QWidget {
    Q_OBJECT
  public:
    explicit frmReport(QWidget* parent = nullptr);

    // The table of estimated purge times for 2 to 24 overwrites.
    QString EstimatedTimes(float sngPurgeSpeed, double dblTotalBytes2, double dblAdjustmentFactor,
                           const QString& strDrive) const;

    // The one instance, created on first use.
    static frmReport& instance();

    // Limit of the report box: 60 Kb and one character.
    static constexpr qsizetype kReportLimit = 61441;
    static constexpr qsizetype kCutBack = 1024;

    // One run, as the public variables below describe it.
    void ProcessFiles();

    // Report text: gathered in strTextBuff, written to the box on flush.
    void AppendReport(const QString& strText, bool blnFlush);
    // Lets window events through; holds the run while it is paused.
    // blnInLine: called between the passes of a file, whose line is open.
    void PauseCheck(bool blnInLine = false);
    void ReportBufferFull();
    void SetRunButtons();

    // The walks (frmReportWalks.cpp). Listing when blnListFiles or
    // blnPurgeFiles is set, a counting walk up to intStopAt otherwise.
    void ListFilesRecursive(const QString& strDirPath, const QString& strFilespec);
    void VQesPurgeRecursive(const QString& strDirPath, const QString& strFilespec, bool blnPurgeSlackOnly);
    // The purge walk over a folder the caller holds (the Recycle Bin purge).
    void VQesPurgeRecursive(const platform::HeldFolder& folder, const QString& strDirPath, const QString& strFilespec);
    // "These files" (strTheseFiles): the listing (or counting) walk and the
    // purge walk of each folder that holds chosen files and folders, which
    // takes at its top only those, by their exact names.
    void ListTheseFiles();
    void PurgeTheseFiles();

    // Button handlers.
    void cmdStop_Click();
    void cmdPauseContinue_Click();
    void cmdClose_Click();
    void cmdCopyToClipboard_Click();
    void txbText_MouseUp();

    // The report as the program keeps it ("\r\n" line breaks).
    const QString& ReportText() const { return strReport_; }
    void ClearReport();
    // "Paused", "Stopped" or "Done" in lblPausedDone, on the button row and
    // never over the report.
    void ShowRunState(const QString& state);
    // Puts the caret at the start of the report (the main window's Report).
    void CaretToStart();
    bool IsRunning() const { return running_; }

    // The main window whose labels the run reads and writes; set by the
    // command flow.
    frmMain* mainWindow = nullptr;

    // Public variables of a run.
    bool blnListFiles = false;
    bool blnPurgeFiles = false;
    bool blnStop = false;
    bool blnPurgeRemainingFiles = false;
    bool blnDisplayFolderNames = true;
    bool blnDisplayFileNames = true;
    qint16 intStopAt = 0;
    // Counts wide enough for any tree a disk can hold.
    qint64 intNumFoldersRemoved = 0;
    qint64 lngNumFilesProcessed = 0;
    qint64 lngNumFilesPurged = 0;
    double dblTotalBytesPurged = 0;
    QString strNextDirPath;
    QString strCurrentFileSpec;
    QString strTextBuff;
    // The files and bytes a purge run is to go through, when the caller has
    // counted them (the counting walk before the question); -1: the run
    // counts them itself before it begins.
    qint64 lngExpectedFiles = -1;
    double dblExpectedBytes = 0;
    // A run of "these files" (the main window's strTheseFiles): set for its
    // walks, empty for every other run.
    QStringList strTheseFiles;

    QPlainTextEdit* txbText = nullptr;
    QPushButton* cmdPauseContinue = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdCopyToClipboard = nullptr;
    QLabel* lblDots = nullptr;
    QLabel* lblPausedDone = nullptr;
    // Above the report: what an overwrite in place cannot reach on the
    // run's drive. Hidden where it reaches everything.
    QLabel* lblVerdict = nullptr;
    // Below the report while a run goes on, never in it: how far it is and
    // how long it has left (a listing: how many files so far).
    QProgressBar* pgbProgress = nullptr;
    QLabel* lblProgress = nullptr;
    const RunProgress& Progress() const { return progress_; }
    // Brings the progress row up to date (its timer does, every 100 ms).
    void ShowProgress();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ListingWalk;
    class PurgeWalk;
    // What a purge of "these files" is, for the report's head.
    QString TheseFilesHeading() const;

    // Appends to the box and to the kept report; no checks.
    void Append(const QString& text);
    // What the walks add to the box directly: nothing while the box is full
    // or a Recycle Bin purge runs; a box that reaches its limit is cut back.
    void AddToBox(const QString& text);
    // Removes the last n characters (the progress marks of a file).
    void ChopBox(int n);
    // Shows what was appended since the last call: at most every few
    // dozen milliseconds unless forced, so a run of small files does not
    // pay for a redraw of the box per line.
    void SyncBox(bool force);
    void SetBoxText(const QString& text);
    void CaretToEnd();
    void PlacePauseContinue();
    void ShowVerdict(const QString& verdict);
    void LayOut();
    void PlaceBelowButtons(QLabel* label, QPushButton* button);
    void CopyReport(bool clearState);
    QString TimeStamp() const;
    // The captions of the main window's labels the report quotes.
    QString DirectoryCaption() const;
    QString FilesCaption() const;

    // The progress row: shown for a run, followed every 100 ms.
    void StartProgress();
    void EndProgress();
    // The files and bytes of the selection, for the progress of a purge.
    void CountForProgress(const QString& strDirPath, const QString& strFilespec, qint64& lngFiles,
                          double& dblBytes);
    RunProgress progress_;
    QTimer progressTimer_;

    QString strReport_;
    QString pendingBox_; // appended, not yet shown in the box
    QElapsedTimer boxClock_;
    QTextCursor end_;
    bool blnReportBufferFull = false;
    bool blnPaused = false;
    bool running_ = false;
};
