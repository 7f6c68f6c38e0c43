// Runs the main window's folder purge offscreen over the subfolders of a
// folder, the counting pass and the purge pass as "Purge folders" runs them
// once confirmed, and says how long it took and how long the event loop had
// to wait at most.
//
//   folder_purge TYPE PASSES DIR    every subfolder of DIR is selected; the
//                                   files lying directly in DIR stay

#include "app/frmMain.h"
#include "platform/Platform.h"
#include "purge/frmTypeOfPurge.h"
#include "run/frmReport.h"
#include "support/Seams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: folder_purge TYPE PASSES DIR\n");
        return 2;
    }
    const int type = args.at(0).toInt(), passes = args.at(1).toInt();
    if (type < 0 || type > 2 || passes < 1) return 2;

    platform::Platform& os = platform::current();
    os.mapDrive(QLatin1Char('P'), args.at(2));
    SetMsgBoxHandler([](const QString& prompt, int, const QString& title) {
        std::fprintf(stderr, "unexpected box \"%s\": %s\n", qPrintable(title), qPrintable(prompt));
        return int(vbCancel);
    });
    frmMain::SetEndHandler([]() {});
    frmMain form;
    if (!form.Startup()) return 2;
    form.show();
    frmTypeOfPurge::instance().SetPurgeType(type, passes);

    platform::Listing top;
    int error = 0;
    if (!os.listFolder(QStringLiteral("P:\\"), top, error)) return 2;
    form.strTopFolder = QStringLiteral("P:\\");
    form.strSelectedFolders.clear();
    for (const platform::Entry& sub : top.folders) form.strSelectedFolders << sub.path;
    form.intNumSelectedFolders = qint16(form.strSelectedFolders.size());
    QCoreApplication::processEvents();

    // The report window holds the walk's count and is made on its first use,
    // once per run of the program (its fonts take a few milliseconds): made
    // here, so that the figure is the walk's own rate, and timed apart.
    QElapsedTimer made;
    made.start();
    frmReport::instance();
    const double reportWindowMs = double(made.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    qint64 lastEventNs = -1, longestGapNs = 0;
    SetDoEventsHook([&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastEventNs >= 0) longestGapNs = std::max(longestGapNs, now - lastEventNs);
        lastEventNs = now;
    });
    clock.start();
    form.blnStop = false;
    form.blnCountingOnly = true;
    form.VQesPurgeRecursive2(form.strTopFolder, 1, QStringLiteral("Purge folders"));
    form.blnCountingOnly = false;
    const double countingSeconds = double(clock.nsecsElapsed()) / 1e9;
    frmReport::instance().lngNumFilesPurged = 0;
    form.VQesPurgeRecursive2(form.strTopFolder, 1, QStringLiteral("Purge folders"));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    SetDoEventsHook(nullptr);

    const qint64 files = form.lngFolderPurgeCount;
    const qint64 purged = frmReport::instance().lngNumFilesPurged;
    std::printf("folder purge: files %lld, purged %lld, folders kept %lld, %.3f s (counting %.3f s), %.1f files/s, "
                "longest event gap %.1f ms; the report window made before, in %.1f ms\n",
                static_cast<long long>(files), static_cast<long long>(purged),
                static_cast<long long>(form.intFoldersNotRemoved), seconds, countingSeconds,
                seconds > 0 ? double(files) / seconds : 0.0, double(longestGapNs) / 1e6, reportWindowMs);
    std::printf("RESULT seconds=%.4f files=%lld files_per_s=%.2f gap_ms=%.2f\n", seconds, static_cast<long long>(files),
                seconds > 0 ? double(files) / seconds : 0.0, double(longestGapNs) / 1e6);
    return purged == files && form.intFolderPurgeErrors == 0 && form.intFoldersNotRemoved == 0 ? 0 : 1;
}
