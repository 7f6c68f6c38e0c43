#pragma once
// The program's command line, "veldrane [OPTION]... [PATH]...": the paths a
// file manager hands over, and what each names, found once.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Request { Run, Help, Version, UnknownOption };

struct Parsed {
    Request request = Request::Run;
    QList<QByteArray> paths; // as given, bytes and all
    QByteArray option;       // the option not understood
};

// The arguments after the program's name. "--" ends the options; "-" alone
// and anything else that does not start with "-" is a path.
Parsed Parse(const QList<QByteArray>& args);

QString HelpText();
QString VersionText();
// One line for the terminal.
QString UnknownOptionLine(const QByteArray& option);

// A path the user can take: a drive path spelled as on the disk; a folder's
// ends in "\".
struct Resolved {
    QStringList chosen;
    QStringList refused; // "path\r\nwhy.", one a path
};
// Finds what each path names, relative ones from workingFolder (native).
// A path that does not exist, a link (or a path through one), anything but
// a regular file or a real folder, a path outside every drive is refused.
Resolved Resolve(const QList<QByteArray>& paths, const QByteArray& workingFolder);

// The one message that names the refused paths.
QString RefusalText(const QStringList& refused);

} // namespace CommandLine
