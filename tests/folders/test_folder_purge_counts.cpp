// The folder purge's outcome states the real numbers, however many files
// failed and folders stayed: tens of thousands of them are invented by a
// stand-in, so no disk has to hold them.
#include "FolderPurgeFixture.h"
#include "InventedFolders.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In the folder `top`: `folders` empty subfolders that cannot be removed;
// or its one real file listed `files` times, every overwrite of it failing.
class ManyEntries : public InventedFolders<FolderStandIn> {
  public:
    qint64 files = 0;

    bool removeListedFolder(const platform::HeldFolder& parent, const platform::Entry& sub, const QString& shownPath,
                            int& error) override {
        if (!Invented(sub)) return FolderStandIn::removeListedFolder(parent, sub, shownPath, error);
        error = EACCES;
        return false;
    }
    qint64 writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len) override {
        return files > 0 ? -EIO : FolderStandIn::writeRepeated(handle, offset, block, blockLen, len);
    }

  protected:
    void AdjustTop(platform::Listing& listing) override {
        if (files <= 0 || listing.files.size() != 1) return;
        const platform::Entry real = listing.files.first();
        listing.files.clear();
        listing.files.reserve(files);
        for (qint64 i = 0; i < files; ++i) listing.files << real;
    }
};

class FolderCountTest : public FolderPurgeTestWith<ManyEntries> {};

} // namespace

TEST_F(FolderCountTest, OutcomeStatesEveryCountPastTheSixteenBitEdges) {
    os.top = drive.path(QStringLiteral("top\\a\\"));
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
