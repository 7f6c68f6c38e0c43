/*
 * Holds the program's process-wide hooks: the message box and notice handlers, an event-pump hook,
 * the application title and the file choosers. Each lives in a static, and each setter returns the
 * previous value so a test can put it back. Without installed handlers, MsgBox answers on the
 * terminal and Notice goes through MsgBox. DoEventsThrottled limits how often DoEvents pumps the
 * event loop.
 */
#include "support/Seams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

MsgBoxHandler& msgBoxHandler() {
    static MsgBoxHandler handler;
    return handler;
}

NoticeHandler& noticeHandler() {
    static NoticeHandler handler;
    return handler;
}

DoEventsHook& doEventsHook() {
    static DoEventsHook hook;
    return hook;
}

QString& applicationTitle() {
    static QString title;
    return title;
}

// Milliseconds between event passes in DoEventsThrottled; SetDoEventsInterval turns a negative
// value into 0.
int eventsInterval = 5;

FileDialogs* defaultDialogs = nullptr;
// CurrentFileDialogs prefers installedDialogs, then defaultDialogs, then a chooser that cancels
// everything.
FileDialogs* installedDialogs = nullptr;

// Without any chooser (a core-only program) every dialog is cancelled.
class NoFileDialogs : public FileDialogs {
  public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

} // namespace

int MsgBox(const QString& prompt, int flags, const QString& title) {
    const QString shownTitle = title.isEmpty() ? ApplicationTitle() : title;
    if (msgBoxHandler()) return msgBoxHandler()(prompt, flags, shownTitle);
    // Nobody to ask: say it on the terminal and take the answer that
    // consents to nothing.
    std::fprintf(stderr, "%s: %s\n", qPrintable(shownTitle), qPrintable(prompt));
    // The low three bits choose the button set; the answer is the refusing one, e.g. vbYesNo gives
    // vbNo and vbAbortRetryIgnore gives vbAbort.
    switch (flags & 7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNo:
        return vbNo;
    default:
        return vbOK;
    }
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    MsgBoxHandler previous = std::move(msgBoxHandler());
    msgBoxHandler() = std::move(handler);
    return previous;
}

void Notice(const QString& prompt, int flags, const QString& title) {
    if (noticeHandler()) {
        noticeHandler()(prompt, flags, title.isEmpty() ? ApplicationTitle() : title);
        return;
    }
    // Without a notice handler the notice becomes a message box, which waits for an answer when a
    // MsgBox handler is set; MsgBox fills in the empty title itself.
    MsgBox(prompt, flags, title);
}

NoticeHandler SetNoticeHandler(NoticeHandler handler) {
    NoticeHandler previous = std::move(noticeHandler());
    noticeHandler() = std::move(handler);
    return previous;
}

void SetApplicationTitle(const QString& title) { applicationTitle() = title; }

QString ApplicationTitle() {
    if (!applicationTitle().isEmpty()) return applicationTitle();
    return QCoreApplication::applicationName();
}

void DoEvents() {
    // The hook runs even when there is no application object to pump.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (doEventsHook()) doEventsHook()();
}

void DoEventsThrottled() {
    // A pass costs far more than writing one block; a few milliseconds keeps
    // the window live without slowing the overwrite.
    static QElapsedTimer sinceLast;
    // The first call always pumps, because the timer is not yet started; with an interval of 0
    // every call pumps.
    if (sinceLast.isValid() && sinceLast.elapsed() < eventsInterval) return;
    DoEvents();
    sinceLast.start();
}

void SetDoEventsInterval(int ms) { eventsInterval = ms < 0 ? 0 : ms; }

DoEventsHook SetDoEventsHook(DoEventsHook hook) {
    DoEventsHook previous = std::move(doEventsHook());
    doEventsHook() = std::move(hook);
    return previous;
}

FileDialogs& CurrentFileDialogs() {
    if (installedDialogs) return *installedDialogs;
    if (defaultDialogs) return *defaultDialogs;
    static NoFileDialogs none;
    return none;
}

void InstallFileDialogs(FileDialogs* dialogs) { installedDialogs = dialogs; }

void SetDefaultFileDialogs(FileDialogs* dialogs) { defaultDialogs = dialogs; }
