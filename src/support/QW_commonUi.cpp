/*
 * Applies colour and font changes to all of a window's own controls at once. Controls gathers the
 * form's descendants whose top window is the form itself, Within sorts each one by kind into a
 * single Reach bit, and ForEach runs a change on those whose bit is in the requested mask. The
 * public setters only choose masks and the change to make. ApplyCommonStyle uses them to give
 * captions and buttons one family while text boxes keep their own.
 */
#include "support/QW_commonUi.h"

#include "support/FormUi.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace QW_common {

namespace {

const QString kCommonFont = QStringLiteral("Arial");

// The controls of the form itself; a window inside it (a dialog parented to
// it while shown) styles itself.
template <class T> QList<T*> Controls(QWidget* form) {
    QList<T*> out;
    for (T* w : form->findChildren<T*>())
        if (w->window() == form) out << w;
    return out;
}

// Frames as users see them: plain frames and group boxes, not the frame
// that a label or a text box is drawn with.
bool IsFrame(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w)) return true;
    const auto* f = qobject_cast<const QFrame*>(w);
    return f && !qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractScrollArea*>(w) &&
           f->metaObject() == &QFrame::staticMetaObject;
}

bool IsTextBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w);
}

// One bit per kind of control, so a caller names several kinds by OR-ing them, e.g. Labels |
// Frames is 17.
enum Reach { Labels = 1, Buttons = 2, Checks = 4, Options = 8, Frames = 16, Lists = 32, TextBoxes = 64 };

// The order of the tests matters: a label, a scroll area and a text edit are all QFrames too, so
// the specific kinds are tested before IsFrame. A widget of no listed kind is never changed.
bool Within(const QWidget* w, int reach) {
    if (qobject_cast<const QLabel*>(w)) return reach & Labels;
    if (qobject_cast<const QPushButton*>(w)) return reach & Buttons;
    if (qobject_cast<const QCheckBox*>(w)) return reach & Checks;
    if (qobject_cast<const QRadioButton*>(w)) return reach & Options;
    if (qobject_cast<const QComboBox*>(w)) return reach & Lists;
    if (IsTextBox(w)) return reach & TextBoxes;
    if (IsFrame(w)) return reach & Frames;
    return false;
}

template <class F> void ForEach(QWidget* form, int reach, F change) {
    for (QWidget* w : Controls<QWidget>(form))
        if (Within(w, reach)) change(w);
}

} // namespace

void SetFormBackColor(QWidget* form, const QColor& colour) {
    if (!form) return;
    // Only the surface changes; each control keeps its current text colour.
    const auto paint = [&colour](QWidget* w) { SetColours(w, colour, w->palette().color(QPalette::WindowText)); };
    // The form itself is not among its own children, so it is painted separately.
    paint(form);
    ForEach(form, Labels | Checks | Options | Frames, paint);
}

void SetFormFontBold(QWidget* form, bool bold) {
    if (!form) return;
    ForEach(form, Labels | Buttons | Checks | Options | Frames | Lists, [bold](QWidget* w) {
        QFont f = w->font();
        f.setBold(bold);
        w->setFont(f);
    });
}

QString InstalledFamily(const QString& fontName) {
    // A match ignores case and returns the name as the caller gave it.
    if (QFontDatabase::families().contains(fontName, Qt::CaseInsensitive)) return fontName;
    // The fallback follows the name, e.g. "Courier New" gives the system's fixed-width font.
    const bool fixed = fontName.contains(QLatin1String("Courier"), Qt::CaseInsensitive) ||
                       fontName.contains(QLatin1String("Mono"), Qt::CaseInsensitive);
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

void SetFormFontName(QWidget* form, const QString& fontName, bool includeTextBoxes, bool includeButtons) {
    if (!form) return;
    const QString family = InstalledFamily(fontName);
    const auto rename = [&family](QWidget* w) {
        // A widget already in the family is left alone, so setFont is not called without need.
        if (w->font().family() == family) return;
        QFont f = w->font();
        f.setFamily(family);
        w->setFont(f);
    };
    ForEach(form, Frames | Buttons | Checks | Labels | Options | Lists, rename);
    if (includeTextBoxes) ForEach(form, TextBoxes, rename);
    if (includeButtons) ForEach(form, Buttons, rename);
}

bool FocusIfPossible(QPushButton* button) {
    // Returns false, without changing the focus, for a null, hidden or disabled button.
    if (!button || !button->isVisible() || !button->isEnabled()) return false;
    button->setFocus(Qt::MouseFocusReason);
    return true;
}

void ApplyCommonStyle(QWidget* form) {
    // One family for the captions of every window; text boxes keep theirs
    // (the report and the help are set in a fixed-width font).
    SetFormFontName(form, kCommonFont, false, true);
}

} // namespace QW_common
