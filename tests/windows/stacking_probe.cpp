// Run by stacking.sh under Xvfb with a window manager: opens the type-of-purge
// dialog and its confirmation, brings the main window forward as a click on
// it would, and checks on a screenshot that the dialog and the box still lie
// above it. With "gallery" it saves a screenshot of each window instead, and
// prints what the layout check finds on each; with "screenshot FILE" it saves
// the screen as it is.
#include "LayoutCheck.h"
#include "app/frmMain.h"
#include "run/frmPurgeConfirmation.h"
#include "run/frmReport.h"
#include "support/Seams.h"
#include "purge/frmTypeOfPurge.h"
#include "selection/frmCEDateInput.h"
#include "selection/frmSelectSubfolders.h"
#include "selection/frmSpecifyFiles.h"
#include "support/DialogsUi.h"
#include "support/FormUi.h"
#include "support/Language.h"
#include "support/ModalUi.h"
#include "support/frmSpecifyDrive2.h"
#include "support/frmView.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

void Wait(int ms) {
    QDeadlineTimer t(ms);
    while (!t.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class T> T* WaitForModal(int ms = 5000) {
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) return w;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The screen shows w itself at its point p (a point of w's own surface).
bool OnTop(const QImage& screen, QWidget* w, QPoint p) {
    const QImage own = w->grab().toImage();
    const QPoint g = w->mapToGlobal(p) * screen.devicePixelRatio();
    const QColor seen = screen.pixelColor(g);
    const QColor want = own.pixelColor(p * own.devicePixelRatio());
    const int d =
        qAbs(seen.red() - want.red()) + qAbs(seen.green() - want.green()) + qAbs(seen.blue() - want.blue());
    std::printf("  %s at (%d,%d): screen %s, own %s\n", qPrintable(w->objectName()), g.x(), g.y(),
                qPrintable(seen.name()), qPrintable(want.name()));
    return d < 30;
}

int Stacking(frmMain& main, const QString& out) {
    int failures = 0;
    QTimer::singleShot(300, &main, [&]() {
        auto* dialog = WaitForModal<frmTypeOfPurge>();
        if (!dialog) {
            std::printf("the type-of-purge dialog did not appear\n");
            failures++;
            QCoreApplication::exit(1);
            return;
        }
        // The box runs its own loop: it is looked at from a timer inside it.
        QTimer::singleShot(300, dialog, [&, dialog]() {
            auto* box = WaitForModal<QMessageBox>();
            if (!box) {
                std::printf("the confirmation did not appear\n");
                failures++;
                return;
            }
            Wait(800);
            // A click on the main window raises it.
            main.raise();
            main.activateWindow();
            Wait(1200);
            const QImage shot = Screen();
            shot.save(out + QStringLiteral("/stacking.png"));
            if (!OnTop(shot, box, QPoint(4, 4))) {
                std::printf("the message box is not in front\n");
                failures++;
            }
            // A point of the dialog's surface beside the box.
            const QRect boxOnDialog(dialog->mapFromGlobal(box->frameGeometry().topLeft()),
                                    box->frameGeometry().size());
            QPoint p(6, dialog->height() - 6);
            if (boxOnDialog.contains(p)) p = QPoint(dialog->width() - 6, 6);
            if (!OnTop(shot, dialog, p)) {
                std::printf("the dialog dropped behind the main window\n");
                failures++;
            }
            // Client areas, not frames: Qt works the frame margins out from the
            // window manager's frame window, and under load it once gave
            // frames 241 pixels apart while both windows stood where they
            // stand in every other run, the box centred on the dialog.
            const QPoint off = box->geometry().center() - dialog->geometry().center();
            const auto show = [](const char* what, const QRect& r) {
                std::printf("  %s %d,%d %dx%d\n", what, r.x(), r.y(), r.width(), r.height());
            };
            show("box", box->geometry());
            show("box frame", box->frameGeometry());
            show("dialog", dialog->geometry());
            show("dialog frame", dialog->frameGeometry());
            std::printf("  box centre off the dialog's by (%d,%d)\n", off.x(), off.y());
            if (off.manhattanLength() > 40) {
                std::printf("the box is not centred on the dialog\n");
                failures++;
            }
            box->button(QMessageBox::No)->click();
        });
        dialog->cmdAccept->click();
        Wait(200);
        dialog->cmdCancel->click();
    });
    main.cmdTypeOfPurge->click();
    return failures;
}

// Saves a screenshot of every window, for a look as a user would take.
void Gallery(frmMain& main, const QString& out) {
    const auto save = [&](const QString& name) {
        Wait(700);
        Screen().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
        QStringList faults;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) faults += layout::Faults(w);
        std::printf("%s: %s\n", qPrintable(name), faults.isEmpty() ? "tidy" : qPrintable(faults.join(QStringLiteral("; "))));
    };
    save(QStringLiteral("main"));
    main.cmdHelp->click();
    save(QStringLiteral("help"));
    frmView::instance().hide();
    const auto shoot = [&](const QString& name, std::function<void()> open,
                           std::function<void(QDialog*)> close) {
        QTimer::singleShot(300, &main, [&, name, close]() {
            auto* d = WaitForModal<QDialog>();
            if (!d) return;
            if (auto* s = qobject_cast<frmSelectSubfolders*>(d)) s->WaitUntilRead();
            save(name);
            close(d);
        });
        open();
    };
    const auto reject = [](QDialog* d) { d->reject(); };
    shoot(
        QStringLiteral("type-of-purge"), [&] { main.cmdTypeOfPurge->click(); }, reject);
    shoot(
        QStringLiteral("date"), [&] { main.cmdOnlyBefore->click(); }, reject);
    shoot(
        QStringLiteral("specify-drive"), [&] { ShowModal(&frmSpecifyDrive2::instance()); }, reject);
    shoot(
        QStringLiteral("single-file-chooser"), [&] { main.cmdSingleFile_MouseUp(); }, reject);
    // Boxes whose titles are longer than their texts, the drive dialog's title.
    QTimer::singleShot(300, &main, [&]() {
        if (auto* box = WaitForModal<QMessageBox>()) {
            save(QStringLiteral("box-purge-cancelled"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    MsgBox(QStringLiteral("No files purged."), vbOKOnly, QStringLiteral("Purge cancelled"));
    frmSpecifyDrive2::instance().setWindowTitle(QStringLiteral("Test purge speed on which drive?"));
    shoot(
        QStringLiteral("specify-drive-speed-test"), [&] { ShowModal(&frmSpecifyDrive2::instance()); }, reject);
    // The setup frame and the save choices.
    main.cmdSetup_MouseUp();
    save(QStringLiteral("main-setup-frame"));
    main.cmdSaveSetup_Click();
    save(QStringLiteral("main-save-choices"));
    main.cmdDontSaveSetup_Click();
    const QString top = qEnvironmentVariable("VELDRANE_GALLERY_TOP");
    if (!top.isEmpty()) {
        main.strDirPath = top;
        shoot(
            QStringLiteral("specify-files"), [&] { main.cmdSpecifyFiles_MouseUp(); }, reject);
        shoot(
            QStringLiteral("select-subfolders"),
            [&] {
                main.SelectSubfolders(top, QStringLiteral("Select subfolders of ") + top +
                                               QStringLiteral(" to be purged."));
            },
            reject);
        // "Selection cancelled."
        if (auto* box = WaitForModal<QMessageBox>(1500)) box->button(QMessageBox::Ok)->click();
        // A selection, its purge confirmation and a listing's report.
        main.strDirPath = top.endsWith(QLatin1Char('\\')) ? top : top + QLatin1Char('\\');
        main.strFilespec = QStringLiteral("*.*");
        main.blnAntiMalwareWarning = false;
        main.ShowFileSelection();
        main.ShowSubfolderChoice();
        save(QStringLiteral("main-selection"));
        QTimer::singleShot(300, &main, [&]() {
            auto* d = WaitForModal<frmPurgeConfirmation>();
            if (!d) return;
            save(QStringLiteral("purge-confirmation"));
            // "Purge cancelled" follows, inside the same click.
            QTimer::singleShot(300, &main, [&]() {
                if (auto* box = WaitForModal<QMessageBox>()) box->button(QMessageBox::Ok)->click();
            });
            d->cmdCancel->click();
        });
        main.cmdProcessFiles[1]->click();
        main.cmdProcessFiles[2]->click();
        save(QStringLiteral("report-listing"));
        frmReport::instance().hide();
    }

    // A purge paused in its course, with how far it is below the report:
    // files of a scratch folder of the probe's own.
    QTemporaryDir scratch;
    for (int i = 0; i < 6; ++i) {
        QFile f(scratch.path() + QStringLiteral("/file%1.dat").arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(65536, 'x'));
    }
    main.strDirPath = platform::current().toDrivePath(scratch.path()) + QLatin1Char('\\');
    main.strFilespec = QStringLiteral("*.*");
    main.blnSubdirectories = false;
    main.blnAntiMalwareWarning = false;
    main.ShowFileSelection();
    main.ShowSubfolderChoice();
    frmReport& report = frmReport::instance();
    bool paused = false;
    SetDoEventsHook([&]() {
        if (paused || !report.IsRunning() || report.lngNumFilesProcessed != 3) return;
        paused = true;
        report.cmdPauseContinue->click();
        QTimer::singleShot(300, &main, [&]() {
            report.ShowProgress();
            save(QStringLiteral("report-purge-paused"));
            report.cmdStop->click();
        });
    });
    QTimer::singleShot(300, &main, [&]() {
        if (auto* d = WaitForModal<frmPurgeConfirmation>()) d->cmdDoPurge->click();
    });
    main.cmdProcessFiles[1]->click();
    SetDoEventsHook(nullptr);
    save(QStringLiteral("report-purge-stopped"));
    report.hide();

    // The folder purge's labels and progress while it runs.
    main.HideSelectionLabels();
    main.lblTopLevelFolder->setVisible(false); // as the purge pass hides it
    main.PlaceFolderPurgeLabels(true);
    SetCaption(main.lblLargePurgeMessage,
               QStringLiteral("To interrupt this operation upon completion of the current file purge,\r\n"
                              "press the F10 key twice and wait for the 'Cancel?' query."));
    SetCaption(main.lblPurgeFoldersMessage, QStringLiteral("12 files purged (40% of 30). Now purging:\r\n") +
                                                main.strDirPath + QStringLiteral("file3.dat"));
    qint64 done = 12;
    main.StartRunProgress(30, 30 * 65536.0, main.strDirPath.at(0), [&done] { return done; });
    save(QStringLiteral("main-folder-purge-running"));
    main.EndRunProgress();
    SetCaption(main.lblLargePurgeMessage, QString());
    SetCaption(main.lblPurgeFoldersMessage, QString());
    main.PlaceFolderPurgeLabels(false);
    main.ShowSelectionLabels();

    // A wipe of free space in its course, and its question.
    main.ShowWipeRunning(main.strDirPath.at(0), true);
    FreeSpace::Progress wipe;
    wipe.written = qint64(3) << 30;
    wipe.toWrite = double(qint64(40) << 30);
    wipe.seconds = 30;
    main.pgbProgress->setValue(7);
    SetCaption(main.lblProgress, frmMain::WipeProgressText(wipe, 0));
    save(QStringLiteral("main-wipe-running"));
    main.ShowWipeRunning(main.strDirPath.at(0), false);
    main.ShowSelectionLabels();
    QTimer::singleShot(300, &main, [&]() {
        if (auto* box = WaitForModal<QMessageBox>()) {
            save(QStringLiteral("box-wipe-question"));
            box->button(QMessageBox::Cancel)->click();
        }
    });
    MsgBox(main.WipeQuestion(main.strDirPath.at(0), 40.0 * (qint64(1) << 30)), vbOKCancel | vbQuestion | vbDefaultButton2,
           main.cmdWipeFreeSpace->text());

    // Its names step: the question, and the label column while it runs.
    QTimer::singleShot(300, &main, [&]() {
        if (auto* box = WaitForModal<QMessageBox>()) {
            save(QStringLiteral("box-wipe-names-question"));
            box->button(QMessageBox::No)->click();
        }
    });
    const QString namesFolder = main.WipeNamesFolder(main.strDirPath.at(0));
    MsgBox(Language::ProgramText(430).arg(platform::Platform::shownName(namesFolder)),
           vbYesNo | vbQuestion | vbDefaultButton2, main.cmdWipeFreeSpace->text());
    main.ShowWipeRunning(main.strDirPath.at(0), true);
    SetCaption(main.lblLargePurgeMessage,
               main.WipeNamesCaption(namesFolder + QStringLiteral("a folder of a rather long name\\and a second "
                                                                  "folder below it of a long name as well\\")));
    main.PlaceWipeProgress();
    main.pgbProgress->setRange(0, 0);
    SetCaption(main.lblProgress, Language::ProgramText(432).arg(QStringLiteral("1,204")));
    save(QStringLiteral("main-wipe-names-running"));
    main.pgbProgress->setRange(0, 100);
    main.ShowWipeRunning(main.strDirPath.at(0), false);
    main.ShowSelectionLabels();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veldrane"));
    QApplication::setWindowIcon(ProgramIcon());
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("stacking");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    // The whole screen as it is, another program's windows and all.
    if (mode == QLatin1String("screenshot")) return Screen().save(out) ? 0 : 1;
    frmMain main;
    InstallRealSeams(&main);
    if (!main.Startup()) return 2;
    main.move(40, 40);
    Wait(800);
    if (mode == QLatin1String("gallery")) {
        Gallery(main, out);
        return 0;
    }
    const int failures = Stacking(main, out);
    std::printf("%s\n", failures == 0 ? "stacking ok" : "stacking FAILED");
    return failures == 0 ? 0 : 1;
}
