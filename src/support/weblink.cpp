/*
 * Opens link targets with the platform shell and turns a failed open into message text.
 * IsWebAddress decides whether a string is a web address. LinkTarget passes such an address
 * through or joins a bare name to the program folder's drive path, and HelpFile applies it to the
 * shipped help. MakerSite returns that help's file name, which is no web address, so callers show
 * the help instead.
 */
#include "support/weblink.h"

#include "platform/Platform.h"
#include "support/Seams.h"

#include <algorithm>

namespace weblink {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kHelpFileName = QStringLiteral("vq_help.txt");
} // namespace

QString LaunchErrorText(int code, const QString& target) {
    QString text = QStringLiteral("Error launching web browser, error code = ") + QString::number(code) +
                   QLatin1Char('.');
    switch (code) {
    case 31: {
        // The extension of the last path component, whichever separator the
        // target uses.
        const qsizetype slash = std::max(target.lastIndexOf(QLatin1Char('\\')), target.lastIndexOf(QLatin1Char('/')));
        const QString last = target.mid(slash + 1);
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toLower();
        text += kCrLf + kCrLf + QStringLiteral("File extension '") + extension +
                QStringLiteral("' is not associated with any application program.");
        break;
    }
    case 8:
        text += kCrLf + kCrLf + QStringLiteral("Out of memory.");
        break;
    case 2:
        text += kCrLf + kCrLf + QStringLiteral("Please try once more.");
        break;
    default:
        break;
    }
    return text;
}

void OpenWithShell(const QString& target) {
    const int code = platform::current().openWithShell(target);
    // Result codes of 33 and above count as success. Anything lower, including a negative one,
    // gets the message box.
    if (code >= 33) return;
    MsgBox(LaunchErrorText(code, target), vbOKOnly | vbExclamation, QStringLiteral("Cannot launch web browser"));
}

bool IsWebAddress(const QString& text) {
    return text.contains(QStringLiteral("://")) || text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

QString LinkTarget(const QString& addressOrFile) {
    if (IsWebAddress(addressOrFile)) return addressOrFile;
    platform::Platform& p = platform::current();
    QString folder = p.toDrivePath(p.programFolder());
    if (folder.isEmpty()) return {};
    // The backslash is added only when missing, so a folder that is already a root such as "C:\"
    // is not doubled.
    if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    return folder + addressOrFile;
}

QString HelpFile() { return LinkTarget(kHelpFileName); }

QString MakerSite() { return kHelpFileName; }

} // namespace weblink
