// Counts of a run never wrap: a purge that removes tens of thousands of
// folders says how many, whatever the number. The folders are invented by a
// stand-in, so no disk has to hold them.
#include "InventedFolders.h"
#include "RunFixture.h"

#include <unistd.h>

namespace {

// In the folder `top`: `folders` empty subfolders more, each removed.
class ManyFolders : public InventedFolders<RunStandIn> {
  public:
    bool removeListedFolder(const platform::HeldFolder& parent, const platform::Entry& sub, const QString& shownPath,
                            int& error) override {
        return Invented(sub) || RunStandIn::removeListedFolder(parent, sub, shownPath, error);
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
