// A wipe in a process of its own, for the test that kills one in its
// course: the folder given becomes drive W and its free space is wiped.
#include "app/MainState.h"
#include "platform/Platform.h"
#include "speed/FreeSpace.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // The per-user values of the test that started it.
    const QString settings = QFile::decodeName(qgetenv("VELDRANE_TEST_SETTINGS"));
    if (!settings.isEmpty()) QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    if (argc < 2) return 2;
    platform::Platform& os = platform::current();
    os.clearDriveMap();
    os.mapDrive(QLatin1Char('W'), QString::fromLocal8Bit(argv[1]));
    FreeSpace::Settings s;
    s.fileBytes = qint64(2) << 20;
    s.passes = 9; // long enough to be killed in its course
    s.discard = false;
    const FreeSpace::Outcome o = FreeSpace::Wipe(QLatin1Char('W'), s);
    return o.status == FreeSpace::Status::Wiped ? 0 : 1;
}
