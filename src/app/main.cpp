#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "platform/Platform.h"
#include "support/DialogsUi.h"
#include "support/FormUi.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWindow>
#include <cstdio>

namespace {

// Without a display Qt ends the program with a trace of its own; one line
// says what is missing instead. A platform chosen by hand is taken as given.
bool HasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // The command line is the program's own: Qt is given none of it, so a
    // path is never taken for one of Qt's options.
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i) args << QByteArray(argv[i]);
    const CommandLine::Parsed cl = CommandLine::Parse(args);
    switch (cl.request) {
    case CommandLine::Request::Help:
        std::fputs(qPrintable(CommandLine::HelpText()), stdout);
        return 0;
    case CommandLine::Request::Version:
        std::fputs(qPrintable(CommandLine::VersionText()), stdout);
        return 0;
    case CommandLine::Request::UnknownOption:
        std::fputs(qPrintable(CommandLine::UnknownOptionLine(cl.option)), stderr);
        return 2;
    case CommandLine::Request::Run:
        break;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "veldrane: needs a graphical desktop: run it from one (or set DISPLAY to a running X server).\n");
        return 1;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorlane Works"));
    QApplication::setApplicationName(QStringLiteral("Veldrane"));
    QApplication::setWindowIcon(ProgramIcon());
    platform::Platform& p = platform::current();

    // One running copy: a start that finds one hands its paths over and ends.
    // Relative paths start in this start's folder, which the program leaves.
    const SingleInstance::Handover handover{p.workingFolder(), cl.paths};
    const QString socket = SingleInstance::SocketPath();
    SingleInstance instance;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SingleInstance::Handed handed = SingleInstance::HandOver(socket, handover);
        if (handed == SingleInstance::Handed::Taken) return 0;
        if (handed == SingleInstance::Handed::Busy) {
            std::fputs("veldrane: the running copy is busy; it has ignored the paths.\n", stderr);
            return 1;
        }
        // Another start may have begun to listen a moment ago.
        if (socket.isEmpty() || instance.Listen(socket)) break;
    }

    frmMain w;
    InstallRealSeams(&w);
    if (!w.Startup()) return 1;
    instance.isBusy = [&w]() { return w.BusyForHandover(); };
    instance.received = [&w](const SingleInstance::Handover& h, bool busy) { w.HandedOver(h, busy); };
    // A message about the paths stands centred in front of the window: it
    // is placed first.
    for (QDeadlineTimer until(3000); w.windowHandle() && !w.windowHandle()->isExposed() && !until.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (cl.paths.isEmpty())
        w.OfferNautilusScript();
    else
        w.TakePaths(cl.paths, handover.workingFolder);
    return QApplication::exec();
}
