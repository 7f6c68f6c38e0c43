#pragma once
// The main window: holds the state record, builds itself at start-up, shows
// the selection in a column of labels and ends the program.

#include "app/MainState.h"
#include "app/SingleInstance.h"
#include "run/RunProgress.h"
#include "speed/FreeNames.h"
#include "speed/FreeSpace.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

class frmMain : public QWidget, public MainState {
    Q_OBJECT
  public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up in its fixed order. False when the program must end (the
    // program texts could not be loaded; the reason has been shown).
    bool Startup();

    void ResetToDefaults();
    void EnableCommandFrame(bool enable);
    // One operation at a time: the command and setup frames held and the
    // program busy while it lives; showLabels: the selection's labels are
    // shown again when it goes.
    class OperationHold {
      public:
        OperationHold(frmMain& w, bool showLabels);
        ~OperationHold();
        OperationHold(const OperationHold&) = delete;
        OperationHold& operator=(const OperationHold&) = delete;

      private:
        frmMain& w_;
        bool showLabels_;
    };
    QString PurgeTypeNumPasses(int intPurgeType, int intNumberOfPasses) const;

    // Label refreshes.
    void ShowFileSelection();   // folder and file specification
    void ShowDateRestriction(); // date restriction
    void ShowSubfolderChoice(); // the two subfolder labels
    void ShowTypeOfPurge();     // purge-type description
    void ShowSingleFileHint();  // the hint while no file specification is chosen

    // A file dialog has just closed: ignore mouse-up on the main buttons for
    // one second.
    void StartMouseUpGuard();

    // Clicks of the main buttons (mouse-up). Each is a no-op while the
    // mouse-up guard is on.
    void cmdClear_Click();
    void cmdTypeOfPurge_MouseUp();
    void cmdQuit_MouseUp();
    // Ends the program now (after Quit, once nothing runs).
    void EndNow();

    // File selection: single file, file specification, date restriction
    // (frmMainSelection.cpp).
    void cmdSingleFile_MouseUp();
    void cmdSpecifyFiles_MouseUp();
    void cmdOnlyBefore_MouseUp(); // frmMainDates.cpp
    // The filter of every listing and purge: file specification and date
    // restriction (frmMainDates.cpp).
    bool SatisfiesFilespecAndDateRestriction(const QString& strFilepath, const QString& strSpec,
                                             bool blnCaseSensitive);
    // Checks that the selected folder can be read and is not empty.
    void CheckFolderContents(const QString& strSpec, bool& blnSuccess);

    // One file chosen: checks it and makes it the single-file selection;
    // false (the user told why) when it cannot be.
    bool ChooseSingleFile(const QString& chosen, const QString& title);

    // Paths from outside the program (frmMainPaths.cpp): the command line
    // and what another start hands over. Each is found once, here; one that
    // cannot be taken is named in one message and nothing is selected.
    void TakePaths(const QList<QByteArray>& paths, const QByteArray& workingFolder);
    // Another start handed over its paths: taken unless an operation runs
    // or a window waits for an answer (then it says so, without waiting).
    bool BusyForHandover() const;
    void HandedOver(const SingleInstance::Handover& handover, bool busy);
    // One folder from outside: all its files, subfolders as the setup has them.
    void ChooseFolderFromOutside(const QString& folder);
    // The first start offers a Nautilus script for the file manager's
    // Scripts menu; false when nothing was asked.
    bool OfferNautilusScript();
    static QByteArray NautilusScriptPath();
    static QByteArray NautilusScript(const QByteArray& program);

    // "These files" (frmMainTheseFiles.cpp): several files and folders
    // chosen at once, shown, listed and purged through the report window.
    void ChooseTheseFiles(const QStringList& paths);
    void DropTheseFiles();
    void ShowTheseFiles();
    void ProcessTheseFiles(int index);
    void ListTheseFiles();
    void PurgeTheseFiles();
    // Saving a setup while "these files" is chosen: says that the setup
    // keeps no selection; false when the user does not want it saved.
    bool SaveWithoutTheseFiles(const QString& title);

    // Folders: ordinary folder, folders to purge, subfolder switch
    // (frmMainFolders.cpp).
    void cmdSpecifyDirectory_MouseUp(int index);
    void cmdSubdirectories_MouseUp();
    // A folder in a Recycle Bin: the Recycle Bin purge takes it over.
    void PurgeRecycleBinFolder(const QString& path);
    void SelectSubfolders(const QString& strTop, const QString& strCaption);
    // The selection labels make room while a folder command or the speed
    // test uses their place; showing them again restores the captions kept
    // by SaveSelectionCaptions.
    void SaveSelectionCaptions();
    void HideSelectionLabels();
    void ShowSelectionLabels();
    QString strSavedFilesCaption;
    QString strSavedSubdirectories2Caption;

    // "Purge folders" on the chosen top folder (frmMainFolderPurge.cpp), and
    // the walk that counts or purges the selected subfolders whole
    // (frmMainFolderWalk.cpp). With intSelectedFolders 1 only the subfolders
    // in strSelectedFolders (and everything below them) are walked.
    void PurgeFolders();
    // Places the folder purge's two labels: for the run (the selection labels
    // are hidden), or back home for its outcome.
    void PlaceFolderPurgeLabels(bool blnRunning);
    void VQesPurgeRecursive2(const QString& strDirPath, qint16 intSelectedFolders, const QString& strCaption);
    bool blnCountingOnly = false;
    // Counts wide enough for any tree a disk can hold.
    qint64 lngFolderPurgeCount = 0;
    qint64 intFolderPurgeErrors = 0;
    qint64 intFoldersNotRemoved = 0;
    // Passed over by the purge pass: folders on which another drive is
    // mounted (also among those not removed), and files with other names
    // the user did not agree to purge.
    QStringList strFoldersMountedOn;
    qint64 lngFilesWithOtherNames = 0;
    // The bytes the counting pass found, and the files the purge pass has
    // gone through, for its progress.
    double dblFolderPurgeBytes = 0;
    qint64 lngFolderPurgeDone = 0;
    // Shows how far a run of this window is, below its labels, every 100 ms:
    // filesDone tells how many files it has gone through.
    void StartRunProgress(qint64 totalFiles, double totalBytes, QChar drive, std::function<qint64()> filesDone);
    void ShowRunProgress();
    void EndRunProgress();
    // Files purged whose own layout an overwrite in place falls short of,
    // by note (PurgeVerdict::Sentence), for the outcome.
    std::map<int, qint64> lngFileNotes;

    // Listing and purge of the selection through the report window
    // (frmMainRun.cpp).
    void cmdProcessFiles_MouseUp(int index);
    bool AskAntiMalwareWarning();
    void ListSelection();
    // The report window in front of this one, its listing run under the
    // caption, then the frames given back and the focus placed.
    void RunListing(const QString& caption);
    // After a run of the report window: the frames given back, the report
    // window activated where it is shown, else the focus on the button.
    void EndReportRun(QPushButton* button);
    void PurgeSelection();
    void cmdReportScreen_MouseUp();
    // The counting walk before the purge question (how many files it speaks
    // of, up to 1001), its totals kept for the run's progress.
    void CountForPurgeQuestion(const std::function<void()>& countingWalk);
    // The purge confirmation, placed under "Purge files"; false (said in a
    // box) when the user cancels.
    bool ConfirmPurge();
    // The confirmed purge of the selection (or of these files, spec empty)
    // in the report window.
    void RunPurge(const QString& strSpec);

    // "Test purge speed" (frmMainSpeed.cpp): three runs on a drive, the
    // result in words, the speed kept per drive for the next start.
    void cmdTestPurgeSpeed_MouseUp();
    void RunSpeedTest(const QString& strDrive, bool blnShowResult, bool blnShowSpeed, qint16& intStatus);
    void ShowPurgeSpeed(const QString& strLetter, bool blnFloppy);
    // "Software\<maker>\<product>", under which the speeds are kept.
    QString strRegistryKey() const;
    QString strSpeedTestDrive; // the drive of the last test, offered first

    // "Wipe free space" (src/speed/frmMainWipe.cpp): the free space of a
    // drive filled with dummy files written with the type of purge in
    // force, then emptied again; Stop (or F10) removes them at once.
    void cmdWipeFreeSpace_MouseUp();
    // The question before a wipe and the words after it.
    QString WipeQuestion(QChar letter, double freeBytes) const;
    QString WipeOutcome(QChar letter, const FreeSpace::Outcome& outcome) const;
    // The names of files deleted earlier, cleared first where the user
    // wants: under the selection's folder when it lies on that drive, else
    // under the drive's root.
    QString WipeNamesFolder(QChar letter) const;
    static QString WipeNamesOutcome(const QString& folder, const FreeNames::Outcome& outcome);
    // The words above the bar while the names are overwritten, the folder
    // shortened to fit beside Clear.
    QString WipeNamesCaption(const QString& folder) const;
    // "1.20 Gb of 3.40 Gb written, 85.3 MB/sec., about 2 minutes left".
    static QString WipeProgressText(const FreeSpace::Progress& progress, float measuredSpeed);
    // The label column while a wipe runs (its words, the bar, the progress
    // and Stop), or back to the selection.
    void ShowWipeRunning(QChar letter, bool running);
    // The bar, the progress and Stop below the words, as tall as they are.
    void PlaceWipeProgress();
    // A start after a wipe that did not end removes its folder and says so.
    void RemoveWipeLeftovers();

    // Setups for the next run and operation files (frmMainSetup.cpp).
    void SaveSetup(const QString& strFilepath, bool& blnSuccess);
    void LoadSetup(const QString& strFilepath, bool& blnSuccess);
    void CloseSetupFrame();
    void cmdSetup_MouseUp();
    void cmdSaveSetup_Click();
    void cmdSaveSetupForNextRun_Click();
    void cmdSaveSetupAsOperationFile_Click();
    void cmdDontSaveSetup_Click();
    void cmdLoadSetup_Click();
    void cmdClearSetup_Click();
    void cmdRestoreSetup_Click();
    void cmdKeepSetup_Click();

    // Help, the two link labels and the focus that follows the mouse over
    // the main buttons (src/support/frmMainHelp.cpp).
    void cmdHelp_MouseUp();
    void lblOnlineDocumentation_Click();
    void lblQuorlaneWorks_Click();
    // The buttons that take the focus when the mouse moves over them.
    QList<QPushButton*> FocusFollowsMouseButtons() const;

    // How the program ends; tests replace it.
    using EndHandler = std::function<void()>;
    static EndHandler SetEndHandler(EndHandler handler);

    // Controls, named as in the designer.
    QPushButton* cmdClear = nullptr;
    QFrame* fraSetup = nullptr;
    QPushButton* cmdKeepSetup = nullptr;
    QPushButton* cmdLoadSetup = nullptr;
    QPushButton* cmdSaveSetup = nullptr;
    QPushButton* cmdClearSetup = nullptr;
    QPushButton* cmdRestoreSetup = nullptr;
    QFrame* fraMenu = nullptr;
    QPushButton* cmdTestPurgeSpeed = nullptr;
    std::array<QPushButton*, 2> cmdSpecifyDirectory{};
    QPushButton* cmdSingleFile = nullptr;
    QPushButton* cmdTypeOfPurge = nullptr;
    std::array<QPushButton*, 3> cmdProcessFiles{}; // index 1 and 2 are used
    QPushButton* cmdOnlyBefore = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdQuit = nullptr;
    QPushButton* cmdSpecifyFiles = nullptr;
    QPushButton* cmdSubdirectories = nullptr;
    QPushButton* cmdReportScreen = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdWipeFreeSpace = nullptr;
    QPushButton* cmdStopWipe = nullptr; // beside the progress while a wipe runs
    QFrame* picSaveSetup = nullptr;
    QPushButton* cmdSaveSetupAsOperationFile = nullptr;
    QPushButton* cmdSaveSetupForNextRun = nullptr;
    QPushButton* cmdDontSaveSetup = nullptr;
    QLabel* lblTopLevelFolder = nullptr;
    QLabel* lblDirectory = nullptr;
    std::array<QLabel*, 1> lblFiles2{};
    QLabel* lblFiles = nullptr;
    QLabel* lblSubdirectories = nullptr;
    QLabel* lblSubdirectories2 = nullptr;
    QLabel* lblDateRestriction = nullptr;
    QLabel* lblTypeOfPurge = nullptr;
    QLabel* lblSingleFile = nullptr;
    QLabel* lblEstimatedTime = nullptr;
    QLabel* lblPurgeSpeed = nullptr;
    QLabel* lblLargePurgeMessage = nullptr;
    QLabel* lblPurgeFoldersMessage = nullptr;
    QLabel* lblSetupFilename = nullptr;
    QLabel* lblOnlineDocumentation = nullptr;
    QLabel* lblQuorlaneWorks = nullptr;
    // How far the folder purge or the Recycle Bin purge is, while it runs.
    QProgressBar* pgbProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QTimer* Clock1 = nullptr;
    QTimer* Clock2 = nullptr;

    // Texts taken at reset.
    QString strManualAddress;   // program text 27
    QString strDisplayCaption;  // program text 3
    QString strProductTitle;    // program text 1
    QString strShortName;       // program text 2
    QString strMakerName;       // program text 310
    QString strSecondFolder;    // program text 311
    QString strVersion;

    // Listeners of Clock1 (the file-specification dialog refreshes itself).
    std::vector<std::function<void()>> clock1Listeners;

    // The folder used for the next-run setup when there is no per-user
    // application-data folder.
    QString FallbackSetupFolder() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class FolderWalk;
    // The walk's "N files purged (P% of T). " text, empty before two files.
    QString FolderPurgeProgress() const;
    // After F10: asks whether to go on; False (blnStop kept) to end the walk.
    bool ContinueFolderPurge(const QString& strCaption, const QString& strProgress);
    bool LabelIsDue(bool blnForce) const;
    void ShowFolderPurgeLabel(const QString& strText);
    void ShowFolderCountLabel();
    qint64 lngFolderLabelShownAt = -1000;
    RunProgress progress_;
    QTimer* progressTimer_ = nullptr;
    std::function<qint64()> progressFilesDone_;
    void BuildControls();
    void ArrangeMainWindow();
    // As high as the buttons or the label column, whichever reaches lower.
    void FitHeight();
    QPushButton* AddMenuButton(const QString& name, const QString& caption, int row, int column);
    // Connects a main button so its mouse-up runs action unless the guard is on.
    void OnMouseUp(QPushButton* button, std::function<void()> action);
    void Clock2_Timer();
    void ResolveNextRunSetupFile();
    // frmMainHelp.cpp: tooltips of the link labels (they name their targets,
    // known once the program texts are), and the events of the links and of
    // the buttons that follow the mouse; true when the event was used.
    void PrepareHelpControls();
    void SetLinkTooltips();
    bool HelpControlsEvent(QObject* watched, QEvent* event);
    bool ending_ = false;
};

