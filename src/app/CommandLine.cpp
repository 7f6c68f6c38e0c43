/*
 * Turns the program's arguments into a request and a list of chosen drive paths. Parse splits
 * options from paths and stops at the first option it does not know. Resolve then examines each
 * path through the platform and either refuses it with a reason or turns it into a drive path.
 * RefusalText joins the refusals into one message. The help, version and unknown-option texts are
 * what the other requests print.
 */
#include "app/CommandLine.h"

#include "platform/Platform.h"

#include <cerrno>

namespace CommandLine {

namespace {

// Separates a refused path's shown name from its reason, and one refusal from the next in
// RefusalText.
const QString kCrLf = QStringLiteral("\r\n");
// A refusal names this many paths; the rest are counted.
constexpr qsizetype kNamedRefusals = 8;

// Every name in a refusal goes through here: the native bytes are decoded, then put in the form
// shown to the user.
QString Shown(const QByteArray& native) {
    return platform::Platform::shownName(platform::Platform::decodeName(native));
}

// Every name of the path reads back as the same bytes, so a walk finds it
// by the name it lists.
bool NamesRoundTrip(const QByteArray& native) {
    // Plain ASCII components pass without a check; any other component must encode back to exactly
    // its own bytes, or the path is refused.
    for (const QByteArray& c : native.split('/'))
        if (!platform::Platform::isPlainAscii(c) &&
            platform::Platform::encodeName(platform::Platform::decodeName(c)) != c)
            return false;
    return true;
}

} // namespace

Parsed Parse(const QList<QByteArray>& args) {
    Parsed out;
    bool options = true;
    for (const QByteArray& a : args) {
        if (options && a == "--") {
            // After "--", every argument is a path, even "--help".
            options = false;
        } else if (options && a.startsWith('-') && a != "-") {
            if (a == "--help" || a == "-h") {
                // Help and version replace only Run, so the first one given wins: "-v -h" gives
                // Version.
                if (out.request == Request::Run) out.request = Request::Help;
            } else if (a == "--version" || a == "-v") {
                if (out.request == Request::Run) out.request = Request::Version;
            } else {
                // The first that is not understood decides, whatever else is given.
                out.request = Request::UnknownOption;
                // Paths gathered before the unknown option stay in out.paths; the arguments after
                // it are not read.
                out.option = a;
                return out;
            }
        } else {
            out.paths << a;
        }
    }
    return out;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: veldrane [OPTION]... [PATH]...\n"
        "Destroy files beyond recovery: each file is overwritten in place, pass by pass, and then deleted.\n"
        "\n"
        "With one file, Veldrane starts with that file selected; with one folder, with all files in\n"
        "it selected (and its subfolders when the saved setup includes them); with several files and\n"
        "folders, with those selected, each folder with all its subfolders. Nothing is purged until\n"
        "you press \"Purge files\" and confirm. When Veldrane is already running, the paths go to it.\n"
        "\n"
        "  -h, --help     show this help and end\n"
        "  -v, --version  show the version and end\n"
        "  --             what follows is a path, even when it begins with \"-\"\n"
        "\n"
        "Links, devices, pipes and sockets are refused, as is a path outside every drive.\n"
        "The file managers' menu entry \"Purge with Veldrane...\" starts it this way; \"Help\" in\n"
        "the program tells more.\n");
}

QString VersionText() {
    return QStringLiteral("veldrane %1.%2\n").arg(VELDRANE_VERSION_MAJOR).arg(VELDRANE_VERSION_MINOR);
}

QString UnknownOptionLine(const QByteArray& option) {
    return QStringLiteral("veldrane: unknown option %1 (veldrane --help lists the options)\n")
        .arg(QString::fromLocal8Bit(option));
}

Resolved Resolve(const QList<QByteArray>& paths, const QByteArray& workingFolder) {
    platform::Platform& p = platform::current();
    Resolved out;
    for (const QByteArray& given : paths) {
        // Each refusal is the shown name, CR LF, then the reason; the loop goes on with the next
        // path.
        const auto refuse = [&](const QString& shown, const QString& why) { out.refused << shown + kCrLf + why; };
        if (given.isEmpty()) {
            refuse(QStringLiteral("\"\""), QStringLiteral("is an empty path."));
            continue;
        }
        QByteArray absolute = given;
        // A relative path needs an absolute working folder: "a.txt" from "/home/u" becomes
        // "/home/u/a.txt".
        if (!given.startsWith('/')) {
            if (!workingFolder.startsWith('/')) {
                refuse(Shown(given), QStringLiteral("is not a full path, and the folder it starts from is unknown."));
                continue;
            }
            absolute = workingFolder + '/' + given;
        }
        const platform::HandedPath h = p.examineHandedPath(absolute);
        // When the platform gives no native path, the absolute path as given is what the refusal
        // shows.
        const QString shown = Shown(h.native.isEmpty() ? absolute : h.native);
        if (h.kind == platform::Kind::Link) {
            // When the link is the path itself, the path is a link; otherwise a link lies on the
            // way to it.
            if (h.link == h.native)
                refuse(shown, QStringLiteral("is a link. Veldrane never follows links."));
            else
                refuse(shown, QStringLiteral("lies through the link ") + Shown(h.link) +
                                  QStringLiteral(". Veldrane never follows links."));
            continue;
        }
        if (h.kind == platform::Kind::Missing) {
            refuse(shown, QStringLiteral("does not exist."));
            continue;
        }
        // Link and Missing are checked first, so they are reported instead of an error code.
        if (h.error != 0) {
            refuse(shown, QStringLiteral("cannot be examined: ") + p.errorText(h.error) + QLatin1Char('.'));
            continue;
        }
        if (h.kind != platform::Kind::File && h.kind != platform::Kind::Folder) {
            refuse(shown, QStringLiteral("is neither a file nor a folder (a device, a pipe or a socket)."));
            continue;
        }
        if (h.virtualFs) {
            refuse(shown, QStringLiteral("lies on a virtual file system, outside every drive."));
            continue;
        }
        if (!NamesRoundTrip(h.native)) {
            refuse(shown, QStringLiteral("has a name that Veldrane cannot handle."));
            continue;
        }
        QString drivePath = p.toDrivePath(h.native);
        if (drivePath.isEmpty()) {
            refuse(shown, QStringLiteral("lies outside every drive."));
            continue;
        }
        drivePath = p.exactPath(drivePath);
        // Folders end in a backslash, so "P:\dir" becomes "P:\dir\" and is told apart from a file.
        if (h.kind == platform::Kind::Folder && !drivePath.endsWith(QLatin1Char('\\'))) drivePath += QLatin1Char('\\');
        out.chosen << drivePath;
    }
    return out;
}

QString RefusalText(const QStringList& refused) {
    QString text;
    // With 10 refusals, the first 8 are named and the text adds "... and 2 more"; with none, only
    // the closing sentence is left.
    for (qsizetype i = 0; i < refused.size() && i < kNamedRefusals; ++i) text += refused[i] + kCrLf + kCrLf;
    if (refused.size() > kNamedRefusals)
        text += QStringLiteral("... and ") + QString::number(refused.size() - kNamedRefusals) +
                QStringLiteral(" more that cannot be taken.") + kCrLf + kCrLf;
    return text + QStringLiteral("Nothing has been selected.");
}

} // namespace CommandLine
