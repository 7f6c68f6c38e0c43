// The verdicts and the read-back as the user meets them: the confirmation
// dialog, the listing and the purge report.
#include "RunFixture.h"

#include "purge/PurgeVerdict.h"

#include <unistd.h>

namespace {

class ProofReportTest : public RunTest {
  protected:
    // Builds the facts for a fixed, unencrypted drive with the given file system and rotational
    // answer; every other field keeps its default.
    static platform::StorageFacts Facts(const char* fs, platform::Tri rotational) {
        platform::StorageFacts f;
        f.fileSystem = fs;
        f.kind = platform::DriveKind::Fixed;
        f.rotational = rotational;
        f.encrypted = platform::Tri::No;
        return f;
    }
};

} // namespace

// Said beside the texts, never inside them: the report is what it was.
TEST_F(ProofReportTest, DriveVerdictInTheDialogAndBesideBothReports) {
    drive.makeFile(QStringLiteral("d/a.txt"), 4);
    // "said" is the copy-on-write sentence that the btrfs drive should bring up.
    const QString said = PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite);
    struct Case {
        const char* fs;
        platform::Tri rotational;
        QString verdict;
    };
    // A btrfs drive shows the copy-on-write verdict, while ext4 shows none and hides the label.
    for (const Case& c : {Case{"btrfs", platform::Tri::Yes, said}, Case{"ext4", platform::Tri::Yes, QString()}}) {
        os.factAnswers[QLatin1Char('T')] = Facts(c.fs, c.rotational);
        Select(drive.path(QStringLiteral("d\\")), QStringLiteral("*.*"), false);
        // This lists a single folder without subfolders, so no message box is asked.
        List();
        EXPECT_EQ(report().lblVerdict->text(), c.verdict) << c.fs;
        EXPECT_EQ(report().lblVerdict->isVisibleTo(&report()), !c.verdict.isEmpty()) << c.fs;
        // In both cases the verdict stays out of the report text itself.
        EXPECT_FALSE(report().ReportText().contains(said)) << c.fs;
    }
    os.factAnswers[QLatin1Char('T')] = Facts("btrfs", platform::Tri::Yes);
    Select(drive.path(QStringLiteral("d\\")), QStringLiteral("a.txt"), false);
    ScriptedModal modal;
    QString shown;
    modal.then(Confirm({}, true, [&shown](frmPurgeConfirmation& c) {
        // The text is recorded only when the label is shown, so an empty "shown" would mean the
        // dialog hid it.
        if (c.lblVerdict->isVisible()) shown = c.lblVerdict->text();
        // Below the message, above the options.
        EXPECT_GE(c.lblVerdict->y(), c.lblMessage->geometry().bottom());
        EXPECT_LT(c.lblVerdict->geometry().bottom(), c.chkConfirmFiles->y());
    }));
    Purge();
    EXPECT_TRUE(modal.allShown());
    EXPECT_EQ(shown, said);
    // After the purge the report's own label carries the same verdict.
    EXPECT_EQ(report().lblVerdict->text(), said);
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("a.txt (4 bytes) purging purged\r\n")))
        << report().ReportText().toStdString();
    EXPECT_FALSE(report().ReportText().contains(said));
}

TEST_F(ProofReportTest, VerifiedPurgeAndTheHardLinkNote) {
    drive.makeFile(QStringLiteral("p/a.txt"), 4);
    drive.makeFile(QStringLiteral("p/b.txt"), 6);
    // A hard link outside p gives b.txt a second name, which is what brings up the query and the
    // note.
    ASSERT_EQ(::link(QFile::encodeName(drive.native(QStringLiteral("p/b.txt"))).constData(),
                     QFile::encodeName(drive.native(QStringLiteral("elsewhere.txt"))).constData()),
              0);
    Select(drive.path(QStringLiteral("p\\")), QStringLiteral("*.*"), false);
    ScriptedModal modal;
    QCheckBox* verify = confirmation().chkVerifyLastOverwrite;
    modal.then(Confirm({QStringLiteral("chkVerifyLastOverwrite")}, true, [](frmPurgeConfirmation& c) {
        // The new box sits in the reading order: below the other options, above the buttons.
        EXPECT_GT(c.chkVerifyLastOverwrite->y(), c.chkDoNotDeletePurgedFiles->y());
        EXPECT_LT(c.chkVerifyLastOverwrite->y(), c.cmdDoPurge->y());
    }));
    // The box starts unchecked when the run begins; the scripted step checks it.
    EXPECT_FALSE(verify->isChecked()); // off unless chosen
    // A file with other names is purged only with the user's word.
    ScriptedMsgBox boxes;
    // The "Purge query" about the linked file is answered Yes, so b.txt is purged.
    boxes.expect(QStringLiteral("Purge query"), {}, vbYes);
    Purge();
    EXPECT_TRUE(modal.allShown());
    EXPECT_TRUE(boxes.allShown());
    EXPECT_TRUE(confirmation().blnVerifyLastOverwrite);
    const QString note = PurgeVerdict::Text(PurgeVerdict::Sentence::HardLinks);
    // Both files are read back as verified, and only b.txt gets the hard-link note on its line.
    EXPECT_TRUE(report().ReportText().contains(QStringLiteral("\r\na.txt (4 bytes) purging purged (verified)\r\n"
                                                              "b.txt (6 bytes) purging purged (verified); note: ") +
                                               note + QStringLiteral("\r\n")))
        << report().ReportText().toStdString();
    // The purge removes only the name inside p; the other name remains as a file.
    EXPECT_EQ(os.kind(drive.path(QStringLiteral("elsewhere.txt"))), platform::Kind::File);
    EXPECT_TRUE(QDir(drive.native(QStringLiteral("p"))).entryList(QDir::Files).isEmpty());
}
