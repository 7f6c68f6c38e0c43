/*
 * Asks whether to purge one file during a purge that confirms each file. One shared form serves
 * every call. Each button sets blnPurgeThisFile, may set the report window's
 * blnPurgeRemainingFiles or blnStop, and then hides the dialog, so the caller reads
 * blnPurgeThisFile once it is hidden. Each show the program requests places the dialog against the
 * report window's right edge and puts the focus on Yes.
 */
#include "run/frmConfirmFiles.h"

#include "run/frmReport.h"
#include "support/FormUi.h"

#include <QShowEvent>

namespace {

// Width in twips. The file label and the wide button take this width less 480: a margin of 240 on
// each side.
constexpr int kFormWidth = 9000;

} // namespace

frmConfirmFiles::frmConfirmFiles(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirmFiles"));
    setWindowTitle(QStringLiteral("Confirm purging of this file"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    setFont(arial);

    lblPurgeThisFile = new QLabel(QStringLiteral("Purge this file?"), this);
    lblPurgeThisFile->setObjectName(QStringLiteral("lblPurgeThisFile"));
    PlaceTw(lblPurgeThisFile, 240, 180, 3000, 300);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextFormat(Qt::PlainText);
    lblFile->setWordWrap(true);
    lblFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTw(lblFile, 240, 540, kFormWidth - 480, 720);

    const auto button = [this](const QString& name, const QString& caption, int left, int top, int width) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(true);
        PlaceTw(b, left, top, width, 420);
        return b;
    };
    cmdYes = button(QStringLiteral("cmdYes"), QStringLiteral("Yes"), 240, 1380, 1200);
    cmdNo = button(QStringLiteral("cmdNo"), QStringLiteral("No"), 1560, 1380, 1200);
    cmdStopPurge = button(QStringLiteral("cmdStopPurge"), QStringLiteral("Stop this purge"), 2880, 1380, 2000);
    cmdYesAndDontShowAgain = button(QStringLiteral("cmdYesAndDontShowAgain"),
                                    QStringLiteral("Purge this file and all subsequent files (don't show this again)."),
                                    240, 1920, kFormWidth - 480);
    connect(cmdYes, &QPushButton::clicked, this, &frmConfirmFiles::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmConfirmFiles::cmdNo_Click);
    connect(cmdYesAndDontShowAgain, &QPushButton::clicked, this, &frmConfirmFiles::cmdYesAndDontShowAgain_Click);
    connect(cmdStopPurge, &QPushButton::clicked, this, &frmConfirmFiles::cmdStopPurge_Click);
    setFixedSize(tw(kFormWidth), tw(2520));
}

frmConfirmFiles& frmConfirmFiles::instance() {
    // Kept in a function-local static, so every call returns the same form with its last answer
    // still set.
    static frmConfirmFiles* form = nullptr;
    if (!form) form = new frmConfirmFiles(nullptr);
    return *form;
}

void frmConfirmFiles::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asked for is repositioned. A spontaneous show from the window system
    // keeps the dialog where it is.
    if (event->spontaneous()) return;
    // Against the report window's right edge.
    const frmReport& report = frmReport::instance();
    const QRect r = report.frameGeometry();
    // The dialog's frame ends 100 twips inside the report's right edge; its vertical place is
    // kept.
    move(r.left() + r.width() - frameGeometry().width() - tw(100), y());
    // The label is refitted to the dialog's width less its margins, so a long path wraps inside
    // it.
    lblFile->setFixedWidth(width() - tw(480));
    cmdYes->setFocus();
}

void frmConfirmFiles::cmdYes_Click() {
    blnPurgeThisFile = true;
    hide();
}

void frmConfirmFiles::cmdNo_Click() {
    blnPurgeThisFile = false;
    hide();
}

void frmConfirmFiles::cmdYesAndDontShowAgain_Click() {
    blnPurgeThisFile = true;
    // Later files in this run are purged without this dialog.
    frmReport::instance().blnPurgeRemainingFiles = true;
    hide();
}

void frmConfirmFiles::cmdStopPurge_Click() {
    blnPurgeThisFile = false;
    frmReport& report = frmReport::instance();
    // The purge sees blnStop at its next check, while the report shows Stopped at once.
    report.blnStop = true;
    report.ShowRunState(QStringLiteral("Stopped"));
    hide();
}

// Escape skips this file, the answer that changes nothing.
void frmConfirmFiles::reject() { cmdNo_Click(); }
