// Wipes the free space of the file system a folder lies on, as "Wipe free
// space" does, without a window, and says how fast it went, how long the
// event loop had to wait at most and how much memory it took.
//
//   wipe_free_space TYPE PASSES FOLDER
//
// The folder is mapped to drive W: (its root: the dummy folder goes there).
// The file system is not asked to discard its free blocks.

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "speed/FreeSpace.h"
#include "support/Seams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

// A line of /proc/self/status in KiB (VmRSS now, VmHWM the peak).
long StatusKib(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: wipe_free_space TYPE PASSES FOLDER\n");
        return 2;
    }
    platform::Platform& os = platform::current();
    os.clearDriveMap();
    os.mapDrive(QLatin1Char('W'), args[2]);
    FreeSpace::Settings s;
    s.purgeType = qint16(args[0].toInt());
    s.passes = qint16(std::max(1, args[1].toInt()));
    s.blockSize = GetClusterSize(QStringLiteral("W"));
    s.discard = false;

    QElapsedTimer clock;
    qint64 lastEventNs = -1, longestGapNs = 0, eventPasses = 0;
    SetDoEventsHook([&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastEventNs >= 0) longestGapNs = std::max(longestGapNs, now - lastEventNs);
        lastEventNs = now;
        ++eventPasses;
    });
    const long idleKib = StatusKib("VmRSS:");
    clock.start();
    DoEvents();
    const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('W'), s);
    DoEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    SetDoEventsHook(nullptr);
    const long peakKib = StatusKib("VmHWM:");

    const double mbps = seconds > 0 ? double(o.written) / 1048576.0 / seconds : 0;
    std::printf("status %d, %lld bytes filled in %lld dummy files, %lld bytes written, %.0f bytes left unreached\n",
                int(o.status), static_cast<long long>(o.filled), static_cast<long long>(o.files),
                static_cast<long long>(o.written), o.unreached);
    std::printf("elapsed %.3f s, %.1f MB/s written; event passes %lld, longest gap %.1f ms; RSS idle %ld KiB, peak %ld KiB\n",
                seconds, mbps, static_cast<long long>(eventPasses), double(longestGapNs) / 1e6, idleKib, peakKib);
    std::printf("RESULT seconds=%.4f mbps=%.2f filled=%lld gap_ms=%.2f idle_kib=%ld rss_kib=%ld status=%d\n", seconds,
                mbps, static_cast<long long>(o.filled), double(longestGapNs) / 1e6, idleKib, peakKib, int(o.status));
    return o.status == FreeSpace::Status::Wiped && o.removedAll ? 0 : 1;
}
