// Counts of a run never wrap: a purge that removes tens of thousands of
// folders says how many, whatever the number. The folders are invented by a
// stand-in, so no disk has to hold them.
#include "RunFixture.h"

#include <unistd.h>

namespace {

// Identities far from any real inode mark the invented folders.
constexpr quint64 kInvented = quint64(1) << 60;

class ManyFolders : public RunStandIn {
  public:
    QString top;          // the folder that gets `folders` empty subfolders more
    qint64 folders = 0;

    bool listHeldFolder(const platform::HeldFolder& folder, const QString& shownPath, platform::Listing& out,
                        int& error, const std::function<void()>& progress = {}) override {
        if (folder.id.ino >= kInvented) { // an invented folder is empty
            out = platform::Listing();
            return true;
        }
        if (!RunStandIn::listHeldFolder(folder, shownPath, out, error, progress)) return false;
        if (shownPath != top) return true;
        out.folders.reserve(out.folders.size() + folders);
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
        if (sub.id.ino < kInvented) return RunStandIn::openSubfolder(parent, sub, out, error);
        out.fd = ::dup(parent.fd);
        out.id = sub.id;
        out.mount = parent.mount;
        return out.fd >= 0;
    }
    bool removeListedFolder(const platform::HeldFolder& parent, const platform::Entry& sub, const QString& shownPath,
                            int& error) override {
        return sub.id.ino >= kInvented || RunStandIn::removeListedFolder(parent, sub, shownPath, error);
    }
};

class WideCountTest : public RunTestWith<ManyFolders> {};

} // namespace

TEST_F(WideCountTest, FoldersRemovedAreCountedPastEverySixteenBitEdge) {
    drive.makeFile(QStringLiteral("many/a.txt"), 3);
    os.top = drive.path(QStringLiteral("many\\"));
    for (const qint64 n : {32767, 32768, 65536, 100000}) {
        SCOPED_TRACE(n);
        os.folders = n;
        Select(drive.path(QStringLiteral("many\\")), QStringLiteral("*.*"), true);
        ScriptedMsgBox boxes;
        boxes.expect(QStringLiteral("Purge files"), {}, vbYes);
        ScriptedModal modal;
        modal.then(Confirm({QStringLiteral("chkDeleteEmptyFolders"), QStringLiteral("chkDoNotDeletePurgedFiles"),
                            QStringLiteral("chkFolderNamesOnly")}));
        Purge();
        EXPECT_EQ(report().intNumFoldersRemoved, n);
        const QString text = report().ReportText();
        EXPECT_TRUE(text.contains(QStringLiteral("Number of files *.*: 1\r\nNumber of folders removed: ") +
                                  QString::number(n) + QStringLiteral("\r\n")))
            << text.right(400).toStdString();
    }
}
