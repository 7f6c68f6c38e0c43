// Paths from outside the program: its command line and what another start
// hands over. Each path is found once, here; from then on the program uses
// the drive path found, as it does with a chooser's answer.
#include "app/frmMain.h"

#include "app/CommandLine.h"
#include "platform/Platform.h"
#include "selection/Filespec.h"
#include "selection/Selection.h"
#include "selection/TheseFiles.h"
#include "selection/folder.h"
#include "support/FormUi.h"
#include "support/Seams.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The title of every message about paths from outside: what the user chose
// in the file manager.
const QString kTitle = QStringLiteral("Purge with Veldrane");
// A notice names this many paths; the rest are counted.
constexpr qsizetype kNamedPaths = 8;

QString ShownNative(const QByteArray& native) {
    return platform::Platform::shownName(platform::Platform::decodeName(native));
}

} // namespace

void frmMain::TakePaths(const QList<QByteArray>& paths, const QByteArray& workingFolder) {
    if (paths.isEmpty()) return;
    const CommandLine::Resolved found = CommandLine::Resolve(paths, workingFolder);
    if (!found.refused.isEmpty()) {
        MsgBox(CommandLine::RefusalText(found.refused), vbOKOnly | vbExclamation, kTitle);
        return;
    }
    const QStringList chosen = TheseFiles::WithoutOverlaps(found.chosen);
    if (chosen.isEmpty()) return;
    if (TheseFiles::CommonFolder(chosen).isEmpty()) {
        QStringList letters;
        for (const QString& c : chosen)
            if (!letters.contains(c.left(2))) letters << c.left(2);
        MsgBox(QStringLiteral("The files and folders chosen lie on more than one drive (") +
                   letters.join(QStringLiteral(", ")) + QStringLiteral(").") + kCrLf +
                   QStringLiteral("Choose those of one drive at a time.") + kCrLf + kCrLf +
                   QStringLiteral("Nothing has been selected."),
               vbOKOnly | vbExclamation, kTitle);
        return;
    }
    if (chosen.size() == 1 && TheseFiles::IsFolder(chosen.first())) {
        ChooseFolderFromOutside(chosen.first());
        return;
    }
    if (chosen.size() == 1) {
        const QString& file = chosen.first();
        // A name a specification cannot single out is still one chosen file.
        if (Selection::SingleFileProblem(Filespec::GetFolderPart(file), Filespec::GetFileName(file)).isEmpty()) {
            ChooseSingleFile(file, cmdSingleFile->text());
            return;
        }
    }
    ChooseTheseFiles(chosen);
}

void frmMain::ChooseFolderFromOutside(const QString& folderPath) {
    DropTheseFiles();
    // A Recycle Bin is purged as one, as "Specify folder" does with it.
    if (folder::IsRecycleBinFolder(folderPath)) {
        PurgeRecycleBinFolder(folderPath);
        return;
    }
    strDirPath = folderPath;
    strFilespec = QStringLiteral("*.*");
    SetCaption(lblSetupFilename, QString());
    SetCaption(lblEstimatedTime, QString());
    ShowFileSelection();
    ShowSubfolderChoice();
    ShowDateRestriction();
    bool ok = false;
    CheckFolderContents(strFilespec, ok);
}

bool frmMain::BusyForHandover() const {
    // A run, its closing, or a window that waits for an answer: a new
    // selection must never slip in under a question about the old one.
    return blnBusy || blnEnding || QApplication::activeModalWidget() != nullptr || !fraMenu->isEnabled() ||
           fraSetup->isVisible() || picSaveSetup->isVisible();
}

void frmMain::HandedOver(const SingleInstance::Handover& handover, bool busy) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (handover.paths.isEmpty()) return;
    if (!busy) {
        TakePaths(handover.paths, handover.workingFolder);
        return;
    }
    QString names;
    for (qsizetype i = 0; i < handover.paths.size() && i < kNamedPaths; ++i)
        names += ShownNative(handover.paths[i]) + kCrLf;
    if (handover.paths.size() > kNamedPaths)
        names += QStringLiteral("... and ") + QString::number(handover.paths.size() - kNamedPaths) +
                 QStringLiteral(" more") + kCrLf;
    const QString why = blnBusy || blnEnding
                            ? QStringLiteral("A run is going on, so these files and folders from the file manager "
                                             "have been ignored:")
                            : QStringLiteral("Veldrane is waiting for an answer, so these files and folders from the "
                                             "file manager have been ignored:");
    const QString when = blnBusy || blnEnding ? QStringLiteral("Choose them again when the run has ended.")
                                              : QStringLiteral("Choose them again when you have answered.");
    // Said without waiting: a run goes on meanwhile.
    Notice(why + kCrLf + kCrLf + names + kCrLf + when, vbOKOnly | vbInformation, kTitle);
}

QByteArray frmMain::NautilusScriptPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return QFile::encodeName(data) + "/nautilus/scripts/Purge with Veldrane...";
}

QByteArray frmMain::NautilusScript(const QByteArray& program) {
    QByteArray quoted = program;
    quoted.replace('\'', "'\\''");
    return "#!/bin/sh\n"
           "# \"Purge with Veldrane...\" in the Scripts menu of Files (Nautilus), written by\n"
           "# Veldrane. Files starts it in the folder shown, with the chosen files.\n"
           "exec '" + quoted + "' -- \"$@\"\n";
}

bool frmMain::OfferNautilusScript() {
    platform::Platform& p = platform::current();
    const QString asked = QStringLiteral("NautilusScriptOffered");
    if (p.userValue(asked, false).toBool()) return false;
    if (QStandardPaths::findExecutable(QStringLiteral("nautilus")).isEmpty()) return false;
    const QByteArray script = NautilusScriptPath();
    if (script.isEmpty() || QFile::exists(QFile::decodeName(script))) return false;
    // Asked once, whatever the answer.
    p.setUserValue(asked, true);
    if (MsgBox(QStringLiteral("Files (Nautilus) is installed. Add \"Purge with Veldrane...\" to its Scripts menu for "
                              "you?") + kCrLf + kCrLf +
                   QStringLiteral("Then a right-click on files or folders in Files offers Scripts, then \"Purge with "
                                  "Veldrane...\". The script is written to") + kCrLf + ShownNative(script) + kCrLf +
                   QStringLiteral("(this is asked only once; the help says how to add it by hand)."),
               vbYesNo | vbQuestion, kTitle) != vbYes)
        return true;
    int error = 0;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    if (!p.writeUserScript(script, NautilusScript(program), error))
        MsgBox(QStringLiteral("The script could not be written:") + kCrLf + ShownNative(script) + kCrLf +
                   p.errorText(error) + QLatin1Char('.'),
               vbOKOnly | vbExclamation, kTitle);
    return true;
}
