#pragma once
// Colour and fonts set on a whole window at once, so that every window of
// the program looks alike.

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace QW_common {

// The form and its labels, check boxes, option buttons and frames.
void SetFormBackColor(QWidget* form, const QColor& colour);
// Labels, buttons, check boxes, option buttons, frames and drop-down lists.
void SetFormFontBold(QWidget* form, bool bold);
// Frames, buttons, check boxes, labels, option buttons and drop-down lists;
// text boxes too with includeTextBoxes. A font that is not installed gives
// way to the system's general font (fixed-width for a fixed-width name).
void SetFormFontName(QWidget* form, const QString& fontName, bool includeTextBoxes, bool includeButtons);
// Gives the button the focus when it is visible and enabled.
bool FocusIfPossible(QPushButton* button);

// The family that stands for fontName on this system.
QString InstalledFamily(const QString& fontName);

// The look every window of the program shares (called for each form as it
// is prepared).
void ApplyCommonStyle(QWidget* form);

} // namespace QW_common
