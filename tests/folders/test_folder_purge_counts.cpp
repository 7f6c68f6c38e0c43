// The folder purge's outcome states the real numbers, however many files
// failed and folders stayed: tens of thousands of them are invented by a
// stand-in, so no disk has to hold them.
#include "FolderPurgeFixture.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint64 kInvented = quint64(1) << 60;

// In the folder named `in`: `folders` empty subfolders that cannot be
// removed; or its one real file listed `files` times, every overwrite of it
// failing.
class ManyEntries : public FolderStandIn {
  public:
    QString in;
    qint64 folders = 0;
    qint64 files = 0;

    bool listHeldFolder(const platform::HeldFolder& folder, const QString& shownPath, platform::Listing& out,
                        int& error, const std::function<void()>& progress = {}) override {
        if (folder.id.ino >= kInvented) {
            out = platform::Listing();
            return true;
        }
        if (!FolderStandIn::listHeldFolder(folder, shownPath, out, error, progress)) return false;
        if (shownPath != in) return true;
        if (files > 0 && out.files.size() == 1) {
            const platform::Entry real = out.files.first();
            out.files.clear();
            out.files.reserve(files);
            for (qint64 i = 0; i < files; ++i) out.files << real;
        }
        for (qint64 i = 0; i < folders; ++i) {
            platform::Entry e;
            e.name = QStringLiteral("e%1").arg(i);
            e.native = e.name.toLatin1();
            e.id = {folder.id.dev, kInvented + quint64(i), true};
            out.folders << e;
        }
        return true;
    }
    bool openSubfolder(const platform::HeldFolder& parent, const platform::Entry& sub, platform::HeldFolder& out,
                       int& error) override {
        if (sub.id.ino < kInvented) return FolderStandIn::openSubfolder(parent, sub, out, error);
        out.fd = ::dup(parent.fd);
        out.id = sub.id;
        out.mount = parent.mount;
        return out.fd >= 0;
    }
    bool removeListedFolder(const platform::HeldFolder& parent, const platform::Entry& sub, const QString& shownPath,
                            int& error) override {
        if (sub.id.ino < kInvented) return FolderStandIn::removeListedFolder(parent, sub, shownPath, error);
        error = EACCES;
        return false;
    }
    qint64 writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len) override {
        return files > 0 ? -EIO : FolderStandIn::writeRepeated(handle, offset, block, blockLen, len);
    }
};

class FolderCountTest : public FolderPurgeTestWith<ManyEntries> {};

} // namespace

TEST_F(FolderCountTest, OutcomeStatesEveryCountPastTheSixteenBitEdges) {
    os.in = drive.path(QStringLiteral("top\\a\\"));
    qint64 errorBoxes = 0;
    QString outcome;
    const MsgBoxHandler previous = SetMsgBoxHandler([&](const QString& prompt, int, const QString&) {
        if (prompt.startsWith(QStringLiteral("An error (-3) has been reported."))) ++errorBoxes;
        else if (prompt.contains(QStringLiteral("could not be"))) outcome = prompt;
        return int(vbOK);
    });
    for (const qint64 n : {32767, 32768, 65536, 100000}) {
        SCOPED_TRACE(n);
        errorBoxes = 0;
        // Folders that stay, beside a file that goes; then files that fail
        // (the real one is kept, so its folder stays too).
        drive.makeFile(QStringLiteral("top/a/x.bin"), 10);
        os.folders = n;
        os.files = 0;
        Run(QStringLiteral("top"), {QStringLiteral("a")});
        EXPECT_EQ(form->intFoldersNotRemoved, n);
        EXPECT_EQ(outcome, QString::number(n) + QStringLiteral(" folders could not be removed."));

        drive.makeFile(QStringLiteral("top/a/x.bin"), 10);
        os.folders = 0;
        os.files = n;
        Run(QStringLiteral("top"), {QStringLiteral("a")});
        EXPECT_EQ(form->lngFolderPurgeCount, n);
        EXPECT_EQ(errorBoxes, n);
        EXPECT_EQ(outcome, QString::number(n) + QStringLiteral(" files could not be deleted\r\nand 1 folder could not "
                                                              "be removed."));
    }
    SetMsgBoxHandler(previous);
}
