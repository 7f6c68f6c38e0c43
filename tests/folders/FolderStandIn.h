#pragma once
// A platform stand-in for the folder tests: the real POSIX layer underneath,
// with an invented drive list, unreadable folders, failing deletions and
// writes, a hook that runs before each folder listing, invented swap files
// and program folder, and a count of the overwrites each file got.

#include "platform/PosixPlatform.h"

#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>

class FolderStandIn : public platform::PosixPlatform {
  public:
    struct FakeDrive {
        QChar letter;
        platform::DriveKind kind;
        QString label;
    };

    FolderStandIn() {
        loadDefaultDriveMap();
        platform::install(this);
    }
    ~FolderStandIn() override { platform::install(nullptr); }

    // When set, the drive list, kinds and labels come from fakeDrives.
    bool useFakeDrives = false;
    QList<FakeDrive> fakeDrives;
    std::map<QChar, platform::DiskSpace> diskAnswers;
    QStringList deniedFolders;   // listing fails with EACCES
    QStringList undeletable;     // deletion fails with EACCES
    bool writeFailsHalfway = false; // the file is created, then the write fails with ENOSPC
    bool failRemoveTree = false;    // folder removal fails with EACCES
    std::function<void(const QString& folder)> beforeList;
    int diskQueries = 0;
    std::map<QString, platform::HostFolder> hostFolders; // upper-cased drive path without "\" at its end
    QStringList keptFolders;                             // an empty-folder removal "succeeds" but keeps them
    // The drives' facts: an ext4 disk that spins, where an overwrite in place
    // reaches everything, unless a test says otherwise.
    std::map<QChar, platform::StorageFacts> factAnswers;
    platform::StorageFacts storageFacts(QChar letter) const override {
        const auto it = factAnswers.find(letter.toUpper());
        if (it != factAnswers.end()) return it->second;
        platform::StorageFacts plain;
        plain.fileSystem = "ext4";
        plain.kind = platform::DriveKind::Fixed;
        plain.rotational = platform::Tri::Yes;
        plain.encrypted = platform::Tri::No;
        return plain;
    }
    // When set, the system's swap files in use (native paths) and the
    // program's own folder.
    std::optional<QList<QByteArray>> swapFiles;
    QString programFolderAnswer;
    // Opens for writing of each file (one per overwrite of a small file), by
    // drive path, and how many it had when its name was removed.
    std::map<QString, int> overwritesOf;
    std::map<QString, int> overwritesAtRemoval;

    QList<platform::DriveInfo> drives() const override {
        if (!useFakeDrives) return PosixPlatform::drives();
        QList<platform::DriveInfo> out;
        for (const FakeDrive& d : fakeDrives) out << platform::DriveInfo{d.letter, QStringLiteral("/"), d.label};
        return out;
    }
    platform::DriveKind driveKind(QChar letter) const override {
        if (!useFakeDrives) return PosixPlatform::driveKind(letter);
        for (const FakeDrive& d : fakeDrives)
            if (d.letter == letter.toUpper()) return d.kind;
        return platform::DriveKind::NoRoot;
    }
    QString volumeLabel(QChar letter) const override {
        if (!useFakeDrives) return PosixPlatform::volumeLabel(letter);
        for (const FakeDrive& d : fakeDrives)
            if (d.letter == letter.toUpper()) return d.label;
        return {};
    }
    bool diskSpace(QChar letter, platform::DiskSpace& space) const override {
        ++const_cast<FolderStandIn*>(this)->diskQueries;
        const auto it = diskAnswers.find(letter.toUpper());
        if (it != diskAnswers.end()) {
            space = it->second;
            return true;
        }
        if (useFakeDrives) return false;
        return PosixPlatform::diskSpace(letter, space);
    }
    bool listFolder(const QString& folder, platform::Listing& out, int& error) override {
        if (beforeList) beforeList(folder);
        if (matches(deniedFolders, folder)) {
            out = platform::Listing();
            error = EACCES;
            return false;
        }
        return PosixPlatform::listFolder(folder, out, error);
    }
    // The walks list what they hold; the same hooks apply by the path shown.
    bool listHeldFolder(const platform::HeldFolder& folder, const QString& shownPath, platform::Listing& out,
                        int& error, const std::function<void()>& progress = {}) override {
        if (beforeList) beforeList(shownPath);
        if (matches(deniedFolders, shownPath)) {
            out = platform::Listing();
            error = EACCES;
            return false;
        }
        return PosixPlatform::listHeldFolder(folder, shownPath, out, error, progress);
    }
    bool removeListedFolder(const platform::HeldFolder& parent, const platform::Entry& sub, const QString& shownPath,
                            int& error) override {
        if (matches(keptFolders, shownPath)) return true;
        if (failRemoveTree) {
            error = EACCES;
            return false;
        }
        return PosixPlatform::removeListedFolder(parent, sub, shownPath, error);
    }
    bool deleteFile(const QString& path, int& error) override {
        if (matches(undeletable, path)) {
            error = EACCES;
            return false;
        }
        return PosixPlatform::deleteFile(path, error);
    }
    bool removeFolderTree(const QString& path, int& error) override {
        if (failRemoveTree) {
            error = EACCES;
            return false;
        }
        return PosixPlatform::removeFolderTree(path, error);
    }
    bool deleteHeld(const platform::HeldFile& file, int& error) override {
        if (matches(undeletable, file.path)) {
            error = EACCES;
            return false;
        }
        if (!PosixPlatform::deleteHeld(file, error)) return false;
        overwritesAtRemoval[file.path] = overwritesOf[file.path];
        return true;
    }
    int openHeld(const platform::HeldFile& file) override {
        const int handle = PosixPlatform::openHeld(file);
        if (handle >= 0) ++overwritesOf[file.path];
        return handle;
    }
    QList<QByteArray> activeSwapFiles() const override {
        return swapFiles ? *swapFiles : PosixPlatform::activeSwapFiles();
    }
    QString programFolder() const override {
        return programFolderAnswer.isEmpty() ? PosixPlatform::programFolder() : programFolderAnswer;
    }
    platform::HostFolder hostFolder(const QString& drivePath) const override {
        const auto it = hostFolders.find(normal(drivePath));
        return it != hostFolders.end() ? it->second : PosixPlatform::hostFolder(drivePath);
    }
    bool removeEmptyFolder(const QString& path, int& error) override {
        if (matches(keptFolders, path)) return true;
        if (failRemoveTree) {
            error = EACCES;
            return false;
        }
        return PosixPlatform::removeEmptyFolder(path, error);
    }
    bool writeTextFile(const QString& path, const QByteArray& content, int& error) override {
        if (writeFailsHalfway) {
            PosixPlatform::writeTextFile(path, QByteArray(), error);
            error = ENOSPC;
            return false;
        }
        return PosixPlatform::writeTextFile(path, content, error);
    }

  private:
    static QString normal(QString p) {
        while (p.endsWith(QLatin1Char('\\'))) p.chop(1);
        return p.toUpper();
    }
    static bool matches(const QStringList& list, const QString& path) {
        for (const QString& p : list)
            if (normal(p) == normal(path)) return true;
        return false;
    }
};

// A read-only tmpfs mounted for the life of the object.
class ReadOnlyMount {
  public:
    ReadOnlyMount() {
        if (!dir_.isValid()) return;
        ok_ = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                          QStringLiteral("-o"), QStringLiteral("ro,size=64k"),
                                                          QStringLiteral("none"), dir_.path()}) == 0;
    }
    ~ReadOnlyMount() {
        if (ok_) QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
