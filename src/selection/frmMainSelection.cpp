// The main window's file selection: a single file, a folder's file
// specification, and the labels that show them.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/frmTypeOfPurge.h"
#include "speed/TimeEstimates.h"
#include "selection/DatePr2.h"
#include "selection/Filespec.h"
#include "selection/Selection.h"
#include "selection/TheseFiles.h"
#include "selection/folder.h"
#include "selection/frmSpecifyFiles.h"
#include "support/FormUi.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QLocale>
#include <algorithm>

namespace {

// Shows and changes the main window's file selection. The selection is held in strDirPath and
// strFilespec, which is either a single name or a wildcard pattern, unless a list of files chosen
// outside (strTheseFiles) takes its place. ShowFileSelection redraws every selection label from
// these fields and runs after each change. The Specify files command checks the folder, shows the
// specification dialog and turns the chosen option into a lowercase specification. The Single file
// command takes one file from an open dialog, and ChooseSingleFile checks it, stores it and sets
// its time estimate.
const QString kCRLF = QStringLiteral("\r\n");

} // namespace

// Rebuilds the folder, specification and hint labels in the numbered steps below. It is more than
// a redraw: step 2 can clear strFilespec, and step 5 and step 7 set strCurrentFilePath and
// lngFilesize.
void frmMain::ShowFileSelection() {
    if (!strTheseFiles.isEmpty()) {
        ShowTheseFiles();
        return;
    }
    platform::Platform& p = platform::current();

    // 1. Folder.
    SetCaption(lblFiles2[0], QString());
    if (strDirPath.isEmpty()) {
        SetCaption(lblDirectory, strNotSpecified);
        SetCaption(lblEstimatedTime, QString());
        SetCaption(lblSubdirectories, QString());
        SetCaption(lblSubdirectories2, QString());
    } else {
        bool shortened = false;
        // Paths over 70 characters are cut, with an ellipsis marking the cut.
        SetCaption(lblDirectory, StrProc::ShortenWithEllipsis(strDirPath, 70, shortened));
    }

    // 2. A single file chosen in the dialog must still be there. A
    // specification with wildcards is never a single file, whatever the
    // dialog last showed.
    if (frmSpecifyFiles::instance().optSingleFile->isChecked() && !strDirPath.isEmpty() &&
        !strFilespec.isEmpty() && !Filespec::HasWildcards(strFilespec)) {
        QString file = strDirPath;
        StrProc::AddBackslash(file);
        // Anything other than a plain file at that path, such as a missing file or a folder of
        // that name, empties the specification. Step 3 then shows it as not specified.
        if (p.kind(file + strFilespec) != platform::Kind::File) strFilespec.clear();
    }

    // 3. Specification.
    const bool specified = !strFilespec.isEmpty();
    if (specified) {
        SetCaption(lblFiles, strFilespec);
    } else {
        SetCaption(lblFiles, strNotSpecified);
        SetCaption(lblEstimatedTime, QString());
        SetCaption(lblDateRestriction, QString());
    }

    const bool wildcards = Filespec::HasWildcards(strFilespec);
    if (specified && wildcards) {
        // 4. What the specification means, beside it.
        if (strFilespec.size() < 21) {
            const int left = LeftTw(lblFiles);
            const int len = int(strFilespec.size());
            QString caption;
            // Worked number, with intCharWidth at 100: "*.txt" puts the text at left + 5*100 + 300
            // = left + 800 twips. "*.*" uses (3+2)*100 = left + 500 instead, with no 300 gap.
            int at = left + len * intCharWidth + 300;
            if (strFilespec == QLatin1String("*.*")) {
                caption = QStringLiteral("(All files.)");
                at = left + (len + 2) * intCharWidth;
            } else if (strFilespec.startsWith(QLatin1String("*."))) {
                caption = QStringLiteral("(All files with extension ") + QLatin1Char('"') + strFilespec.mid(2) +
                          QLatin1Char('"') + QStringLiteral(".)");
            } else {
                caption = QStringLiteral("(All files of the form ") + QLatin1Char('"') + strFilespec +
                          QLatin1Char('"') + QStringLiteral(".)");
            }
            // Never over the specification, whatever its font makes of it.
            MoveTw(lblFiles2[0], std::max(at, LeftTw(lblFiles) + WidthTw(lblFiles) + 120), TopTw(lblFiles));
            SetCaption(lblFiles2[0], caption);
        }
    } else if (specified) {
        // 5. A single file.
        const QChar drive = strDirPath.isEmpty() ? QChar() : strDirPath.at(0).toUpper();
        const bool floppy = drive == QLatin1Char('A') || drive == QLatin1Char('B');
        if (!floppy) strCurrentFilePath = strDirPath + strFilespec;

        // 6. A long name keeps its start and its extension.
        if (strFilespec.size() > 70)
            SetCaption(lblFiles, strFilespec.left(64) + QStringLiteral("...") + Filespec::GetExtension(strFilespec));

        // 7. Its size and date.
        if (!strDirPath.isEmpty() && !floppy) {
            QString file = strDirPath;
            StrProc::AddBackslash(file);
            file += strFilespec;
            // A length of -1 marks a path that is not a file. Then neither the caption nor
            // lngFilesize changes.
            const qint64 length = p.kind(file) == platform::Kind::File ? p.fileLength(file) : -1;
            const QDateTime written = length >= 0 ? p.lastWriteTime(file) : QDateTime();
            if (length >= 0) {
                lngFilesize = length;
                QString caption = StrProc::SizeText(double(length), 2) + QStringLiteral("     ");
                // The date is shown in the system's short date format, after five spaces.
                if (written.isValid()) caption += QLocale::system().toString(written.date(), QLocale::ShortFormat);
                // Beside the name when it fits, else on the free line below
                // (the multiple-files hint is empty while a file is chosen).
                const int besideName = LeftTw(lblFiles) + WidthTw(lblFiles) + 300;
                SetCaption(lblFiles2[0], caption);
                // Example: if the name label ends at 4000 twips, the caption starts at 4300. It
                // stays there when its right edge is within 150 twips of the window's width, and
                // otherwise drops under the name onto the hint's line.
                if (besideName + WidthTw(lblFiles2[0]) <= WidthTw(this) - 150)
                    MoveTw(lblFiles2[0], besideName, TopTw(lblFiles));
                else
                    MoveTw(lblFiles2[0], LeftTw(lblFiles), TopTw(lblSingleFile));
            }
        }
    }

    // 8. The hint for multiple files.
    ShowSingleFileHint();
    // 9. Clear is offered when something is chosen.
    cmdClear->setVisible(lblDirectory->text() != strNotSpecified || lblFiles->text() != strNotSpecified);
}

// Follows the caption rather than strFilespec, so a caption put back by ShowSelectionLabels also
// decides whether the hint shows.
void frmMain::ShowSingleFileHint() {
    SetCaption(lblSingleFile, lblFiles->text() == strNotSpecified
                                  ? QStringLiteral("To purge multiple files, specify folder and files.")
                                  : QString());
}

// Sets blnSuccess only when the folder can be read and holds something: a file matching strSpec,
// or any subfolder. A -1 from either count, or a denial, gives one error box. A folder with
// neither gives an "Empty folder" box, whose wording depends on whether strSpec is "*.*".
void frmMain::CheckFolderContents(const QString& strSpec, bool& blnSuccess) {
    blnSuccess = false;
    QString errorText;
    double size = 0;
    bool denied = false;
    const qint32 files = folder::CountMatchingFiles(strDirPath, strSpec, true, false, errorText, size, denied);
    const qint32 subfolders = folder::CountSubfolders(strDirPath, errorText);
    if (files == -1 || subfolders == -1 || denied) {
        MsgBox(QStringLiteral("Cannot access the folder."), vbOKOnly | vbCritical, QStringLiteral("Error"));
        return;
    }
    if (files == 0 && subfolders == 0) {
        const QString text = strSpec == QLatin1String("*.*") ? QStringLiteral("The folder contains no files ")
                                                             : QStringLiteral("The folder contains no matching files ");
        MsgBox(text + QStringLiteral("and no subfolders."), vbOKOnly | vbExclamation, QStringLiteral("Empty folder"));
        return;
    }
    blnSuccess = true;
}

// Shows the Specify files dialog for the current folder and turns its chosen option into
// strFilespec. Every way out, refusals included, runs finish so the date restriction and subfolder
// captions are redrawn.
void frmMain::cmdSpecifyFiles_MouseUp() {
    if (blnBusy) return;
    frmSpecifyFiles& f = frmSpecifyFiles::instance();
    // The dialog follows the folder while it is shown.
    if (!property("specifyFilesClock").toBool()) {
        setProperty("specifyFilesClock", true);
        clock1Listeners.push_back([]() { frmSpecifyFiles::instance().Clock1_Timer(); });
    }

    const auto finish = [this]() {
        ShowDateRestriction();
        ShowSubfolderChoice();
    };
    const QString title = cmdSpecifyFiles->text();

    if (strDirPath.isEmpty()) {
        MsgBox(QStringLiteral("The folder has not been specified."), vbOKOnly | vbExclamation,
               QStringLiteral("Folder unspecified"));
        finish();
        return;
    }
    bool ok = false;
    CheckFolderContents(QStringLiteral("*.*"), ok);
    if (!ok) {
        finish();
        return;
    }

    QString errorText;
    double size = 0;
    bool denied = false;
    const qint32 count = folder::CountMatchingFiles(strDirPath, QStringLiteral("*.*"), false, false, errorText, size, denied);
    // A failed count (-1) is passed to the dialog as zero.
    intNumFiles = std::max<qint64>(count, 0);

    const QString restricted = blnDateRestriction ? QStringLiteral(" (possibly due to the date restriction)") : QString();
    // With the switch on, a file anywhere in the tree is enough. With it off, the folder itself
    // must hold files, and a failed count counts as none.
    if (blnSubdirectories) {
        bool unreadable = false;
        if (!folder::AnyMatchingFileInTree(strDirPath, QStringLiteral("*.*"), unreadable)) {
            MsgBox(QStringLiteral("There are no files in ") + strDirPath + QStringLiteral(" or in any of its subfolders") +
                       restricted + QStringLiteral("."),
                   vbOKOnly | vbInformation, title);
            finish();
            return;
        }
    } else if (count <= 0) {
        MsgBox(QStringLiteral("There are no files in ") + strDirPath + restricted + QStringLiteral("."),
               vbOKOnly | vbInformation, title);
        finish();
        return;
    }

    f.strOperation = QStringLiteral("purge");
    SetColours(&f, QColor(128, 0, 0), Qt::white);
    f.blnBold = false;
    f.intNumFiles = intNumFiles;
    f.File->setFolder(strDirPath);
    f.setWindowIcon(windowIcon());
    const QPoint topLeft = frameGeometry().topLeft();
    // The dialog opens to the right of the menu frame, 1030 twips below its top.
    f.move(topLeft.x() + fraMenu->width() + tw(250), topLeft.y() + fraMenu->y() + tw(1030));
    ShowModal(&f, this);

    if (f.blnAccept) {
        QString spec;
        // A single file must be named and pass the same SingleFileProblem check as the Single file
        // command. Each option yields a lowercased specification, e.g. extension "TXT" gives
        // "*.txt".
        if (f.optSingleFile->isChecked()) {
            const QString name = f.File->fileName();
            if (name.isEmpty()) {
                finish();
                return;
            }
            const QString problem = Selection::SingleFileProblem(f.File->folder(), name);
            if (!problem.isEmpty()) {
                MsgBox(problem, vbOKOnly | vbExclamation, title);
                finish();
                return;
            }
            spec = StrProc::LowerCaseAccented(name);
        } else if (f.optAllFiles->isChecked()) {
            spec = QStringLiteral("*.*");
        } else if (f.optExtension->isChecked()) {
            spec = QStringLiteral("*.") + StrProc::LowerCaseAccented(f.txbExtension->text());
        } else if (f.optMultipleFiles->isChecked()) {
            spec = StrProc::LowerCaseAccented(f.txbFilespec->text());
        }
        // An empty specification, from a blank pattern or no option checked, leaves the old
        // selection in place.
        if (!spec.isEmpty()) {
            DropTheseFiles();
            strFilespec = spec;
            ShowFileSelection();
            SetCaption(lblSetupFilename, QString());
            SetCaption(lblEstimatedTime, QString());
            // Rechecks the folder under the new specification, so an empty match is reported at
            // once.
            CheckFolderContents(strFilespec, ok);
        }
    }
    finish();
}

// A cancelled dialog returns an empty answer, and the selection is left unchanged.
void frmMain::cmdSingleFile_MouseUp() {
    if (blnBusy) return;
    const QString title = cmdSingleFile->text();
    const QString answer = CurrentFileDialogs().openFile(this, QStringLiteral("Specify file to be purged."), strDirPath,
                                                         QStringLiteral("All files (*.*) | *.*"));
    // Kept as its names are spelled on the disk: a walk opens exactly that.
    const QString chosen = answer.isEmpty() ? answer : platform::current().exactPath(answer);
    // The second click of a double-click in the chooser must not reach a
    // button underneath.
    StartMouseUpGuard();
    if (chosen.isEmpty()) return;
    ChooseSingleFile(chosen, title);
}

// Makes one file the selection, returning false and leaving the selection alone unless every check
// passes. The path must be a file with a folder part and a name, it must pass SingleFileProblem,
// and when a date restriction is on it must not be excluded. On success the switch is forced off.
// The estimate takes the file's length as one block, on the drive named by strDirPath's first
// character.
bool frmMain::ChooseSingleFile(const QString& chosen, const QString& title) {
    const QString dirPath = Filespec::GetFolderPart(chosen);
    const QString name = Filespec::GetFileName(chosen, false);
    if (dirPath.isEmpty() || name.isEmpty() || platform::current().kind(chosen) != platform::Kind::File) {
        MsgBox(chosen + kCRLF + QStringLiteral("is not a file that can be purged."), vbOKOnly | vbExclamation, title);
        return false;
    }
    const QString problem = Selection::SingleFileProblem(dirPath, name);
    if (!problem.isEmpty()) {
        MsgBox(problem, vbOKOnly | vbExclamation, title);
        return false;
    }
    // A file the date restriction excludes does not replace the selection.
    if (blnDateRestriction) {
        bool excluded = false;
        DatePr2::CheckFileDate(chosen, title, excluded);
        if (excluded) return false;
    }

    DropTheseFiles();
    strDirPath = dirPath;
    // Lowercased like every other specification the dialog produces.
    strFilespec = StrProc::LowerCaseAccented(name);
    blnSubdirectories = false;
    SetCaption(lblSubdirectories, QStringLiteral("No"));
    ShowFileSelection();
    ShowSubfolderChoice();
    ShowDateRestriction();
    // The one file's purge time, where the drive's speed has been measured.
    const qint64 length = platform::current().fileLength(chosen);
    const TimeEstimates::Estimate estimate =
        TimeEstimates::EstimateBlock(strDirPath.at(0), double(std::max<qint64>(length, 0)), 1, lblTypeOfPurge->text(),
                                     frmTypeOfPurge::instance().GetNumOverwrites());
    SetCaption(lblEstimatedTime, estimate.label);
    return true;
}
