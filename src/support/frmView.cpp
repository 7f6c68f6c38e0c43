#include "support/frmView.h"

#include "platform/Platform.h"
#include "support/FormUi.h"
#include "support/QW_commonUi.h"
#include "support/WindowRulesUi.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringDecoder>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Sizes in twips. The window keeps to its least size; the box fills it
// above a row of buttons.
constexpr int kMinWidth = 8000;
constexpr int kMinHeight = 2000;
constexpr int kBoxLeft = 225;
constexpr int kBoxTop = 150;
constexpr int kButtonHeight = 420;
constexpr int kCopyWidth = 3270;
constexpr int kCopySelectedWidth = 4425;
constexpr int kCloseWidth = 1200;

// The file's text as UTF-8; bytes that are not UTF-8 become replacement
// characters, so any file can be shown.
QString DecodeForDisplay(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Nothing in a text box can show a NUL; it would also end the text for
    // some receivers of the clipboard.
    text.replace(QChar(0), QChar::ReplacementCharacter);
    return text;
}

} // namespace

const QString frmView::strHeadNote =
    QStringLiteral("NOTE: This file is too large to display entirely in this textbox.") + kCrLf +
    QStringLiteral("To view the entire contents of the file load it into NotePad,") + kCrLf +
    QStringLiteral("WordPad or some other text editor.") + kCrLf + kCrLf;
const QString frmView::strTailNote = QStringLiteral("NOTE: Entire contents of file have not been displayed.") + kCrLf;

frmView::frmView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmView"));

    txbText1 = new QPlainTextEdit(this);
    txbText1->setObjectName(QStringLiteral("txbText1"));
    txbText1->setReadOnly(true);
    txbText1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txbText1->setLineWrapMode(QPlainTextEdit::NoWrap);
    txbText1->setUndoRedoEnabled(false);
    // The help lines up its columns with blanks.
    QFont fixed(QW_common::InstalledFamily(QStringLiteral("Courier New")));
    fixed.setStyleHint(QFont::TypeWriter);
    txbText1->setFont(fixed);
    txbText1->viewport()->installEventFilter(this);

    cmdCopyToClipboard = new QPushButton(QStringLiteral("Copy to clipboard"), this);
    cmdCopyToClipboard->setObjectName(QStringLiteral("cmdCopyToClipboard"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdCopyToClipboard, &QPushButton::clicked, this, &frmView::cmdCopyToClipboard_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmView::cmdClose_Click);

    setMinimumSize(tw(kMinWidth), tw(kMinHeight));
    resize(tw(10000), tw(6000));
    ArrangeControls();
    PrepareForm(this);
}

frmView& frmView::instance() {
    static frmView* form = nullptr;
    if (!form) form = new frmView(nullptr);
    return *form;
}

QString frmView::TextForBox(const QString& strFileText) {
    if (strFileText.size() < kViewerLimit) return strFileText;
    // The notes count against the limit, so the box never holds more than
    // it is said to.
    qsizetype n = kViewerLimit - strHeadNote.size() - strTailNote.size() - 2 * kCrLf.size();
    if (strFileText.at(n - 1).isHighSurrogate()) --n; // never half a character
    return strHeadNote + strFileText.left(n) + kCrLf + kCrLf + strTailNote;
}

void frmView::ShowText(const QString& text) {
    strShown_ = text;
    QString box = text;
    box.replace(kCrLf, QStringLiteral("\n"));
    txbText1->setPlainText(box);
    txbText1->moveCursor(QTextCursor::Start);
}

void frmView::Form_Activate() {
    if (blnFileDisplayed) return;
    cmdClose->setText(QStringLiteral("Close"));
    ShowText(QString());
    SetCopyCaption(false);
    cmdCopyToClipboard->setVisible(!blnCopyToClipboardInvisible);
    cmdCopyToClipboard->setEnabled(true);
    txbText1->setReadOnly(true);
    ArrangeControls();

    platform::Platform& p = platform::current();
    QByteArray bytes;
    int error = 0;
    if (strFilename.isEmpty() || !p.readTextFile(strFilename, bytes, error)) {
        // Said in the box itself: the window stays usable, and the next
        // showing tries again.
        QString why = strFilename.isEmpty() ? QStringLiteral("Its folder lies on no drive.") : p.errorText(error);
        if (!why.isEmpty() && !why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
        ShowText(QStringLiteral("The file cannot be shown:") + kCrLf +
                 platform::Platform::shownName(strFilename.isEmpty() ? QStringLiteral("vq_help.txt") : strFilename) +
                 kCrLf + kCrLf + why + kCrLf);
        return;
    }
    ShowText(TextForBox(DecodeForDisplay(bytes)));
    blnFileDisplayed = true;
}

void frmView::SetCopyCaption(bool blnSelection) {
    cmdCopyToClipboard->setText(blnSelection ? QStringLiteral("Copy selected text to clipboard")
                                             : QStringLiteral("Copy to clipboard"));
    cmdCopyToClipboard->resize(tw(blnSelection ? kCopySelectedWidth : kCopyWidth), tw(kButtonHeight));
}

void frmView::ArrangeControls() {
    const int width = toTwips(this->width());
    const int height = toTwips(this->height());
    // The caption bar is the window manager's: the box takes the room it
    // would have taken inside the window.
    PlaceTw(txbText1, kBoxLeft, kBoxTop, width - 2 * kBoxLeft, height - 800);
    const int buttonTop = kBoxTop + HeightTw(txbText1) + 100;
    MoveTw(cmdCopyToClipboard, kBoxLeft, buttonTop);
    cmdCopyToClipboard->resize(cmdCopyToClipboard->width(), tw(kButtonHeight));
    PlaceTw(cmdClose, kBoxLeft + WidthTw(txbText1) - kCloseWidth, buttonTop, kCloseWidth, kButtonHeight);
}

void frmView::txbText1_MouseUp() {
    if (!cmdCopyToClipboard->isVisible() || !cmdCopyToClipboard->isEnabled()) return;
    SetCopyCaption(txbText1->textCursor().hasSelection());
}

void frmView::cmdCopyToClipboard_Click() {
    if (!strShown_.isEmpty()) {
        QString text = txbText1->textCursor().selectedText();
        if (text.isEmpty()) {
            text = strShown_;
        } else {
            text.replace(QChar::ParagraphSeparator, kCrLf);
            text.replace(QChar::LineSeparator, kCrLf);
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }
    SetCopyCaption(false);
    cmdClose->setFocus();
}

void frmView::cmdClose_Click() { hide(); }

void frmView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Activate();
}

void frmView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isMinimized()) ArrangeControls();
}

void frmView::keyPressEvent(QKeyEvent* event) {
    // Escape closes the viewer, as it cancels a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txbText1->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        txbText1_MouseUp();
    return QWidget::eventFilter(watched, event);
}
