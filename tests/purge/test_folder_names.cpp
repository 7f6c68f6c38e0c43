// The names of a folder's purge, through the recording stand-in: the files
// to go get junk names before the first overwrite is flushed, the folder's
// free entry space is filled with junk entries and cleared before it, and
// whatever stays gets its own name back, the folder its times.

#include "PurgeStandIn.h"
#include "TestSupport.h"
#include "app/MainState.h"
#include "purge/FileProc.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

using Entries = platform::FolderFacts::Entries;

class FolderNamesTest : public ::testing::Test {
  protected:
    PurgeStandIn os;
    TempDrive drive{QLatin1Char('T')};
    platform::HeldFolder folder;
    platform::Listing listing;

    void SetUp() override {
        ASSERT_TRUE(drive.ok());
        Main().ClearDriveTables();
        Main().lngDriveClusterSize[size_t('T' - 'A')] = 4096;
        Main().blnPerformingSpeedTest = false;
    }
    void TearDown() override {
        os.closeFolder(folder);
        Main().ClearDriveTables();
    }
    // Files of the given names (each holding its name) in a folder, and the
    // folder held and listed as a walk holds it.
    void Make(const QString& in, const QStringList& names) {
        for (const QString& n : names) drive.makeFile(in + QLatin1Char('/') + n, n.toUtf8());
        Hold(in);
    }
    void Hold(const QString& in) {
        int error = 0;
        ASSERT_TRUE(os.openFolder(drive.path(in), folder, error));
        ASSERT_TRUE(os.listHeldFolder(folder, drive.path(in), listing, error));
    }
    // Purges the listed file as the walks do; the result code.
    qint16 PurgeListed(const platform::Entry& e) {
        platform::HeldFile held;
        int error = 0, passes = 0;
        if (!os.holdListedFile(folder, e, drive.path(e.name), held, error)) return FilePurge::PurgeCannotOpen;
        FilePurge::PassPlan plan;
        const qint16 code = FilePurge::PurgeListedFile(held, plan, {}, passes);
        os.releaseFile(held);
        return code;
    }
    QStringList Names(const QString& in) const {
        return QDir(drive.native(in)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    qint64 Written(const QString& in) const {
        struct stat st {};
        ::stat(QFile::encodeName(drive.native(in)).constData(), &st);
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    std::vector<QString> StepsStarting(const char* prefix) const {
        std::vector<QString> out;
        for (const QString& s : os.steps)
            if (s.startsWith(QLatin1String(prefix))) out.push_back(s);
        return out;
    }
    // The index in steps of the first step that starts so; -1 for none.
    int First(const char* prefix) const {
        for (size_t i = 0; i < os.steps.size(); ++i)
            if (os.steps[i].startsWith(QLatin1String(prefix))) return int(i);
        return -1;
    }
    int Last(const char* prefix) const {
        for (size_t i = os.steps.size(); i-- > 0;)
            if (os.steps[i].startsWith(QLatin1String(prefix))) return int(i);
        return -1;
    }
};

const QStringList kFive{QStringLiteral("alpha.txt"), QStringLiteral("bravo-report.doc"), QStringLiteral("c"),
                        QStringLiteral("delta delta.pdf"), QStringLiteral("echo.dat")};

// Every file to go is renamed, the free space filled and cleared, all
// before the first overwrite is flushed; each file goes under its junk
// name with no renames of its own, and the folder is flushed once at the
// end and gets its times back. Nothing outside the folder is touched.
TEST_F(FolderNamesTest, AllNamesGoBeforeTheFirstFlushAndTheFolderIsFlushedOnce) {
    drive.makeFile(QStringLiteral("other/alpha.txt"), QByteArray("beside"));
    Make(QStringLiteral("h"), kFive);
    const qint64 written = Written(QStringLiteral("h"));
    {
        FolderNames names;
        names.Hide(folder, listing, std::vector<char>(5, 1), {});
        EXPECT_GT(names.JunkMade(), 0);
        for (const platform::Entry& e : listing.files) {
            EXPECT_FALSE(e.ownNative.isEmpty());
            EXPECT_EQ(e.native.size(), FolderNames::WholeEntryLength(os.folderFacts(folder).entries,
                                                                     int(e.ownNative.size()), 255));
            EXPECT_EQ(PurgeListed(e), FilePurge::PurgeOk) << e.name.toStdString();
        }
    }
    // (The names given back at the end find the purged files gone: refused.)
    std::vector<QString> hides;
    int lastHide = -1;
    for (size_t i = 0; i < os.steps.size(); ++i)
        if (os.steps[i].startsWith(QLatin1String("hide ")) && !os.steps[i].endsWith(QLatin1String(" refused"))) {
            hides.push_back(os.steps[i]);
            lastHide = int(i);
        }
    ASSERT_EQ(hides.size(), 5u);
    for (size_t i = 0; i < hides.size(); ++i) EXPECT_TRUE(hides[i].startsWith(QStringLiteral("hide ") + kFive[int(i)] + QLatin1Char(' ')));
    // Junk made and removed, every entry of it, before the first data flush.
    EXPECT_EQ(StepsStarting("junk ").size(), StepsStarting("unjunk ").size());
    EXPECT_LT(lastHide, First("junk "));
    EXPECT_LT(Last("unjunk "), First("data "));
    EXPECT_TRUE(StepsStarting("rename ").empty()) << "no per-file hiding";
    EXPECT_EQ(StepsStarting("delete ").size(), 5u);
    EXPECT_EQ(StepsStarting("flush held folder").size(), 1u);
    EXPECT_GT(First("flush held folder"), Last("delete "));
    EXPECT_GT(First("folder times"), First("flush held folder"));
    EXPECT_EQ(os.foldersTouched.size(), 1u);
    EXPECT_EQ(os.foldersTouched.count(folder.id.ino), 1u);
    EXPECT_TRUE(Names(QStringLiteral("h")).isEmpty());
    EXPECT_EQ(Written(QStringLiteral("h")), written);
    EXPECT_EQ(Names(QStringLiteral("other")), QStringList{QStringLiteral("alpha.txt")});
}

// Stopped after two files: the three not purged have their own names back,
// with their data; no junk is left, whatever the fill had made.
TEST_F(FolderNamesTest, AStoppedPurgeGivesEveryFileNotPurgedItsNameBack) {
    Make(QStringLiteral("s"), kFive);
    {
        FolderNames names;
        names.Hide(folder, listing, std::vector<char>(5, 1), {});
        EXPECT_EQ(PurgeListed(listing.files[0]), FilePurge::PurgeOk);
        EXPECT_EQ(PurgeListed(listing.files[1]), FilePurge::PurgeOk);
        // While the purge runs, the rest stand under junk names.
        EXPECT_EQ(Names(QStringLiteral("s")).size(), 3);
        for (const QString& n : Names(QStringLiteral("s"))) EXPECT_FALSE(kFive.contains(n)) << n.toStdString();
    }
    EXPECT_EQ(Names(QStringLiteral("s")), kFive.mid(2));
    for (const QString& n : kFive.mid(2)) EXPECT_EQ(ReadNative(drive.native(QStringLiteral("s/") + n)), n.toUtf8());
}

// A file that fails gets its own name back at once, before the walk says so;
// the junk goes all the same.
TEST_F(FolderNamesTest, AFailedFileGetsItsNameBackAtOnce) {
    Make(QStringLiteral("f"), kFive);
    FolderNames names;
    names.Hide(folder, listing, std::vector<char>(5, 1), {});
    os.failDeletes = 100;
    EXPECT_EQ(PurgeListed(listing.files[3]), FilePurge::PurgeNotDeleted);
    os.failDeletes = 0;
    EXPECT_TRUE(Names(QStringLiteral("f")).contains(QStringLiteral("delta delta.pdf")));
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(PurgeListed(listing.files[i]), FilePurge::PurgeOk);
    names.Finish();
    EXPECT_EQ(Names(QStringLiteral("f")), QStringList{QStringLiteral("delta delta.pdf")});
    EXPECT_EQ(StepsStarting("junk ").size(), StepsStarting("unjunk ").size());
}

// A junk entry that cannot be made ends the fill, and what was made goes;
// a rename that fails leaves that file its own name and per-file hiding.
TEST_F(FolderNamesTest, AFillOrARenameThatFailsLeavesNothingBehind) {
    Make(QStringLiteral("j"), kFive);
    os.failJunkCall = 3;
    {
        FolderNames names;
        names.Hide(folder, listing, std::vector<char>(5, 1), {});
        EXPECT_EQ(StepsStarting("junk ").size(), 2u);
        EXPECT_EQ(StepsStarting("unjunk ").size(), 2u);
    }
    EXPECT_EQ(Names(QStringLiteral("j")), kFive) << "names back, nothing made is left";

    os.steps.clear();
    os.failListedRenames = true;
    os.closeFolder(folder);
    Hold(QStringLiteral("j"));
    {
        FolderNames names;
        names.Hide(folder, listing, std::vector<char>(5, 1), {});
        EXPECT_TRUE(StepsStarting("junk ").empty()) << "nothing renamed, nothing to cover";
        EXPECT_EQ(PurgeListed(listing.files[0]), FilePurge::PurgeOk);
    }
    EXPECT_FALSE(StepsStarting("rename ").empty()) << "its own per-file hiding";
    EXPECT_EQ(Names(QStringLiteral("j")), kFive.mid(1));
}

// Junk names never meet a name that is there: every one-character name but
// two is taken, and the two one-character files to go must find those.
TEST_F(FolderNamesTest, JunkNamesNeverReplaceAName) {
    QStringList taken;
    for (char c : QByteArray("0123456789abcdefghijklmnopqrstuvwxyz"))
        if (c != 'q' && c != 'w') taken << QString(QLatin1Char(c));
    for (const QString& n : taken) drive.makeFile(QStringLiteral("one/") + n, QByteArray("keep ") + n.toLatin1());
    drive.makeFile(QStringLiteral("one/Q"), QByteArray("go"));
    drive.makeFile(QStringLiteral("one/W"), QByteArray("go"));
    Hold(QStringLiteral("one"));
    std::vector<char> chosen(size_t(listing.files.size()));
    for (qsizetype i = 0; i < listing.files.size(); ++i) chosen[size_t(i)] = listing.files[i].name.size() == 1 &&
                                                                           listing.files[i].name.at(0).isUpper();
    {
        FolderNames names;
        names.Hide(folder, listing, chosen, {});
        for (qsizetype i = 0; i < listing.files.size(); ++i)
            if (chosen[size_t(i)]) {
                EXPECT_EQ(PurgeListed(listing.files[i]), FilePurge::PurgeOk);
            }
    }
    EXPECT_EQ(Names(QStringLiteral("one")), taken);
    for (const QString& n : taken) EXPECT_EQ(ReadNative(drive.native(QStringLiteral("one/") + n)), QByteArray("keep ") + n.toLatin1());
}

// The only file of its folder to go keeps its own per-file hiding.
TEST_F(FolderNamesTest, TheOnlyFileToGoIsHiddenByItself) {
    Make(QStringLiteral("o"), kFive);
    std::vector<char> one(5);
    one[1] = 1;
    {
        FolderNames names;
        names.Hide(folder, listing, one, {});
        EXPECT_TRUE(StepsStarting("hide ").empty());
        EXPECT_EQ(PurgeListed(listing.files[1]), FilePurge::PurgeOk);
    }
    EXPECT_FALSE(StepsStarting("rename ").empty());
    EXPECT_TRUE(StepsStarting("junk ").empty());
    QStringList left = kFive;
    left.removeAt(1);
    EXPECT_EQ(Names(QStringLiteral("o")), left);
}

// Subfolders removed through the walk's names: one emptied goes under a junk
// name, one that still holds a file keeps its own; the parent keeps its
// times.
TEST_F(FolderNamesTest, RemovedFoldersGoUnderJunkNamesAndOthersKeepTheirs) {
    drive.makeFolder(QStringLiteral("p/empty-one"));
    drive.makeFile(QStringLiteral("p/full-one/kept.txt"), 3);
    Hold(QStringLiteral("p"));
    const qint64 written = Written(QStringLiteral("p"));
    {
        WalkNames names;
        names.Enter(0);
        for (const platform::Entry& sub : listing.folders) {
            int error = 0;
            names.Enter(1);
            EXPECT_EQ(names.Back(0, folder, sub, drive.path(QStringLiteral("p\\") + sub.name), true, error),
                      sub.name == QLatin1String("empty-one"))
                << sub.name.toStdString();
        }
    }
    EXPECT_EQ(Names(QStringLiteral("p")), QStringList{QStringLiteral("full-one")});
    EXPECT_EQ(Names(QStringLiteral("p/full-one")), QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(Written(QStringLiteral("p")), written);
    const std::vector<QString> hides = StepsStarting("hide ");
    ASSERT_EQ(hides.size(), 3u) << "both renamed before their removal, one renamed back";
    EXPECT_TRUE(hides[0].startsWith(QStringLiteral("hide empty-one ")));
    EXPECT_TRUE(hides[2].endsWith(QStringLiteral(" full-one")));
}

TEST(FolderNamesLengths, JunkNamesFillTheirEntriesAndTheFillHalvesDown) {
    struct Case {
        Entries entries;
        int length, whole;
        std::vector<int> fill;
    };
    const Case cases[] = {
        {Entries::Ext, 13, 16, {16, 4}},      // 24-byte entries, then 12
        {Entries::Ext, 39, 40, {40, 16, 4}},  // 48, 24, 12
        {Entries::Xfs, 13, 20, {20, 4}},      // 32, 16: no byte of padding left
        {Entries::Xfs, 39, 44, {44, 12, 4}},  // 56, 24, 16
        {Entries::Fat, 13, 13, {13}},         // one long-name slot each
        {Entries::Fat, 40, 40, {40, 13}},     // four slots and a short entry, then one
        {Entries::Plain, 10, 10, {10, 5, 2, 1}},
        {Entries::Xfs, 254, 255, {255, 124, 52, 20, 4}}, // never past the longest name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderNames::WholeEntryLength(c.entries, c.length, 255), c.whole) << c.length;
        EXPECT_EQ(FolderNames::FillLengths(c.entries, c.length, 255), c.fill) << c.length;
    }
}

} // namespace
