// The main window's "Wipe free space" command: the drive, one question, the
// wipe with its progress and Stop, and the outcome in words.

#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "run/PurgeOptions.h"
#include "speed/FillDisk.h"
#include "speed/FreeNames.h"
#include "speed/FreeSpace.h"
#include "speed/TimeEstimates.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"
#include "support/frmSpecifyDrive2.h"

#include <QFontMetrics>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Line break used inside messages; two in a row separate paragraphs.
const QString kCrLf = QStringLiteral("\r\n");

// Shorthand for the program text numbered n; each message below is picked by its number.
QString Text(int n) { return Language::ProgramText(n); }

// Negative byte counts are clamped to zero first, so a shortfall such as unreached below reserved
// never shows as a negative size. The size is shown with two decimals.
QString Size(double bytes) { return StrProc::SizeTextGb(std::max(bytes, 0.0), 2); }

QString Duration(double seconds) {
    // Clamped to qint32's largest value before rounding, so a huge estimate from a tiny speed
    // cannot overflow; the last flag passed to DurationText is set only from one minute up.
    const qint32 s = TimeEstimates::RoundSeconds(std::min(seconds, 2147483647.0));
    return TimeEstimates::DurationText(s, true, s >= 60);
}

// Maps 'A' or 'a' to 0 through 'Z' to 25. Any other character, a null QChar included, gives -1,
// which callers use both to reject the drive and to keep sngDrivePurgeSpeed indexing in range.
int DriveIndex(QChar letter) {
    const int i = letter.toUpper().unicode() - u'A';
    return i >= 0 && i < 26 ? i : -1;
}

// Sentences joined into one paragraph.
void AddParagraph(QString& text, const QString& paragraph) {
    // An empty paragraph adds nothing, and the first one gets no leading blank line, so separators
    // never pile up when a part has nothing to say.
    if (paragraph.isEmpty()) return;
    text += (text.isEmpty() ? QString() : kCrLf + kCrLf) + paragraph;
}

} // namespace

// The confirmation text: the drive, its free space, purge type and passes, and a time estimate in
// one paragraph. Text 406, the drive verdict and text 407 then follow, each as its own paragraph.
QString frmMain::WipeQuestion(QChar letter, double freeBytes) const {
    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    const QString drive = QString(letter.toUpper()) + QLatin1Char(':');
    QString text = Text(403).arg(drive, Size(freeBytes), PurgeTypeNumPasses(type.GetPurgeType(), type.GetNumberOfPasses()));
    // From the drive's measured speed (MB/s for one overwrite) only.
    const int i = DriveIndex(letter);
    // A letter outside A–Z, or a drive whose speed was never measured (0), falls to text 405
    // instead of an estimate.
    const float speed = i >= 0 ? sngDrivePurgeSpeed[size_t(i)] : 0.0f;
    // Estimate = free MB × overwrites ÷ MB/s. For example, 10240 MB free, 3 overwrites and 80 MB/s
    // give 10240 × 3 / 80 = 384 seconds.
    const QString estimate = speed > 0 ? Text(404).arg(Duration(freeBytes / 1048576.0 * type.GetNumOverwrites() / double(speed)))
                                       : Text(405);
    text += QLatin1Char(' ') + estimate;
    AddParagraph(text, Text(406));
    AddParagraph(text, PurgeVerdict::DriveVerdict(letter));
    AddParagraph(text, Text(407));
    return text;
}

// One progress line: written of total, then the average rate, then the time left. Each later part
// appears only when it can be worked out.
QString frmMain::WipeProgressText(const FreeSpace::Progress& p, float measuredSpeed) {
    QString text = Text(409).arg(Size(double(p.written)), Size(p.toWrite));
    // The rate needs at least one second and some bytes written, so it never divides by zero or
    // shows 0 MB/s at the start.
    if (p.seconds >= 1 && p.written > 0)
        text += QStringLiteral(", ") + Text(410).arg(QLocale().toString(double(p.written) / 1048576.0 / p.seconds, 'f', 1));
    // The measured speed from the start; the run's own after a few seconds.
    const double left = std::max(p.toWrite - double(p.written), 0.0) / 1048576.0;
    // -1 means no estimate. Only values of a second or more are shown, so with no measured speed,
    // too early, or nothing left, the time-left part is omitted.
    double seconds = -1;
    if (measuredSpeed > 0) seconds = left / double(measuredSpeed);
    // Once past RunProgress::kOwnRateAfterSeconds, the run's own average replaces the measured
    // speed. For example, 120 MB written in 4 s is 30 MB/s, so 6000 MB left gives 200 seconds.
    if (p.seconds >= RunProgress::kOwnRateAfterSeconds && p.written > 0)
        seconds = left / (double(p.written) / 1048576.0 / p.seconds);
    if (seconds >= 1) text += QStringLiteral(", ") + Text(411).arg(Duration(seconds));
    return text;
}

// One message for each Status. It also serves the checks made before anything is written, where
// only status and freeAtStart are filled in.
QString frmMain::WipeOutcome(QChar letter, const FreeSpace::Outcome& o) const {
    using FreeSpace::Status;
    const QString drive = QString(letter.toUpper()) + QLatin1Char(':');
    QString text;
    switch (o.status) {
    case Status::Wiped: {
        const frmTypeOfPurge& type = frmTypeOfPurge::instance();
        text = Text(412).arg(drive, Size(double(o.filled)),
                             PurgeTypeNumPasses(type.GetPurgeType(), type.GetNumberOfPasses()), Duration(o.seconds));
        QString reach;
        // A reserved share under one byte is not mentioned.
        if (o.reserved >= 1) reach = Text(413).arg(Size(o.reserved));
        // What the file system still counted free when it took no more,
        // beyond the administrator's share: kept for its own records.
        const double own = o.unreached - o.reserved;
        // Less than 1 MiB of its own is not mentioned. When both lines appear, they share one
        // paragraph on separate lines.
        if (own >= 1048576.0) reach += (reach.isEmpty() ? QString() : kCrLf) + Text(414).arg(Size(own));
        AddParagraph(text, reach);
        AddParagraph(text, PurgeVerdict::DriveVerdict(letter));
        // Discard Done adds text 415, and NotAllowed may add text 416; any other discard value
        // adds nothing.
        if (o.discard == FreeSpace::Discard::Done) {
            AddParagraph(text, Text(415));
        } else if (o.discard == FreeSpace::Discard::NotAllowed) {
            // Worth saying where a discard reaches anything: not on a disk
            // that spins, a share or memory.
            const platform::StorageFacts facts = platform::current().storageFacts(letter.toUpper());
            if (facts.rotational != platform::Tri::Yes && facts.kind != platform::DriveKind::Network &&
                facts.kind != platform::DriveKind::RamDisk)
                AddParagraph(text, Text(416).arg(platform::Platform::decodeName(platform::current().mountPointOf(letter))));
        }
        break;
    }
    case Status::Stopped:
        // The target is what the whole run would have written: free space at start times
        // overwrites. For example, 2 GB free and 3 overwrites show progress out of 6 GB.
        text = Text(417).arg(drive, Size(double(o.written)), Size(o.freeAtStart * frmTypeOfPurge::instance().GetNumOverwrites()));
        break;
    case Status::NoFreeSpace:
        text = Text(418).arg(drive);
        break;
    case Status::CannotAsk:
        text = Text(419).arg(drive);
        break;
    case Status::CannotWrite: {
        text = Text(420).arg(drive);
        QString reason;
        // A platform error code is described by the platform. Without a code, DiskProc's own check
        // of the drive root supplies the reason, and an empty reason adds no line.
        if (o.error != 0) reason = platform::current().errorText(o.error);
        else DiskProc::CannotWriteToDrive(drive + QLatin1Char('\\'), reason);
        if (!reason.isEmpty()) text += kCrLf + reason;
        break;
    }
    case Status::FreeSpaceWrong: {
        double total = 0;
        platform::DiskSpace space;
        // The total stays 0 when the drive cannot be asked again.
        if (platform::current().diskSpace(letter.toUpper(), space)) total = space.totalBytes;
        // With files written, the free space reported at start is set against what was actually
        // filled; with none, it is set against the drive's total size.
        text = o.files > 0 ? Text(421).arg(drive, Size(o.freeAtStart), Size(double(o.filled)))
                           : Text(422).arg(drive, Size(o.freeAtStart), Size(total));
        break;
    }
    case Status::WriteError:
        text = Text(423).arg(drive, platform::current().errorText(o.error));
        break;
    case Status::ReadBackFailed:
        text = Text(424).arg(drive);
        break;
    }
    // Appended after every status, the early checks included, whenever the temporary folder was
    // not wholly removed.
    if (!o.removedAll) AddParagraph(text, Text(425).arg(platform::Platform::shownName(o.folder)));
    return text;
}

// The folder whose names get cleared: the selected folder when it lies on this drive, with a
// trailing backslash, else the drive's root such as "D:\".
QString frmMain::WipeNamesFolder(QChar letter) const {
    const QChar upper = letter.toUpper();
    // Only the first character is compared, so "d:\Data" matches letter 'D'.
    if (!strDirPath.isEmpty() && strDirPath.at(0).toUpper() == upper) {
        QString folder = strDirPath;
        if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
        return folder;
    }
    return QString(upper) + QStringLiteral(":\\");
}

QString frmMain::WipeNamesOutcome(const QString& folder, const FreeNames::Outcome& o) {
    const QString shown = platform::Platform::shownName(folder);
    // A missing top folder wins over a stop. A stop counts folders plus refused ones. Otherwise
    // the folder count is shown, with a second line for refused plus missed when there are any.
    if (o.topMissing) return Text(435).arg(shown);
    const QLocale locale;
    if (o.stopped) return Text(436).arg(shown, locale.toString(o.folders + o.refused));
    QString text = Text(433).arg(locale.toString(o.folders), shown);
    if (o.refused + o.missed > 0) text += kCrLf + Text(434).arg(locale.toString(o.refused + o.missed));
    return text;
}

QString frmMain::WipeNamesCaption(const QString& folder) const {
    // The folder has a line of its own; a long one is shortened in its
    // middle, to end before Clear.
    const QFontMetrics metrics(lblLargePurgeMessage->font());
    // Room runs from the label's left edge to Clear, less a tw(240) gap, but is never under
    // tw(2000), so a narrow window still shows part of the name.
    const int room = std::max(cmdClear->x() - lblLargePurgeMessage->x() - tw(240), tw(2000));
    return Text(431).arg(metrics.elidedText(platform::Platform::shownName(folder), Qt::ElideMiddle, room));
}

// Order: pick the drive, run the checks that need no writing, ask the questions, clear names,
// wipe, restore the labels, then report.
void frmMain::cmdWipeFreeSpace_MouseUp() {
    // Ignored while another operation is busy or while this mouse-up is to be ignored.
    if (blnIgnoreMouseUp || blnBusy) return;
    const QString title = cmdWipeFreeSpace->text();
    // A local kept until the handler returns, through every early return as well.
    const OperationHold hold(*this, false);
    SaveSelectionCaptions();

    // The drive: the one there is, else asked, the selection's offered first.
    QString drive;
    qint16 driveType = -1;
    // Returns how many drives there are, and fills in the first one's path and type.
    const qint16 drives = DiskProc::GetFirstDrive(drive, driveType);
    // Zero or fewer drives: warn and stop.
    if (drives <= 0) {
        MsgBox(Text(428), vbOKOnly | vbExclamation, title);
        return;
    }
    if (drives >= 2) {
        frmSpecifyDrive2& f = frmSpecifyDrive2::instance();
        f.setWindowTitle(Text(402));
        // The drive offered first: the selected folder's path, else the speed-test drive, else the
        // first drive.
        f.strDrive = !strDirPath.isEmpty() ? strDirPath : !strSpeedTestDrive.isEmpty() ? strSpeedTestDrive : drive;
        f.move(x() + fraMenu->x() + fraMenu->width() + tw(150), y() + fraMenu->y() + cmdWipeFreeSpace->y() - tw(450));
        SetColours(&f, QColor(128, 0, 0), QColor(255, 255, 255));
        ShowModal(&f);
        if (!f.blnAccept) return;
        drive = f.strDrive.toUpper();
        driveType = f.intDriveType;
    }
    const QChar letter = drive.isEmpty() ? QChar() : drive.at(0).toUpper();
    // A drive string not starting with A–Z ends the command without a message.
    if (DriveIndex(letter) < 0) return;
    // Only removable and CD drives are checked for readiness.
    if ((driveType == DiskProc::fsoRemovable || driveType == DiskProc::fsoCdRom) &&
        !DiskProc::DriveIsReady(QString(letter) + QStringLiteral(":\\"))) {
        MsgBox(Text(429).arg(QString(letter) + QLatin1Char(':')), vbOKOnly | vbExclamation, title);
        return;
    }

    // What can be told before anything is written.
    platform::Platform& os = platform::current();
    platform::DiskSpace space;
    FreeSpace::Outcome early;
    // The cluster size is both the wipe's block size and the least free space worth wiping.
    const qint32 cluster = GetClusterSize(QString(letter));
    // The checks run in order and the first one that fails picks the message: the drive cannot be
    // asked, free space is impossible, less than one cluster is free, or there is no folder to
    // write into.
    if (!os.diskSpace(letter, space)) early.status = FreeSpace::Status::CannotAsk;
    else if (!(space.freeToCaller >= 0) || space.freeToCaller > space.totalBytes) {
        early.status = FreeSpace::Status::FreeSpaceWrong;
        early.freeAtStart = space.freeToCaller;
    } else if (space.freeBytes < cluster) early.status = FreeSpace::Status::NoFreeSpace;
    else if (FillDisk::DummyParentFolder(letter).isEmpty()) early.status = FreeSpace::Status::CannotWrite;
    else early.status = FreeSpace::Status::Wiped;
    // Any check that failed is reported through WipeOutcome, and nothing is written.
    if (early.status != FreeSpace::Status::Wiped) {
        MsgBox(WipeOutcome(letter, early), vbOKOnly | vbExclamation, title);
        return;
    }
    if (blnAntiMalwareWarning && !AskAntiMalwareWarning()) return;
    // Cancel is the default button; any answer but OK ends the command.
    if (MsgBox(WipeQuestion(letter, space.freeToCaller), vbOKCancel | vbQuestion | vbDefaultButton2, title) != vbOK)
        return;
    const QString namesFolder = WipeNamesFolder(letter);
    // No is the default, so names are cleared only when the user says Yes.
    const bool clearNames = MsgBox(Text(430).arg(platform::Platform::shownName(namesFolder)),
                                   vbYesNo | vbQuestion | vbDefaultButton2, title) == vbYes;

    SaveSelectionCaptions();
    // Remembered because ShowWipeRunning hides it, and it is put back afterwards.
    const bool topShown = lblTopLevelFolder->isVisible();
    ShowWipeRunning(letter, true);
    // DriveIndex is non-negative here, having been checked above.
    const float speed = sngDrivePurgeSpeed[size_t(DriveIndex(letter))];
    // A local timer refreshes the progress every 100 ms. Its ticks arrive only while the blocking
    // calls below let events through.
    QTimer timer;
    timer.setInterval(100);
    bool namesStep = false;
    // During the names step, it shows the count of folders done. Otherwise it acts only while
    // FreeSpace reports an active run, setting the bar and the progress line.
    const auto show = [this, speed, &namesStep]() {
        if (namesStep) {
            SetCaption(lblProgress, Text(432).arg(QLocale().toString(FreeNames::FoldersDone())));
            return;
        }
        const FreeSpace::Progress p = FreeSpace::Current();
        if (!p.active) return;
        // A total of 0 gives 0% rather than a division by zero. The bar is capped at 100; for
        // example, 1.5 of 6 GB gives 25.
        pgbProgress->setValue(p.toWrite > 0 ? int(std::min(100.0, 100.0 * double(p.written) / p.toWrite)) : 0);
        SetCaption(lblProgress, WipeProgressText(p, speed));
    };
    connect(&timer, &QTimer::timeout, this, show);
    timer.start();

    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    FreeSpace::Settings settings;
    settings.purgeType = type.GetPurgeType();
    settings.passes = type.GetNumberOfPasses();
    settings.verifyLast = Options().blnVerifyLastOverwrite;
    settings.blockSize = cluster;
    // Cleared before the run and again after it, so a stale Stop press never carries over into the
    // next command.
    blnStop = false;
    // The names first: the blocks a folder gives back while its entries
    // are overwritten go free before the free space is filled.
    FreeNames::Outcome names;
    if (clearNames) {
        namesStep = true;
        SetCaption(lblLargePurgeMessage, WipeNamesCaption(namesFolder));
        PlaceWipeProgress();
        // A 0..0 range makes the bar a busy indicator, as the names step has no known total; it is
        // set back to 0..100 before the wipe.
        pgbProgress->setRange(0, 0);
        // Called once directly so the caption shows before the first timer tick.
        show();
        names = FreeNames::ClearTree(namesFolder);
        pgbProgress->setRange(0, 100);
        namesStep = false;
        SetCaption(lblLargePurgeMessage, Text(408).arg(QString(letter.toUpper()) + QLatin1Char(':')));
        PlaceWipeProgress();
        SetCaption(lblProgress, QString());
    }
    FreeSpace::Outcome outcome;
    // The wipe is skipped when the names step was stopped or the program is ending; the outcome
    // then stays default.
    if (!names.stopped && !blnEnding) outcome = FreeSpace::Wipe(letter, settings);
    blnStop = false;
    timer.stop();

    ShowWipeRunning(letter, false);
    lblTopLevelFolder->setVisible(topShown);
    ShowSelectionLabels();
    // While the program is ending, no message is shown.
    if (blnEnding) return;
    // A stopped names step is reported alone, since the free space was never wiped.
    if (names.stopped) {
        MsgBox(WipeNamesOutcome(namesFolder, names), vbOKOnly | vbInformation, title);
        return;
    }
    // The information icon appears only when the wipe finished or was stopped, all temporary files
    // went, and the names step had nothing missing, refused or missed; otherwise the exclamation
    // icon.
    const bool fine = outcome.status == FreeSpace::Status::Wiped || outcome.status == FreeSpace::Status::Stopped;
    const bool namesFine = !names.topMissing && names.refused + names.missed == 0;
    QString text = WipeOutcome(letter, outcome);
    if (clearNames) AddParagraph(text, WipeNamesOutcome(namesFolder, names));
    MsgBox(text, vbOKOnly | (fine && outcome.removedAll && namesFine ? vbInformation : vbExclamation), title);
}

void frmMain::ShowWipeRunning(QChar letter, bool running) {
    // Hiding puts back the date restriction and the folder labels and empties the message; showing
    // does the reverse.
    if (!running) {
        for (QWidget* w : std::initializer_list<QWidget*>{pgbProgress, lblProgress, cmdStopWipe}) w->setVisible(false);
        lblDateRestriction->setVisible(true);
        SetCaption(lblLargePurgeMessage, QString());
        PlaceFolderPurgeLabels(false);
        return;
    }
    // Its words at the top of the label column; the bar, how far it is and
    // Stop below them.
    // The selection makes room, the date restriction with it.
    HideSelectionLabels();
    lblTopLevelFolder->setVisible(false);
    lblDateRestriction->setVisible(false);
    PlaceFolderPurgeLabels(true);
    SetCaption(lblLargePurgeMessage, Text(408).arg(QString(letter.toUpper()) + QLatin1Char(':')));
    PlaceWipeProgress();
    pgbProgress->setValue(0);
    SetCaption(lblProgress, QString());
    for (QWidget* w : std::initializer_list<QWidget*>{pgbProgress, lblProgress, cmdStopWipe}) w->setVisible(true);
    // Focus goes to Stop so the keyboard reaches it during the run.
    cmdStopWipe->setFocus();
}

void frmMain::PlaceWipeProgress() {
    const int left = LeftTw(lblLargePurgeMessage);
    // The bar sits below the message label, counting at least 240 twips of label height, plus a
    // 240-twip gap. The progress line goes 320 twips below the bar's top.
    const int top = TopTw(lblLargePurgeMessage) + std::max(HeightTw(lblLargePurgeMessage), 240) + 240;
    PlaceTw(pgbProgress, left, top, 4000, 240);
    PlaceTw(lblProgress, left, top + 320, 7800, 280);
    const QSize stop = cmdStopWipe->sizeHint();
    // Stop sits right of the bar, vertically centred on it, and is at least tw(1100) wide.
    cmdStopWipe->setGeometry(pgbProgress->geometry().right() + tw(240),
                             pgbProgress->geometry().center().y() - stop.height() / 2,
                             std::max(stop.width(), tw(1100)), stop.height());
}

void frmMain::RemoveWipeLeftovers() {
    // One message for each leftover folder reported: information when it was removed, a warning
    // when not. No message when there are none.
    for (const FreeSpace::Leftover& l : FreeSpace::RemoveLeftovers())
        MsgBox(Text(l.removed ? 426 : 427).arg(platform::Platform::shownName(l.folder)),
               vbOKOnly | (l.removed ? vbInformation : vbExclamation), Text(400));
}
