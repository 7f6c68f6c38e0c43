// The main window's "Test purge speed" command: three measurement runs on a
// drive, the result in words, and the speed kept for the next start.

#include "app/frmMain.h"

#include "platform/Platform.h"
#include "purge/frmTypeOfPurge.h"
#include "speed/FillDisk.h"
#include "speed/Registry3.h"
#include "speed/TimeEstimates.h"
#include "support/DiskProc.h"
#include "support/FormUi.h"
#include "support/ModalUi.h"
#include "support/Seams.h"
#include "support/StrProc.h"
#include "support/frmSpecifyDrive2.h"

#include <QLocale>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Beside "Speed": the seconds each file adds to an overwrite.
const QString kSecondsPerFile = QStringLiteral("SecondsPerFile");

// Gives the slot 0 to 25 of the per-drive arrays from the first letter, in either case: "d:\"
// gives 3, and empty or non-letter text gives -1.
int DriveIndex(const QString& letter) {
    if (letter.isEmpty()) return -1;
    const int i = letter.at(0).toUpper().unicode() - u'A';
    return i >= 0 && i < 26 ? i : -1;
}

// Floppy speeds get three decimals and others two, with the locale's separator: 0.0456 gives
// "0.046".
QString SpeedText(double speed, bool floppy) { return QLocale().toString(speed, 'f', floppy ? 3 : 2); }

// A stored speed, written with a point whatever the locale; anything that
// is not a number counts as none.
double StoredSpeed(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

QString Duration(double seconds, bool round) {
    return TimeEstimates::DurationText(TimeEstimates::RoundSeconds(seconds), true, round);
}

} // namespace

// Per-drive values sit under a subkey named by the letter, such as this key plus "\D", holding
// "Speed" and "SecondsPerFile".
QString frmMain::strRegistryKey() const {
    return QStringLiteral("Software\\") + strMakerName + QLatin1Char('\\') + strShortName;
}

void frmMain::ShowPurgeSpeed(const QString& strLetter, bool blnFloppy) {
    const int i = DriveIndex(strLetter);
    const float speed = i >= 0 ? sngDrivePurgeSpeed[size_t(i)] : 0.0f;
    // No positive speed, or a letter outside A to Z, leaves the label empty. repaint draws it at
    // once while the command is still running.
    if (!(speed > 0)) SetCaption(lblPurgeSpeed, QString());
    else
        SetCaption(lblPurgeSpeed, SpeedText(speed, blnFloppy) + QStringLiteral(" MB/sec. (1 overwrite) for Drive ") +
                                      strLetter.left(1).toUpper() + QLatin1Char('.'));
    lblPurgeSpeed->repaint();
}

void frmMain::cmdTestPurgeSpeed_MouseUp() {
    // Clicks are ignored while another operation holds the window busy or mouse-up is being
    // ignored.
    if (blnIgnoreMouseUp || blnBusy) return;
    const QString title = cmdTestPurgeSpeed->text();
    // One operation at a time: a second test, a purge or Quit started from
    // inside this one would run nested in it, on the engine's working data.
    const OperationHold hold(*this, true);
    // The labels come back as they are now, not as an older command left
    // its copies of them.
    SaveSelectionCaptions();
    HideSelectionLabels();
    SetCaption(lblLargePurgeMessage, QString());

    QString drive;
    qint16 driveType = -1;
    // The result is used as the number of drives. 0 or less ends here, 1 tests the drive filled in
    // without asking which, and 2 or more opens the drive chooser.
    const qint16 drives = DiskProc::GetFirstDrive(drive, driveType);
    if (drives <= 0) {
        MsgBox(QStringLiteral("Cannot find any disk drive."), vbOKOnly | vbExclamation, title);
        return;
    }
    const QString question =
        (drives == 1 ? QStringLiteral("This writes test files to Drive ") + drive
                     : QStringLiteral("This writes test files to a selected drive")) +
        QStringLiteral(" and then purges them to test the purge speed ") +
        QStringLiteral("so as to get an approximate estimate of purge time required for other files.") + kCrLf + kCrLf +
        QStringLiteral("Do you wish to proceed with this test?");
    if (MsgBox(question, vbYesNo | vbQuestion, title) != vbYes) return;
    // Any answer but Yes, or a declined anti-malware warning, ends the command with nothing
    // changed.
    if (blnAntiMalwareWarning && !AskAntiMalwareWarning()) return;

    if (drives >= 2) {
        frmSpecifyDrive2& f = frmSpecifyDrive2::instance();
        f.setWindowTitle(QStringLiteral("Test purge speed on which drive?"));
        // The chooser starts on the drive tested last, else on the first drive, and sits beside
        // the command's button. Closing it without accepting ends the command.
        f.strDrive = strSpeedTestDrive.isEmpty() ? drive : strSpeedTestDrive;
        f.move(x() + fraMenu->x() + fraMenu->width() + tw(150), y() + fraMenu->y() + cmdTestPurgeSpeed->y() + tw(450));
        SetColours(&f, QColor(128, 0, 0), QColor(255, 255, 255));
        ShowModal(&f);
        if (!f.blnAccept) return;
        drive = f.strDrive.toUpper();
        driveType = f.intDriveType;
    }
    strSpeedTestDrive = drive;
    const QString letter = drive.left(1).toUpper();

    // Only removable and CD-ROM drives are checked for a medium.
    if ((driveType == DiskProc::fsoRemovable || driveType == DiskProc::fsoCdRom) &&
        !DiskProc::DriveIsReady(letter + QStringLiteral(":\\"))) {
        MsgBox(QStringLiteral("There is no ") +
                   (driveType == DiskProc::fsoCdRom ? QStringLiteral("CD-ROM") : QStringLiteral("disk")) +
                   QStringLiteral(" in Drive ") + letter + QLatin1Char('.'),
               vbOKOnly | vbExclamation, title);
        return;
    }
    // A and B count as floppies: three decimals, 128 KB of free space needed, and a report for a
    // full floppy.
    const bool floppy = letter <= QStringLiteral("B");

    QString stored;
    // A status starting with '0' means the value was read; anything else goes straight to the
    // test.
    if (Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER, strRegistryKey() + QLatin1Char('\\') + letter,
                                     QStringLiteral("Speed"), stored)
            .startsWith(QLatin1Char('0'))) {
        const double v = StoredSpeed(stored);
        // A stored speed is offered only above 0 and below 100 MB/s; otherwise the test runs
        // without asking.
        if (v > 0 && v < 100) {
            const int answer =
                MsgBox(QStringLiteral("A previous test has found this drive to have") + kCrLf +
                           QStringLiteral("a purge speed of ") + SpeedText(v, floppy) +
                           QStringLiteral(" MB/sec. (1 overwrite).") + kCrLf +
                           QStringLiteral("Do you wish to accept this value?") + kCrLf +
                           QStringLiteral("If not, click on 'No' to perform the test again."),
                       vbYesNoCancel | vbQuestion, title);
            // Cancel ends the command, and No falls through to a fresh test.
            if (answer == vbCancel) return;
            if (answer == vbYes) {
                sngDrivePurgeSpeed[size_t(DriveIndex(letter))] = float(v);
                // The cost per file measured with it, where the test kept one.
                QString cost;
                const bool known = Registry3::RegGetStringValue(Registry3::HKEY_CURRENT_USER,
                                                                strRegistryKey() + QLatin1Char('\\') + letter,
                                                                kSecondsPerFile, cost)
                                       .startsWith(QLatin1Char('0'));
                const double c = known ? StoredSpeed(cost) : 0;
                // A stored cost is kept only above 0 and below 60 seconds. Otherwise it is 0,
                // which makes EstimateBlock use the adjustment-factor model.
                sngDriveSecondsPerFile[size_t(DriveIndex(letter))] = c > 0 && c < 60 ? float(c) : 0.0f;
                ShowPurgeSpeed(letter, floppy);
                return;
            }
        }
    }

    // An earlier Stop must not end the first run. blnPerformingSpeedTest is set only while the
    // runs go.
    blnStop = false;
    blnPerformingSpeedTest = true;
    qint16 status = 0;
    // Three runs, each first showing a bold caption such as "Testing Drive D ... 2"; only the
    // third shows the result and sets the label. A negative status or the program's end stops the
    // loop.
    for (int run = 1; run <= 3; ++run) {
        QFont bold = lblPurgeSpeed->font();
        bold.setBold(true);
        lblPurgeSpeed->setFont(bold);
        SetCaption(lblPurgeSpeed, QStringLiteral("Testing Drive ") + letter + QStringLiteral(" ...") + QLatin1Char(' ') +
                                      QString::number(run));
        lblPurgeSpeed->repaint();
        RunSpeedTest(drive, run == 3, run == 3, status);
        if (status < 0 || blnEnding) break;
    }
    blnPerformingSpeedTest = false;
    // Values are saved only when the last run succeeded and the program is not ending; a failed
    // run has already cleared the drive's values.
    if (status == 0 && !blnEnding) {
        const size_t i = size_t(DriveIndex(letter));
        // QString::number always writes a point, which StoredSpeed reads back whatever the locale.
        Registry3::RegSetStringValue(Registry3::HKEY_CURRENT_USER, strRegistryKey() + QLatin1Char('\\') + letter,
                                     QStringLiteral("Speed"), QString::number(double(sngDrivePurgeSpeed[i]), 'g', 7));
        Registry3::RegSetStringValue(Registry3::HKEY_CURRENT_USER, strRegistryKey() + QLatin1Char('\\') + letter,
                                     kSecondsPerFile, QString::number(double(sngDriveSecondsPerFile[i]), 'g', 7));
    }
    // Cleared again so a Stop pressed during the test does not reach the next operation.
    blnStop = false;
}

void frmMain::RunSpeedTest(const QString& strDrive, bool blnShowResult, bool blnShowSpeed, qint16& intStatus) {
    const QString title = cmdTestPurgeSpeed->text();
    strSpeedTestDrive = strDrive;
    const QString letter = strDrive.left(1).toUpper();
    // A letter outside A to Z falls back to slot 0.
    const size_t i = size_t(std::max(DriveIndex(letter), 0));
    const bool floppy = letter <= QStringLiteral("B");
    const auto resetDrive = [&] {
        // Every failure clears the drive's speed, cost per file and run count, so no partial
        // measurement stays behind.
        sngDrivePurgeSpeed[i] = 0;
        sngDriveSecondsPerFile[i] = 0;
        intNumSpeedRuns[i] = 0;
        SetCaption(lblPurgeSpeed, QString());
    };

    double freeBytes = 0, totalBytes = 0;
    QString text;
    // Statuses: -1 disk space unreadable, -2 too little free space, -3 dummy files not made or
    // program ending, -4 purge failed, and 0 success. The caller stops its runs on any negative
    // status.
    intStatus = 0;
    if (DiskProc::GetDiskSpace(strDrive, freeBytes, totalBytes) != 0) {
        text = QStringLiteral("An error occurred when attempting to ascertain") + kCrLf +
               QStringLiteral("information about the disk in Drive ") + letter + QStringLiteral(".  ");
        intStatus = -1;
    } else if (freeBytes < (floppy ? 131072.0 : 1048576.0)) {
        // Thousands are separated by the locale: 524288 free bytes read "524,288" in an English
        // locale.
        QString number = QString::number(qint64(freeBytes));
        text = freeBytes <= 0 ? QStringLiteral("There is no free space on the disk in Drive ") + letter + QLatin1Char('.')
                              : QStringLiteral("Drive ") + letter + QStringLiteral(" has only ") +
                                    StrProc::SeparateThousands(number, QLocale().groupSeparator()) +
                                    QStringLiteral(" bytes free.");
        text += kCrLf + (floppy ? QStringLiteral("At least 128 KB of free space is required for this test.")
                                : QStringLiteral("At least 1 MB of free space is required for this test."));
        intStatus = -2;
    }
    if (intStatus < 0) {
        MsgBox(text, vbOKOnly | vbInformation, title);
        resetDrive();
        return;
    }

    FillDisk::DummyState& d = FillDisk::Dummy();
    // The dummy files go on the drive named by its first two characters, such as "D:".
    d.strDummyDrive = strDrive.left(2);
    d.intDummyFileCount = FillDisk::DummyFileCount(letter.at(0), totalBytes);
    FillDisk::CreateDummyFiles();
    repaint();
    // The program's end during creation counts as a failure too, and no message is shown.
    if (!d.blnDummyFilesCreated || blnEnding) {
        resetDrive();
        intStatus = -3;
        return;
    }

    SetCaption(lblEstimatedTime, QString());
    repaint();
    platform::current().sleepMs(1000);
    const frmTypeOfPurge& type = frmTypeOfPurge::instance();
    // The one-second wait lies before t0, outside the measured time. Times are seconds since
    // midnight, so a run across midnight gets 86400 added: 86399.5 to 0.7 gives 1.2 seconds.
    const double t0 = platform::current().secondsSinceMidnight();
    const bool ok = FillDisk::PurgeDummyFiles(type.GetPurgeType(), type.GetNumberOfPasses());
    const double t1 = platform::current().secondsSinceMidnight();
    float elapsed = float(t1 - t0);
    if (elapsed < 0) elapsed += 86400;
    // The same midnight wrap applies to the phase stamps kept in the dummy state.
    const auto apart = [](double from, double to) { return to < from ? to - from + 86400 : to - from; };
    if (!ok) {
        SetCaption(lblPurgeSpeed, QString());
        // No message is shown while the program is ending.
        if (!blnEnding)
            MsgBox(QStringLiteral("An error occurred when purging the dummy files.") + kCrLf +
                       QStringLiteral("Please repeat the test."),
                   vbOKOnly | vbExclamation, title);
        resetDrive();
        intStatus = -4;
        return;
    }
    // The whole-run time is kept at 1 ms or more before it is used below.
    if (elapsed < 0.001f) elapsed = 0.001f;
    const qint16 n = type.GetNumOverwrites();
    // The small files and the larger one apart: what a file costs and what
    // a byte costs. Without the larger one, the whole run gives the speed.
    const FillDisk::RunFigures run =
        d.lngLargeDummyBytes > 0
            ? FillDisk::MeasuredFigures(n, d.intDummyFilesMade, double(d.lngDummyBytes),
                                        apart(d.dblNamesHidden, d.dblSmallFilesDone), double(d.lngLargeDummyBytes),
                                        apart(d.dblSmallFilesDone, d.dblLargeFileDone))
            : FillDisk::MeasuredFigures(n, d.intDummyFilesMade, double(d.lngDummyBytes), double(elapsed), 0, 0);
    // The returned speed is the one reported in the result and shown in the label.
    const float speed = FillDisk::AddSpeedMeasurement(strDrive, run.sngSpeed, run.sngSecondsPerFile);

    // Each run ends with the label empty and no longer bold; only ShowPurgeSpeed on the third run
    // gives it text again.
    SetCaption(lblPurgeSpeed, QString());
    QFont regular = lblPurgeSpeed->font();
    regular.setBold(false);
    lblPurgeSpeed->setFont(regular);
    lblPurgeSpeed->repaint();

    if (blnShowResult) {
        const qint16 p = type.GetNumberOfPasses();
        QString result = QStringLiteral("The purge speed is approximately ") + SpeedText(speed, floppy) +
                         QStringLiteral(" MB/sec. for a single overwrite.") + kCrLf + kCrLf +
                         QStringLiteral("It thus requires, using the type of purge currently specified (") +
                         (p == 1 ? QStringLiteral("1 pass = ") : QString::number(p) + QStringLiteral(" passes = ")) +
                         (n == 1 ? QStringLiteral("1 overwrite") : QString::number(n) + QStringLiteral(" overwrites")) +
                         QStringLiteral("), approximately ");
        if (floppy) {
            // A full floppy is taken as 1.44 MB: 3 overwrites at 0.05 MB/s give 86.4 s, rounded to
            // 86 and shown as "1 minute and 26 seconds".
            result += Duration(n * 1.44 / double(speed), false) + QStringLiteral(" to purge a full floppy disk.");
        } else {
            // s is the seconds per MB for all overwrites, with 1 GB taken as 1024 MB. For 3
            // overwrites at 20 MB/s, s is 0.15, so 10 MB take 1.5 s, rounded half to even to "2
            // seconds". The three larger sizes use the minute-rounded form.
            const double s = n / double(speed);
            result += Duration(s * 10, false) + QStringLiteral(" to purge 10 MB, ") + Duration(s * 100, false) +
                      QStringLiteral(" to purge 100 MB, ") + Duration(s * 1024, true) +
                      QStringLiteral(" to purge 1 GB, ") + Duration(s * 10240, true) +
                      QStringLiteral(" to purge 10 GB, ") + QStringLiteral("and ") + Duration(s * 102400, true) +
                      QStringLiteral(" to purge 100 GB.");
            // The advice appears only for more than one overwrite, and only on drives other than
            // floppies.
            if (n > 1)
                result += kCrLf + kCrLf +
                          QStringLiteral("To decrease the time required change the type of purge so as to decrease") +
                          QStringLiteral(" the number of overwrites.");
        }
        MsgBox(result, vbOKOnly | vbInformation, title);
    }
    if (blnShowSpeed) ShowPurgeSpeed(letter, floppy);
    // Status 0 tells the caller that this run succeeded.
    intStatus = 0;
}
