// The main window's help: "Help" shows the help text in the viewer, the two
// link labels open the manual and the maker's page, and the main buttons
// take the focus when the mouse moves over them.
#include "app/frmMain.h"

#include "platform/Platform.h"
#include "run/frmReport.h"
#include "support/FormUi.h"
#include "support/ModalUi.h"
#include "support/QW_commonUi.h"
#include "support/frmView.h"
#include "support/weblink.h"

#include <QMouseEvent>

namespace {

QString Tooltip(const QString& what, const QString& target) {
    if (target.isEmpty()) return what;
    return what + QStringLiteral(": ") + platform::Platform::shownName(target);
}

} // namespace

void frmMain::cmdHelp_MouseUp() {
    frmView& f = frmView::instance();
    if (f.isMinimized()) f.showNormal();
    if (!f.isMinimized() && !f.isMaximized() && !f.isFullScreen()) {
        f.move(frameGeometry().topLeft() + QPoint(tw(150), tw(450)));
        f.resize(size());
    }
    f.strFilename = weblink::HelpFile();
    f.setWindowTitle(QStringLiteral("Help for Veldrane"));
    f.blnCopyToClipboardInvisible = true;
    f.setWindowIcon(windowIcon());
    KeepInFrontOf(&f, this);
    f.show();
    f.raise();
    f.activateWindow();
}

// A web address goes to the desktop's browser; without one the program's
// own help viewer shows the manual (the desktop may have no program for a
// text file, or one that opens in a terminal).
void frmMain::lblOnlineDocumentation_Click() {
    if (weblink::IsWebAddress(strManualAddress))
        weblink::OpenWithShell(strManualAddress);
    else
        cmdHelp_MouseUp();
}

void frmMain::lblQuorlaneWorks_Click() {
    const QString maker = weblink::MakerSite();
    if (weblink::IsWebAddress(maker))
        weblink::OpenWithShell(maker);
    else
        cmdHelp_MouseUp();
}

void frmMain::SetLinkTooltips() {
    lblOnlineDocumentation->setToolTip(weblink::IsWebAddress(strManualAddress)
                                           ? Tooltip(QStringLiteral("Opens the user manual"), strManualAddress)
                                           : QStringLiteral("Shows the user manual in the help window"));
    const QString maker = weblink::MakerSite();
    lblQuorlaneWorks->setToolTip(weblink::IsWebAddress(maker)
                                     ? Tooltip(QStringLiteral("Opens the web site of ") + strMakerName, maker)
                                     : QStringLiteral("Shows the help, with a word about ") + strMakerName);
}

QList<QPushButton*> frmMain::FocusFollowsMouseButtons() const {
    QList<QPushButton*> buttons = {cmdSingleFile,        cmdSpecifyDirectory[0], cmdSpecifyDirectory[1],
                                   cmdSpecifyFiles,      cmdSubdirectories,      cmdProcessFiles[1],
                                   cmdProcessFiles[2],   cmdOnlyBefore,          cmdTypeOfPurge,
                                   cmdTestPurgeSpeed,    cmdSetup,               cmdHelp,
                                   cmdQuit,              cmdLoadSetup,           cmdSaveSetup,
                                   cmdClearSetup,        cmdRestoreSetup,        cmdKeepSetup,
                                   cmdSaveSetupForNextRun, cmdSaveSetupAsOperationFile, cmdDontSaveSetup,
                                   cmdReportScreen};
    return buttons;
}

void frmMain::PrepareHelpControls() {
    // Mouse moves reach a button without a pressed mouse button only when
    // it tracks the mouse.
    for (QPushButton* b : FocusFollowsMouseButtons()) b->setMouseTracking(true);
}

bool frmMain::HelpControlsEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        if (watched == lblOnlineDocumentation) {
            lblOnlineDocumentation_Click();
            return true;
        }
        if (watched == lblQuorlaneWorks) {
            lblQuorlaneWorks_Click();
            return true;
        }
        return false;
    }
    if (type != QEvent::Enter && type != QEvent::MouseMove) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || button->window() != this || button->hasFocus()) return false;
    if (!FocusFollowsMouseButtons().contains(button)) return false;
    // While the report window is up, its own buttons keep the focus.
    if (button == cmdReportScreen && frmReport::instance().isVisible()) return false;
    QW_common::FocusIfPossible(button);
    return false;
}
