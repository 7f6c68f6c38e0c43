// Documents and web addresses open through the desktop's services (on Linux
// xdg-open behind Qt), answered with the codes the program has always read.
#include "platform/PosixPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

namespace platform {

namespace {

constexpr int kOpened = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoAssociation = 31;

bool IsDrivePath(const QString& target) {
    return target.size() >= 3 && target.at(0).isLetter() && target.at(0).unicode() < 128 &&
           target.at(1) == QLatin1Char(':') && target.at(2) == QLatin1Char('\\');
}

} // namespace

int PosixPlatform::openWithShell(const QString& target) {
    // The desktop's services need the program's window system; a program
    // without one has nothing to open with.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kNoAssociation;
    QUrl url;
    if (IsDrivePath(target)) {
        const QByteArray native = toNative(target);
        if (native.isEmpty()) return kPathNotFound;
        // Only a regular file reached without a link is handed on.
        switch (kind(target)) {
        case Kind::File:
            break;
        case Kind::Missing:
            return kFileNotFound;
        default:
            return kNoAssociation;
        }
        url = QUrl::fromLocalFile(QFile::decodeName(native));
    } else {
        url = QUrl(target, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()) return kFileNotFound;
    }
    return QDesktopServices::openUrl(url) ? kOpened : kNoAssociation;
}

} // namespace platform
