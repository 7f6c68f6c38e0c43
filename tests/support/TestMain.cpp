// The main of every test program: a headless application on a screen of a
// real desktop's size (VELDRANE_TEST_SCREEN, 1280x1024 unless given), Qt's
// standard paths in test mode, per-user values of its own, and message
// boxes that fail the test unless scripted.
#include "support/Seams.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// The headless platform's screen is 800 pixels square unless told: smaller
// than the program's main window.
QByteArray ScreenConfig(QTemporaryFile& file) {
    const QByteArray size = qEnvironmentVariableIsSet("VELDRANE_TEST_SCREEN") ? qgetenv("VELDRANE_TEST_SCREEN")
                                                                              : QByteArrayLiteral("1280x1024");
    const QList<QByteArray> wh = size.split('x');
    if (wh.size() != 2 || !file.open()) return {};
    file.write("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " + wh[0].trimmed() +
               ", \"height\": " + wh[1].trimmed() + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    file.flush();
    return ":configfile=" + QFile::encodeName(file.fileName());
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryFile screen;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen") + ScreenConfig(screen));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorlane Works"));
    QApplication::setApplicationName(QStringLiteral("Veldrane-tests"));
    // Tests run in parallel processes: each keeps its per-user values (speeds,
    // notes of a wipe in its course) apart from the others'. A program a test
    // starts finds the same folder in VELDRANE_TEST_SETTINGS.
    QTemporaryDir settings;
    if (qEnvironmentVariableIsEmpty("VELDRANE_TEST_SETTINGS") && settings.isValid())
        qputenv("VELDRANE_TEST_SETTINGS", QFile::encodeName(settings.path()));
    const QString settingsPath = QFile::decodeName(qgetenv("VELDRANE_TEST_SETTINGS"));
    if (!settingsPath.isEmpty()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsPath);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsPath);
    }
    ::testing::InitGoogleTest(&argc, argv);
    SetMsgBoxHandler([](const QString& prompt, int, const QString& title) {
        ADD_FAILURE() << "Unexpected message box \"" << title.toStdString() << "\": " << prompt.toStdString();
        return int(vbCancel);
    });
    return RUN_ALL_TESTS();
}
