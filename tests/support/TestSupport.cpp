/*
 * Replaces the program's message boxes, modal dialogs and file choosers with scripts that are used
 * up in order, and maps temporary folders to drive letters. Each scripted object installs its
 * handler when built and, when destroyed, restores the previous handler or uninstalls it, so
 * lifetimes must nest. Script steps left over at destruction are reported as failures. TempDrive
 * maps a letter for its lifetime and at the end empties its folder by raw names. The other helpers
 * check whether a tmpfs mount works, change a path's mode for one scope, and read a file's bytes.
 */
#include "TestSupport.h"

#include "support/ModalUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ScriptedMsgBox::ScriptedMsgBox() {
    // Every box is recorded before it is checked, so seen() also holds unexpected ones.
    previous_ = SetMsgBoxHandler([this](const QString& prompt, int flags, const QString& title) {
        seen_.push_back({prompt, flags, title});
        if (script_.empty()) {
            ADD_FAILURE() << "Unexpected message box \"" << title.toStdString() << "\": " << prompt.toStdString();
            // The low three bits of the flags hold the button set. An unexpected Yes/No or
            // Yes/No/Cancel box is answered No, and any other box is answered Cancel.
            return (flags & 7) == vbYesNo || (flags & 7) == vbYesNoCancel ? int(vbNo) : int(vbCancel);
        }
        Step step = script_.front();
        script_.pop_front();
        EXPECT_EQ(title.toStdString(), step.title.toStdString()) << "text: " << prompt.toStdString();
        // An empty scripted prompt skips the text check, and a negative flags value skips the
        // flags check.
        if (!step.prompt.isEmpty()) {
            EXPECT_EQ(prompt.toStdString(), step.prompt.toStdString());
        }
        if (step.flags >= 0) {
            EXPECT_EQ(flags, step.flags) << "text: " << prompt.toStdString();
        }
        return step.answer;
    });
}

// Restores the handler that was installed before, so nested scripts must be destroyed in reverse
// order.
ScriptedMsgBox::~ScriptedMsgBox() {
    for (const Step& s : script_)
        ADD_FAILURE() << "Expected message box not shown: \"" << s.title.toStdString() << "\": "
                      << s.prompt.toStdString();
    SetMsgBoxHandler(previous_);
}

ScriptedMsgBox& ScriptedMsgBox::expect(const QString& title, const QString& prompt, int answer, int flags) {
    script_.push_back({title, prompt, answer, flags});
    return *this;
}

ScriptedModal::ScriptedModal() {
    previous_ = SetModalHandler([this](QDialog* dialog) {
        if (script_.empty()) {
            ADD_FAILURE() << "Unexpected dialog \"" << dialog->windowTitle().toStdString() << "\" ("
                          << dialog->objectName().toStdString() << ")";
            dialog->hide();
            return;
        }
        // The step is taken off the script before it is called, so a dialog that the step itself
        // opens gets the next step.
        Step step = std::move(script_.front());
        script_.pop_front();
        step(dialog);
    });
}

ScriptedModal::~ScriptedModal() {
    if (!script_.empty()) ADD_FAILURE() << script_.size() << " scripted dialog(s) were not shown";
    SetModalHandler(previous_);
}

ScriptedModal& ScriptedModal::then(Step step) {
    script_.push_back(std::move(step));
    return *this;
}

// Uninstalling passes nullptr rather than a previous set of dialogs, so these objects cannot nest.
ScriptedFileDialogs::ScriptedFileDialogs() { InstallFileDialogs(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() {
    if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " scripted file chooser answer(s) unused";
    InstallFileDialogs(nullptr);
}
ScriptedFileDialogs& ScriptedFileDialogs::answer(const QString& drivePath) {
    answers_.push_back(drivePath);
    return *this;
}
// Every title is recorded, unexpected ones too; an unscripted chooser returns an empty path.
QString ScriptedFileDialogs::next(const QString& title) {
    titles << title;
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected file chooser \"" << title.toStdString() << "\"";
        return {};
    }
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}
// The suggested file name is recorded among the starting folders.
QString ScriptedFileDialogs::openFile(QWidget*, const QString& title, const QString& fileName, const QString&) {
    startFolders << fileName;
    return next(title);
}
QString ScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& fileName, const QString&) {
    startFolders << fileName;
    return next(title);
}
QString ScriptedFileDialogs::browseForFolder(QWidget*, const QString& prompt, const QString& startFolder) {
    startFolders << startFolder;
    return next(prompt);
}

// The folder is created from a unique template under nativeBase, or under the system temporary
// folder. The letter is mapped only if the folder was created.
TempDrive::TempDrive(QChar letter, const QString& nativeBase)
    : letter_(letter.toUpper()),
      dir_(nativeBase.isEmpty() ? QDir::tempPath() + QStringLiteral("/veldrane-test-XXXXXX")
                                : nativeBase + QStringLiteral("/veldrane-test-XXXXXX")) {
    if (dir_.isValid()) platform::current().mapDrive(letter_, dir_.path());
}

namespace {

// Removes what a folder holds by the names' own bytes: QDir cannot remove a
// name that is not valid in the locale's encoding. Links are removed, never
// followed.
void RemoveContents(int folder) {
    // On success fdopendir takes over the descriptor and closedir releases it later; on failure
    // the descriptor is closed here.
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        // Uses the entry's own status, without following links, so a link to a folder is unlinked,
        // never entered.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(::dirfd(dir), e->d_name, 0700, 0);
            const int sub = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Empties the subfolder first, because only an empty folder can be removed; failures
            // are ignored.
            if (sub >= 0) RemoveContents(sub);
            ::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
}

} // namespace

// The letter is unmapped even if the folder was never made. The emptied folder itself is removed
// when dir_ is destroyed after this body.
TempDrive::~TempDrive() {
    platform::current().unmapDrive(letter_);
    if (!dir_.isValid()) return;
    const int root = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root >= 0) RemoveContents(root);
}

// For example "notes/a.txt" on T gives T:\notes\a.txt.
QString TempDrive::path(const QString& relative) const {
    QString r = relative;
    r.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString(letter_) + QStringLiteral(":\\") + r;
}

// An empty relative path gives the folder itself.
QString TempDrive::native(const QString& relative) const {
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + r;
}

QString TempDrive::makeFile(const QString& relative, qint64 size, char fill) const {
    // The size is cast to int, so only sizes that fit in an int can be built.
    return makeFile(relative, QByteArray(static_cast<int>(size), fill));
}

QString TempDrive::makeFile(const QString& relative, const QByteArray& content) const {
    const QString n = native(relative);
    // Creates the parent folders first, so nested fixture paths need no separate makeFolder.
    QDir().mkpath(QFileInfo(n).path());
    QFile f(n);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        ADD_FAILURE() << "cannot write fixture " << n.toStdString();
    return path(relative);
}

QString TempDrive::makeFolder(const QString& relative) const {
    QDir().mkpath(native(relative));
    return path(relative);
}

// Only root can mount. The check mounts a 64 KB tmpfs on a temporary folder and unmounts it again.
bool CanMount() {
    if (::geteuid() != 0) return false;
    QTemporaryDir d;
    if (!d.isValid()) return false;
    const int rc = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=64k"), QStringLiteral("none"), d.path()});
    if (rc != 0) return false;
    QProcess::execute(QStringLiteral("umount"), {d.path()});
    return true;
}

bool IsRoot() { return ::geteuid() == 0; }

WithMode::WithMode(const QString& nativePath, unsigned mode) : path_(QFile::encodeName(nativePath)) {
    struct stat st {};
    // The mode is read without following links; if it cannot be read, nothing is changed or
    // restored.
    if (::lstat(path_.constData(), &st) != 0) return;
    old_ = st.st_mode & 07777;
    ok_ = ::chmod(path_.constData(), mode_t(mode)) == 0;
}

WithMode::~WithMode() {
    // Restores the old permission bits only if the change succeeded.
    if (ok_) ::chmod(path_.constData(), mode_t(old_));
}

QByteArray ReadNative(const QString& nativePath) {
    QFile f(nativePath);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
