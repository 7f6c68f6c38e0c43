#pragma once
// Small helpers for windows laid out in twips, as the program's windows are.

#include <QColor>
#include <QIcon>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// Twips to logical pixels: 15 twips to a pixel at 96 dots per inch. Qt scales
// logical pixels with the screen's device-pixel ratio.
int tw(int twips);
int toTwips(int pixels);

// Places a widget; sizes in twips.
void PlaceTw(QWidget* widget, int left, int top, int width, int height);
void MoveTw(QWidget* widget, int left, int top);
int LeftTw(const QWidget* widget);
int TopTw(const QWidget* widget);
int WidthTw(const QWidget* widget);
int HeightTw(const QWidget* widget);

// Sets a label's caption and fits the label to it (an empty caption leaves
// no visible box, also on a coloured label).
void SetCaption(QLabel* label, const QString& caption);

// The width in pixels of text's longest line in widget's font.
int TextWidth(const QWidget* widget, const QString& text);
// The least width in pixels at which window shows its title whole, with
// room for the icon and the buttons of the window frame.
int TitleWidth(const QWidget* window);
// The screen area window may use: its own screen's, or the primary one's.
QRect AvailableScreen(const QWidget* window);
// Moves a window that would run off its screen back onto it, as far as its
// size allows.
void KeepOnScreen(QWidget* window);

void SetColours(QWidget* widget, const QColor& back, const QColor& fore);
// The system's colours for a control on a coloured surface (a scroll bar
// would draw its arrows in the surface's text colour).
void KeepSystemColours(QWidget* widget);

// The program's icon: the installed theme's, else the one built into the
// program (a start from the build folder has no installed theme icon).
QIcon ProgramIcon();

// The common look of the program's dark dialogs.
QColor TypeOfPurgeBackColor();
