#pragma once
// Web pages and documents opened with the desktop's program for them.

#include <QString>

namespace weblink {

// Opens target (a web address or a drive path) with the program associated
// with it; a failure is shown in the "Cannot launch web browser" box.
void OpenWithShell(const QString& target);

// The box's text for a failed open with the shell's result code.
QString LaunchErrorText(int code, const QString& target);

// What a link opens: a web address as it stands, anything else as the name
// of a file in the program's own folder (drive path). Empty when the program
// folder lies on no drive.
QString LinkTarget(const QString& addressOrFile);
bool IsWebAddress(const QString& text);

// The shipped help file as a drive path (empty when its folder lies on no
// drive).
QString HelpFile();

// The maker's web site; the maker keeps none, so its label opens the
// shipped help.
QString MakerSite();

} // namespace weblink
