/*
 * A dialog that is also the PurgeOptions record. The check boxes are edited while it shows, and
 * only cmdDoPurge_Click copies them into the inherited fields, so Cancel or Escape leaves the
 * options as they were. The constructor makes this dialog the record Options() returns, and
 * instance() carries over the options in force before it. Each requested show runs Activate, which
 * fills the question from Main() and sizes the dialog through LayOut. The caller sets
 * strDriveLetter before showing and reads blnConfirm after it hides.
 */
#include "run/frmPurgeConfirmation.h"

#include "app/MainState.h"
#include "purge/ClusterSize.h"
#include "purge/PurgeVerdict.h"
#include "support/FormUi.h"

#include <QEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <algorithm>

namespace {

// Least width in twips; LayOut widens it for long text or option captions.
constexpr int kFormWidth = 8200;

} // namespace

frmPurgeConfirmation::frmPurgeConfirmation(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPurgeConfirmation"));
    setWindowTitle(QStringLiteral("Purge confirmation"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblVerdict = new QLabel(this);
    lblVerdict->setObjectName(QStringLiteral("lblVerdict"));
    lblVerdict->setTextFormat(Qt::PlainText);
    lblVerdict->setWordWrap(true);
    lblVerdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shown only when Activate gets a verdict for the drive.
    lblVerdict->setVisible(false);

    // Reading order: the options top to bottom, then the two buttons.
    const auto check = [this](const QString& name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        // The focus goes back to the safe answer after each change.
        connect(c, &QCheckBox::clicked, this, [this]() {
            // Clicking an option hands the focus straight back to Cancel, so a following Enter
            // cancels rather than purges; the isVisible test keeps a hidden dialog from taking
            // focus.
            if (isVisible()) cmdCancel->setFocus();
        });
        return c;
    };
    chkConfirmFiles = check(QStringLiteral("chkConfirmFiles"), QStringLiteral("Confirm purge operation for each file"));
    chkOKToPurgeSystemFiles = check(QStringLiteral("chkOKToPurgeSystemFiles"), QStringLiteral("OK to purge system files"));
    chkOKToPurgeSensitiveFiles = check(QStringLiteral("chkOKToPurgeSensitiveFiles"),
                                       QStringLiteral("OK to purge sensitive files (exe, dll, sys, ini, etc.)"));
    chkOKToPurgeReadOnlyFiles =
        check(QStringLiteral("chkOKToPurgeReadOnlyFiles"), QStringLiteral("OK to purge read-only files"));
    chkFolderNamesOnly = check(QStringLiteral("chkFolderNamesOnly"),
                               QStringLiteral("Include only folder names (not file names) in report"));
    chkDeleteEmptyFolders = check(QStringLiteral("chkDeleteEmptyFolders"), QStringLiteral("Delete empty folders"));
    chkDoNotDeletePurgedFiles = check(QStringLiteral("chkDoNotDeletePurgedFiles"),
                                      QStringLiteral("Do not delete purged files (only for testing)"));
    chkVerifyLastOverwrite = check(QStringLiteral("chkVerifyLastOverwrite"),
                                   QStringLiteral("Verify the last overwrite by reading it back"));
    chkPurgeSlackOnly = check(QStringLiteral("chkPurgeSlackOnly"), QStringLiteral("Purge slack area only"));
    // Hidden, and both Activate and cmdDoPurge_Click clear it, so a slack-only purge cannot be
    // chosen here.
    chkPurgeSlackOnly->setVisible(false);

    fraClusterSize = new QFrame(this);
    fraClusterSize->setObjectName(QStringLiteral("fraClusterSize"));
    lblClusterSize = new QLabel(QStringLiteral("Cluster size:"), fraClusterSize);
    lblClusterSize->setObjectName(QStringLiteral("lblClusterSize"));
    PlaceTw(lblClusterSize, 0, 60, 1200, 300);
    // Clicks on this label and on lblFileSystem reach eventFilter, which shows or hides the
    // file-system label.
    lblClusterSize->installEventFilter(this);
    cboClusterSize = new QComboBox(fraClusterSize);
    cboClusterSize->setObjectName(QStringLiteral("cboClusterSize"));
    PlaceTw(cboClusterSize, 1260, 0, 1400, 360);
    lblFileSystem = new QLabel(fraClusterSize);
    lblFileSystem->setObjectName(QStringLiteral("lblFileSystem"));
    PlaceTw(lblFileSystem, 2760, 60, 1200, 300);
    lblFileSystem->installEventFilter(this);
    // Each entry carries its size in bytes as item data: 512, doubling up to 65536 for 64 KB. This
    // lets findData match the result of GetClusterSize.
    const char* const sizes[] = {"512 bytes", "1 KB", "2 KB", "4 KB", "8 KB", "16 KB", "32 KB", "64 KB"};
    int value = 512;
    for (const char* s : sizes) {
        cboClusterSize->addItem(QString::fromLatin1(s), value);
        value *= 2;
    }
    // At load: the cluster-size controls are hidden and "4 KB" is selected.
    lblClusterSize->setVisible(false);
    cboClusterSize->setVisible(false);
    lblFileSystem->setVisible(false);
    // Index 3 is 4 KB (4096 bytes).
    cboClusterSize->setCurrentIndex(3);

    cmdDoPurge = new QPushButton(QStringLiteral("Yes, purge these files"), this);
    cmdDoPurge->setObjectName(QStringLiteral("cmdDoPurge"));
    cmdCancel = new QPushButton(QStringLiteral("No, cancel this purge"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter presses the button that has the focus.
    for (QPushButton* b : {cmdDoPurge, cmdCancel}) b->setAutoDefault(true);
    connect(cmdDoPurge, &QPushButton::clicked, this, &frmPurgeConfirmation::cmdDoPurge_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPurgeConfirmation::cmdCancel_Click);
    LayOut();

    // From here on, Options() returns this dialog, so what it holds is what the purge reads.
    SetOptions(this);
}

frmPurgeConfirmation::~frmPurgeConfirmation() {
    // The registration is removed only if Options() still refers to this dialog, so a record
    // registered later stays in place. The cast takes the address of the PurgeOptions part, the
    // same address Options() returns.
    if (&Options() == static_cast<PurgeOptions*>(this)) SetOptions(nullptr);
}

frmPurgeConfirmation& frmPurgeConfirmation::instance() {
    static frmPurgeConfirmation* form = nullptr;
    if (!form) {
        // The options in force so far become this dialog's.
        const PurgeOptions before = Options();
        form = new frmPurgeConfirmation(nullptr);
        static_cast<PurgeOptions&>(*form) = before;
    }
    return *form;
}

void frmPurgeConfirmation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activate runs on each show the program asks for, not on a spontaneous one from the window
    // system.
    if (!event->spontaneous()) Activate();
}

void frmPurgeConfirmation::Activate() {
    // The test-only box's state when the dialog opens. Both buttons restore it on closing, so a
    // change to that box counts for one run only.
    intSavedDoNotDelete = chkDoNotDeletePurgedFiles->isChecked();
    chkPurgeSlackOnly->setChecked(false);
    fraClusterSize->setVisible(false);
    // Stays false unless Do Purge is clicked, so any other way of closing means no purge.
    blnConfirm = false;
    const MainState& m = Main();
    lblMessage->setText(m.strMsg[1]);
    // A count beyond the counting walk's limit comes as -1: many files.
    const bool oneFile = m.intNumFiles >= 0 && m.intNumFiles < 2 && !m.blnSubdirectories;
    cmdDoPurge->setText(oneFile ? QStringLiteral("Yes, purge this file") : QStringLiteral("Yes, purge these files"));
    // Without subfolders there are no folders to empty, so the option is cleared and hidden.
    if (!m.blnSubdirectories) chkDeleteEmptyFolders->setChecked(false);
    chkDeleteEmptyFolders->setVisible(m.blnSubdirectories);
    const qint32 size = GetClusterSize(strDriveLetter);
    const int match = cboClusterSize->findData(size);
    // A size not in the list keeps the previous choice, which is 4 KB on first use.
    if (match >= 0) cboClusterSize->setCurrentIndex(match);
    fraClusterSize->setVisible(false);
    lblFileSystem->setVisible(false);
    // With no drive letter there is no verdict, and an empty verdict hides the label.
    const QString verdict = strDriveLetter.isEmpty() ? QString() : PurgeVerdict::DriveVerdict(strDriveLetter.at(0));
    lblVerdict->setText(verdict);
    lblVerdict->setVisible(!verdict.isEmpty());
    // Laid out only after the texts and visibility are final, because LayOut measures both.
    LayOut();
    cmdCancel->setFocus();
}

void frmPurgeConfirmation::LayOut() {
    // As wide as the question's longest line, the options and the title
    // need, within the screen; as high as what is shown, with no gaps.
    const QRect screen = AvailableScreen(this);
    // The starting width is the largest of the base width, the message's widest line plus 480
    // twips of margins and 4 pixels, and the width the title needs.
    int width = std::max({tw(kFormWidth), TextWidth(lblMessage, lblMessage->text()) + tw(480) + 4,
                          TitleWidth(this)});
    // Each check box needs its own width plus 720 twips: a 360 indent and a 360 right margin.
    for (QCheckBox* c : findChildren<QCheckBox*>()) width = std::max(width, c->sizeHint().width() + tw(720));
    // Capped at the screen width less 150 twips on each side, even if text then wraps.
    width = std::min(width, screen.width() - 2 * tw(150));
    const int inner = width - tw(480);
    int y = tw(180);
    // The height follows the word-wrapped text at this width; the next row starts one pixel below
    // it.
    lblMessage->setGeometry(tw(240), y, inner, lblMessage->heightForWidth(inner));
    y = lblMessage->geometry().bottom() + 1;
    if (lblVerdict->isVisibleTo(this)) {
        y += tw(120);
        lblVerdict->setGeometry(tw(240), y, inner, lblVerdict->heightForWidth(inner));
        y = lblVerdict->geometry().bottom() + 1;
    }
    y += tw(180);
    for (QCheckBox* c : {chkConfirmFiles, chkOKToPurgeSystemFiles, chkOKToPurgeSensitiveFiles, chkOKToPurgeReadOnlyFiles,
                         chkFolderNamesOnly, chkDeleteEmptyFolders, chkDoNotDeletePurgedFiles, chkVerifyLastOverwrite,
                         chkPurgeSlackOnly}) {
        // Hidden boxes still get a place, but only visible ones move y down, so a hidden option
        // leaves no gap.
        c->setGeometry(tw(360), y, width - tw(720), std::max(tw(330), c->sizeHint().height()));
        if (c->isVisibleTo(this)) y += std::max(tw(360), c->sizeHint().height() + 2);
    }
    // The cluster size is never offered while the dialog is in use; it takes
    // room only when shown.
    fraClusterSize->setGeometry(tw(360), y, tw(4000), tw(420));
    if (fraClusterSize->isVisibleTo(this)) y += tw(480);
    y += tw(120);
    const int buttonWidth = std::max({tw(2800), cmdDoPurge->sizeHint().width(), cmdCancel->sizeHint().width()});
    const int buttonHeight = std::max(tw(480), cmdDoPurge->sizeHint().height());
    // The buttons are centred as a pair, 200 twips apart. For example, width 8200 and buttons 2800
    // wide give a left of (8200 − 5600 − 200) / 2 = 1200 twips.
    const int left = (width - 2 * buttonWidth - tw(200)) / 2;
    cmdDoPurge->setGeometry(left, y, buttonWidth, buttonHeight);
    cmdCancel->setGeometry(left + buttonWidth + tw(200), y, buttonWidth, buttonHeight);
    // Fixed to the laid-out size, so the user cannot resize the dialog.
    setFixedSize(width, y + buttonHeight + tw(240));
}

void frmPurgeConfirmation::cmdDoPurge_Click() {
    blnConfirm = true;
    // Always cleared, in line with the hidden check box.
    blnPurgeSlackOnly = false;
    blnDoNotDeletePurgedFiles = chkDoNotDeletePurgedFiles->isChecked();
    blnOKToPurgeReadOnlyFiles = chkOKToPurgeReadOnlyFiles->isChecked();
    blnOKToPurgeSystemFiles = chkOKToPurgeSystemFiles->isChecked();
    blnOKToPurgeSensitiveFiles = chkOKToPurgeSensitiveFiles->isChecked();
    blnFolderNamesOnly = chkFolderNamesOnly->isChecked();
    blnDeleteEmptyFolders = chkDeleteEmptyFolders->isChecked();
    blnConfirmFiles = chkConfirmFiles->isChecked();
    blnVerifyLastOverwrite = chkVerifyLastOverwrite->isChecked();
    // The letter's index from A to Z picks the drive's cluster-size slot; an empty or non-letter
    // drive writes nothing.
    const QChar letter = strDriveLetter.isEmpty() ? QChar() : strDriveLetter.at(0).toUpper();
    const int index = letter.unicode() - u'A';
    if (index >= 0 && index < 26)
        Main().lngDriveClusterSize[size_t(index)] = cboClusterSize->currentData().toInt();
    lblFileSystem->clear();
    // Puts the test-only box back to its state at opening, after its value was read into the
    // options.
    chkDoNotDeletePurgedFiles->setChecked(intSavedDoNotDelete);
    hide();
}

void frmPurgeConfirmation::cmdCancel_Click() {
    blnConfirm = false;
    lblFileSystem->clear();
    chkDoNotDeletePurgedFiles->setChecked(intSavedDoNotDelete);
    hide();
}

// Escape and the window's close button count as Cancel.
void frmPurgeConfirmation::reject() { cmdCancel_Click(); }

bool frmPurgeConfirmation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click on the Cluster size label toggles the file-system label, and a click on that
        // label hides it. Either way, the event still goes on to the base handler.
        if (watched == lblClusterSize) lblFileSystem->setVisible(!lblFileSystem->isVisible());
        else if (watched == lblFileSystem) lblFileSystem->setVisible(false);
    }
    return QDialog::eventFilter(watched, event);
}
