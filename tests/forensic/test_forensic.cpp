// Forensics on real file-system images: files full of unique markers, under
// names of unique tokens, are purged three ways (the engine folder by
// folder, the report window's walk, and "Purge folders", which removes the
// folders too), the image is unmounted and scanned raw. Beside it the same
// files on copies of the image: removed by `shred -u` and by a plain removal
// (markers and names stay: the scan can fail). Needs root, loop devices and
// the file-system tools; skips itself otherwise.
//
// A name counts where its bytes stand anywhere in the image; apart from that
// the scan tells the names that stand in what was written during or after
// the purge (the bytes around them differ from the image before), and those
// outside the journal or log. What the journal took before the purge (when
// the files were made) lies beyond any purge until the journal comes round.
#include "TestSupport.h"

#include "app/MainState.h"
#include "app/frmMain.h"
#include "platform/PosixPlatform.h"
#include "purge/ClusterSize.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "run/PurgeOptions.h"
#include "run/frmReport.h"
#include "speed/FreeNames.h"
#include "speed/FreeSpace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <unistd.h>

namespace {

// A hundred files each through the engine, the report window's walk and
// "Purge folders"; then the folders that "Purge folders" removes.
constexpr int kPerWay = 100;
constexpr int kFiles = 3 * kPerWay;
constexpr int kSelected = 4;              // selected folders, each with one folder below
constexpr int kFolders = 2 * kSelected;   // folder names q300- to q307-
constexpr int kInSelected = 20;           // files in each selected folder, the rest below it
constexpr int kRecord = 64;               // one marker per 64 bytes of a file

struct Fs {
    const char* name;
    const char* kernel; // its name in /proc/filesystems
    qint64 imageMiB;
    QStringList mkfs;   // the image path follows
    bool inPlace;       // an overwrite in place reaches the data
    bool fat;           // FAT: through fusefat where the kernel has no vfat
    // The file system frees a folder's blocks without writing them back
    // (xfs), so what they held before the purge stays in free space.
    bool freesUnwritten;
};

// Test names and messages show the kind, not the record's bytes.
void PrintTo(const Fs& fs, std::ostream* out) { *out << fs.name; }

bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return false;
    p.waitForFinished(timeoutMs);
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() ||
                                     QFileInfo::exists(QStringLiteral("/usr/sbin/") + QLatin1String(tool)) ||
                                     QFileInfo::exists(QStringLiteral("/sbin/") + QLatin1String(tool)); }

QString Tool(const char* tool) {
    for (const char* dir : {"/usr/sbin/", "/sbin/"})
        if (QFileInfo::exists(QLatin1String(dir) + QLatin1String(tool))) return QLatin1String(dir) + QLatin1String(tool);
    return QString::fromLatin1(tool);
}

bool KernelHas(const QByteArray& fs) {
    QFile f(QStringLiteral("/proc/filesystems"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.trimmed().endsWith(fs) && line.trimmed().split('\t').last() == fs) return true;
    return false;
}

// A mounted image; unmounted (and its loop device freed) however the test ends.
class Mounted {
  public:
    Mounted(const QString& image, const QString& point, bool fuse) : image_(image), point_(point), fuse_(fuse) {
        QDir().mkpath(point);
        ok_ = fuse ? RunTool(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, point})
                   : RunTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, point});
    }
    ~Mounted() { unmount(); }
    bool ok() const { return ok_; }
    // A mount can be busy for a moment after the last file closed (another
    // test's tools, the FUSE daemon's own work): tried again for a while.
    bool unmount() {
        if (!ok_) return true;
        for (int attempt = 0; attempt < 40 && ok_; ++attempt) {
            ::sync();
            const bool done = fuse_ ? RunTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), point_})
                                    : RunTool(QStringLiteral("umount"), {point_});
            if (done) ok_ = false;
            else QThread::msleep(250);
        }
        // The FUSE daemon writes the image until it has ended.
        for (int wait = 0; !ok_ && fuse_ && wait < 200 && DaemonRunning(); ++wait) QThread::msleep(50);
        return !ok_;
    }

  private:
    bool DaemonRunning() const {
        const QByteArray image = QFile::encodeName(image_);
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmd(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!cmd.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = cmd.readAll();
            if (line.contains("fusefat") && line.contains(image)) return true;
        }
        return false;
    }
    QString image_;
    QString point_;
    bool fuse_ = false;
    bool ok_ = false;
};

struct Planted {
    QString folder; // relative to the image's root, with "/"
    QString name;
    qint64 length = 0; // after the cut
    bool cut = false;
};

QByteArray Marker(int file, qint64 offset) {
    char head[kRecord + 1];
    std::snprintf(head, sizeof head, "<VQM f=%03d o=%09lld>", file, static_cast<long long>(offset));
    QByteArray r(head);
    r.append(QByteArray(kRecord - r.size(), '#'));
    return r;
}

QByteArray Content(int file, qint64 length) {
    QByteArray out;
    out.reserve(length + kRecord);
    for (qint64 o = 0; o < length; o += kRecord) out += Marker(file, o);
    out.truncate(length);
    return out;
}

// The first five characters of a name are its own (q017-...). Names are of
// 13 characters at most: fusefat loses track of a long name whose entries
// span two clusters that do not follow each other (it frees part of them),
// and one long-name entry holds 13.
QString Token(int n) { return QStringLiteral("q%1-").arg(n, 3, 10, QLatin1Char('0')); }
QString FileName(int file) { return Token(file) + QStringLiteral("name.dat"); }
QString FolderName(int folder) { return Token(kFiles + folder) + QStringLiteral("folder"); }

void WriteFile(const QString& path, const QByteArray& data, qint64 cutTo) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
    f.flush();
    ::fsync(f.handle());
    if (cutTo >= 0) {
        ASSERT_TRUE(f.resize(cutTo));
        ::fsync(f.handle());
    }
}

using Ranges = std::vector<std::pair<qint64, qint64>>;

// ranges: in order, as the file systems' tools list them.
bool Within(const Ranges& ranges, qint64 at) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(at, std::numeric_limits<qint64>::max()));
    return it != ranges.begin() && at < std::prev(it)->second;
}

// Where the journal or log lies in the image, by the file system's own tools.
Ranges JournalOf(const Fs& fs, const QString& image, qint64 blockSize, bool& known) {
    Ranges out;
    QString text;
    known = false;
    if (QString::fromLatin1(fs.kernel) == QLatin1String("ext4")) {
        if (!RunTool(Tool("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks <8>"), image}, &text)) return out;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 block = word.toLongLong(&ok);
            if (!ok) continue;
            if (!out.empty() && out.back().second == block * blockSize) out.back().second += blockSize;
            else out.push_back({block * blockSize, (block + 1) * blockSize});
        }
    } else if (QString::fromLatin1(fs.kernel) == QLatin1String("xfs")) {
        if (!RunTool(Tool("xfs_db"), {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("sb 0"), QStringLiteral("-c"),
                                      QStringLiteral("p logstart logblocks agblocks agblklog blocksize"), image},
                     &text))
            return out;
        std::map<QString, qint64> v;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList kv = line.split(QStringLiteral(" = "));
            if (kv.size() == 2) v[kv[0].trimmed()] = kv[1].trimmed().toLongLong();
        }
        const qint64 agBits = v[QStringLiteral("agblklog")], start = v[QStringLiteral("logstart")];
        const qint64 block = v[QStringLiteral("blocksize")];
        const qint64 at = ((start >> agBits) * v[QStringLiteral("agblocks")] + (start & ((qint64(1) << agBits) - 1))) * block;
        if (block > 0) out.push_back({at, at + v[QStringLiteral("logblocks")] * block});
    } else {
        known = true; // no journal
        return out;
    }
    known = !out.empty();
    return out;
}

// The image's bytes, scanned for markers and name tokens.
struct Scan {
    int inReach = 0;    // markers within what a purge overwrites (data and own slack)
    int freedByCut = 0; // markers in clusters the cut gave back before the purge
    int names = 0;      // names (files and folders) standing anywhere
    int written = 0;    // ... in bytes written during or after the purge
    int outside = 0;    // ... outside the journal or log
};

// Calls found(n, at) for every name token "qNNN-" in the bytes, as bytes
// or as UTF-16 (FAT's long names).
template <class Found>
void ForEachNameToken(const char* c, qint64 size, Found found) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    for (const char* p = static_cast<const char*>(std::memchr(c, 'q', size_t(size))); p;
         p = static_cast<const char*>(std::memchr(p + 1, 'q', size_t(size - (p + 1 - c))))) {
        const qint64 at = p - c;
        if (at + 5 <= size && digit(p[1]) && digit(p[2]) && digit(p[3]) && p[4] == '-')
            found((p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'), at);
        else if (at + 10 <= size && !p[1] && digit(p[2]) && !p[3] && digit(p[4]) && !p[5] && digit(p[6]) && !p[7] &&
                 p[8] == '-' && !p[9])
            found((p[2] - '0') * 100 + (p[4] - '0') * 10 + (p[6] - '0'), at);
    }
}

// before: the image as it was before the purge (empty: not compared).
Scan ScanImage(const QString& image, const std::vector<Planted>& files, qint64 cluster, const QString& before,
               const Ranges& journal) {
    Scan s;
    QFile f(image), b(before);
    if (!f.open(QIODevice::ReadOnly)) return s;
    const qint64 size = f.size();
    const uchar* all = f.map(0, size);
    const uchar* old = !before.isEmpty() && b.open(QIODevice::ReadOnly) && b.size() == size ? b.map(0, size) : nullptr;
    if (!all) return s;
    const char* c = reinterpret_cast<const char*>(all);
    const QByteArray head("<VQM f=");
    for (const char* p = static_cast<const char*>(memmem(c, size_t(size), head.constData(), size_t(head.size()))); p;
         p = static_cast<const char*>(memmem(p + 1, size_t(size - (p + 1 - c)), head.constData(), size_t(head.size())))) {
        const qint64 at = p - c;
        int file = -1;
        long long offset = -1;
        char close = 0;
        char buf[kRecord + 1] = {};
        std::memcpy(buf, p, size_t(std::min<qint64>(kRecord, size - at)));
        const int got = std::sscanf(buf, "<VQM f=%3d o=%9lld%c", &file, &offset, &close);
        // Its file is known only where the three digits stand whole.
        const bool named = at + 11 <= size && p[10] == ' ';
        if (got < 1 || !named || file < 0 || file >= int(files.size())) continue;
        const Planted& pl = files[size_t(file)];
        const qint64 reach = (std::max<qint64>(pl.length, 1) + cluster - 1) / cluster * cluster;
        // A marker cut off by the end of what was written: the file's last
        // record, which is freed space only for a file that was cut.
        const bool whole = got == 3 && close == '>';
        if (whole ? offset < reach : !pl.cut) ++s.inReach;
        else ++s.freedByCut;
    }
    // One pass for every name, as bytes or as UTF-16 (FAT's long names).
    std::vector<char> seen(kFiles + kFolders), written(kFiles + kFolders), outside(kFiles + kFolders);
    ForEachNameToken(c, size, [&](int n, qint64 at) {
        if (n >= int(seen.size())) return;
        seen[size_t(n)] = 1;
        // Written during or after the purge: the name's own bytes were not
        // there before. (A write around old bytes leaves them what they were:
        // a log's headers stamped over its old sectors, an inode written with
        // a shorter folder than its old one.)
        const qint64 from = at, to = std::min<qint64>(at + 16, size);
        if (old && std::memcmp(all + from, old + from, size_t(to - from)) != 0) written[size_t(n)] = 1;
        if (!Within(journal, at)) outside[size_t(n)] = 1;
    });
    for (size_t n = 0; n < seen.size(); ++n) {
        s.names += seen[n];
        s.written += written[n];
        s.outside += outside[n];
    }
    return s;
}

// The cluster size a FAT boot sector gives.
qint64 FatClusterSize(const QString& image) {
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray boot = f.read(16);
    if (boot.size() < 16) return 0;
    const qint64 bytesPerSector = quint8(boot[11]) | (quint8(boot[12]) << 8);
    return bytesPerSector * quint8(boot[13]);
}

class ForensicTest : public ::testing::TestWithParam<Fs> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: loop devices and mounts";
        if (!CanMount()) GTEST_SKIP() << "needs mount rights (no mount in this environment)";
        if (!QFileInfo::exists(QStringLiteral("/dev/loop-control"))) GTEST_SKIP() << "needs loop devices";
        const Fs& fs = GetParam();
        if (!Have(qPrintable(fs.mkfs.first()))) GTEST_SKIP() << "needs " << fs.mkfs.first().toStdString();
        fuse = fs.fat && !KernelHas("vfat");
        if (fuse) {
            if (!Have("fusefat") || !Have("fusermount")) GTEST_SKIP() << "needs fusefat (no vfat in this kernel)";
        } else if (!KernelHas(fs.kernel)) {
            GTEST_SKIP() << "this kernel has no " << fs.kernel;
        }
        if (!Have("shred")) GTEST_SKIP() << "needs shred for the comparison";
        ASSERT_TRUE(work.isValid());
        platform::install(&os);
    }
    void TearDown() override { platform::install(nullptr); }

    QString Path(const QString& rel) const { return work.path() + QLatin1Char('/') + rel; }
    QString Mnt(const QString& rel) const { return Path(QStringLiteral("mnt/") + rel); }

    // The engine as a walk uses it on the files of one folder: held through
    // the folder, names hidden together, each file through the one routine.
    void PurgeThroughTheEngine(const QString& drivePath, qint32 cluster) {
        platform::HeldFolder folder;
        platform::Listing listing;
        int error = 0;
        ASSERT_TRUE(os.openFolder(drivePath, folder, error));
        ASSERT_TRUE(os.listHeldFolder(folder, drivePath, listing, error));
        ASSERT_EQ(listing.files.size(), kPerWay);
        {
            FolderNames names;
            names.Hide(folder, listing, std::vector<char>(size_t(listing.files.size()), 1), {});
            FilePurge::PassPlan plan;
            plan.blockSize = cluster;
            for (const platform::Entry& e : listing.files) {
                platform::HeldFile held;
                int passes = 0;
                ASSERT_TRUE(os.holdListedFile(folder, e, drivePath + e.name, held, error)) << e.name.toStdString();
                EXPECT_EQ(FilePurge::PurgeListedFile(held, plan, {}, passes), FilePurge::PurgeOk) << e.name.toStdString();
                os.releaseFile(held);
            }
        }
        os.closeFolder(folder);
    }

    // "Purge folders" on F:\tree with its selected folders, both passes.
    void PurgeFolders() {
        frmMain::SetEndHandler([]() {});
        auto form = std::make_unique<frmMain>();
        ASSERT_TRUE(form->Startup());
        os.mapDrive(QLatin1Char('F'), Path(QStringLiteral("mnt")));
        form->strTopFolder = QStringLiteral("F:\\tree");
        form->strSelectedFolders.clear();
        for (int k = 0; k < kSelected; ++k) form->strSelectedFolders << QStringLiteral("F:\\tree\\") + FolderName(k);
        form->intNumSelectedFolders = kSelected;
        form->blnStop = false;
        form->lngFolderPurgeCount = 0;
        form->intFolderPurgeErrors = 0;
        form->intFoldersNotRemoved = 0;
        frmReport::instance().lngNumFilesPurged = 0;
        form->blnCountingOnly = true;
        form->VQesPurgeRecursive2(form->strTopFolder, 1, QStringLiteral("Purge folders"));
        EXPECT_EQ(form->lngFolderPurgeCount, kPerWay);
        if (qEnvironmentVariableIsSet("VQ_DEBUG")) {
            platform::HeldFolder f; platform::Listing l; int e = 0;
            std::printf("open %d ", int(os.openFolder(QStringLiteral("F:\\tree\\"), f, e))); std::printf("err %d ", e);
            std::printf("list %d ", int(os.listHeldFolder(f, QStringLiteral("F:\\tree\\"), l, e)));
            for (const auto& x : l.folders) std::printf("[%s mp=%d] ", qPrintable(x.name), int(x.mountPoint));
            std::printf("others %d notremoved %d mounted %s\n", l.others, int(form->intFoldersNotRemoved), qPrintable(form->strFoldersMountedOn.join(",")));
        }
        form->blnCountingOnly = false;
        form->VQesPurgeRecursive2(form->strTopFolder, 1, QStringLiteral("Purge folders"));
        EXPECT_EQ(frmReport::instance().lngNumFilesPurged, kPerWay);
        EXPECT_EQ(form->intFolderPurgeErrors, 0);
        EXPECT_EQ(form->intFoldersNotRemoved, 0);
        form.reset();
        frmMain::SetEndHandler(nullptr);
    }

    // In memory where there is room: the images' many flushes then cost
    // nothing, which keeps the run short.
    QTemporaryDir work{QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/veldrane-forensic-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/veldrane-forensic-XXXXXX")};
    platform::PosixPlatform os;
    bool fuse = false;
};

TEST_P(ForensicTest, PurgedFilesAndFoldersLeaveNoMarkerAndNoName) {
    const Fs& fs = GetParam();
    const QString image = Path(QStringLiteral("fs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(fs.imageMiB << 20));
    }
    QString out;
    ASSERT_TRUE(RunTool(fs.mkfs.first(), fs.mkfs.mid(1) << image, &out)) << out.toStdString();
    const qint64 fatCluster = fs.fat ? FatClusterSize(image) : 0;

    // The files: every fourth is written long, flushed and cut short, so
    // markers stand in the slack of its last cluster and in freed clusters.
    // "engine" and "walk" hold a hundred each; "tree" holds the selected
    // folders of "Purge folders", each with a folder below it.
    std::vector<Planted> files;
    QStringList folders{QStringLiteral("engine"), QStringLiteral("walk")};
    for (int k = 0; k < kSelected; ++k) {
        folders << QStringLiteral("tree/") + FolderName(k);
        folders << QStringLiteral("tree/") + FolderName(k) + QLatin1Char('/') + FolderName(kSelected + k);
    }
    const auto folderOf = [&](int i) {
        if (i < kPerWay) return folders[0];
        if (i < 2 * kPerWay) return folders[1];
        const int j = i - 2 * kPerWay, below = kPerWay / kSelected - kInSelected;
        if (j < kSelected * kInSelected) return folders[2 + 2 * (j / kInSelected)];
        return folders[3 + 2 * ((j - kSelected * kInSelected) / below)];
    };
    QRandomGenerator random(1234);
    qint64 cluster = 0;
    {
        Mounted m(image, Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok()) << "cannot mount the " << fs.name << " image";
        os.mapDrive(QLatin1Char('F'), Path(QStringLiteral("mnt")));
        platform::DiskSpace space;
        ASSERT_TRUE(os.diskSpace(QLatin1Char('F'), space));
        // fusefat reports its own block, not the cluster: the boot sector tells.
        cluster = fs.fat ? fatCluster : space.clusterSize;
        ASSERT_GE(cluster, 512);
        std::printf("[ %s ] cluster size %lld bytes%s\n", fs.name, static_cast<long long>(cluster),
                    fuse ? " (from the boot sector; fusefat reports a block of its own)" : "");
        for (const QString& folder : folders) ASSERT_TRUE(QDir().mkpath(Mnt(folder)));
        for (int i = 0; i < kFiles; ++i) {
            Planted p;
            p.folder = folderOf(i);
            p.name = FileName(i);
            const bool cut = i % 4 == 3;
            p.cut = cut;
            const qint64 written = cut ? 3 * cluster + random.bounded(int(cluster)) : 1 + random.bounded(6 * int(cluster));
            p.length = cut ? 1 + random.bounded(int(cluster) - 1) : written;
            WriteFile(Mnt(p.folder + QLatin1Char('/') + p.name), Content(i, written), cut ? p.length : -1);
            files.push_back(p);
        }
        ASSERT_TRUE(m.unmount());
    }
    for (const char* copy : {"before.img", "shred.img", "plain.img"})
        ASSERT_TRUE(RunTool(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), image, Path(QLatin1String(copy))}));

    // The purge, each way a hundred files: the engine folder by folder, the
    // report window's walk with read-back on, and "Purge folders".
    QString verdict;
    {
        Mounted m(image, Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        Main().ClearDriveTables();
        // What the user sets in the confirmation dialog's cluster-size list.
        Main().lngDriveClusterSize[size_t('F' - 'A')] = qint32(cluster);
        verdict = PurgeVerdict::DriveVerdict(QLatin1Char('F'));
        frmTypeOfPurge::instance().Initialization();
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        ASSERT_EQ(frmTypeOfPurge::instance().GetNumberOfPasses(), 1);
        PurgeThroughTheEngine(QStringLiteral("F:\\engine\\"), qint32(cluster));

        PurgeOptions& o = Options();
        const PurgeOptions saved = o;
        o.SetDefaults();
        o.blnFolderNamesOnly = false;
        o.blnVerifyLastOverwrite = true;
        Main().blnSubdirectories = false;
        frmReport& r = frmReport::instance();
        r.blnPurgeFiles = true;
        r.blnListFiles = false;
        r.strNextDirPath = QStringLiteral("F:\\walk\\");
        r.strCurrentFileSpec = QStringLiteral("*.*");
        r.ProcessFiles();
        o = saved;
        EXPECT_EQ(r.lngNumFilesPurged, kPerWay) << r.ReportText().toStdString();
        EXPECT_EQ(r.ReportText().count(QStringLiteral(" purged (verified)")), kPerWay);
        r.blnPurgeFiles = false;
        r.hide();

        PurgeFolders();
        Main().lngDriveClusterSize[size_t('F' - 'A')] = qint32(cluster);

        // Nothing purged stands, under its name or a junk one, and nothing
        // made for the purge is left. (fusefat lists the remains of long
        // names it cannot match as entries of their own, "~21": those are
        // left to the scan.)
        for (const char* folder : {"engine", "walk", "tree"}) {
            QStringList left = QDir(Mnt(QLatin1String(folder))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            if (fuse) left = left.filter(QRegularExpression(QStringLiteral("^[^~]")));
            EXPECT_TRUE(left.isEmpty()) << folder << ": " << left.join(QLatin1Char(' ')).toStdString();
        }
        os.unmapDrive(QLatin1Char('F'));
        ASSERT_TRUE(m.unmount());
    }
    bool journalKnown = false;
    const Ranges journal = JournalOf(fs, image, cluster, journalKnown);
    const Scan purged = ScanImage(image, files, cluster, Path(QStringLiteral("before.img")), journal);

    // The peers on copies of the same image; the folders go by rmdir.
    const auto removeFolders = [&]() {
        for (int k = 0; k < kSelected; ++k) {
            const QString selected = Mnt(QStringLiteral("tree/") + FolderName(k));
            EXPECT_TRUE(QDir().rmdir(selected + QLatin1Char('/') + FolderName(kSelected + k)));
            EXPECT_TRUE(QDir().rmdir(selected));
        }
    };
    {
        Mounted m(Path(QStringLiteral("shred.img")), Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        for (const Planted& p : files)
            EXPECT_TRUE(RunTool(QStringLiteral("shred"), {QStringLiteral("-u"), QStringLiteral("-n"), QStringLiteral("1"),
                                                      QStringLiteral("-z"), Mnt(p.folder + QLatin1Char('/') + p.name)}));
        removeFolders();
        ASSERT_TRUE(m.unmount());
    }
    const Scan shred = ScanImage(Path(QStringLiteral("shred.img")), files, cluster, Path(QStringLiteral("before.img")), journal);
    {
        Mounted m(Path(QStringLiteral("plain.img")), Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        for (const Planted& p : files) QFile::remove(Mnt(p.folder + QLatin1Char('/') + p.name));
        removeFolders();
        ASSERT_TRUE(m.unmount());
    }
    const Scan plain = ScanImage(Path(QStringLiteral("plain.img")), files, cluster, QString(), journal);

    std::printf("[ %s ] markers in reach / freed by the cut; names (of %d files and %d folders) anywhere / in what\n"
                "  was written during or after the purge / outside the journal%s:\n"
                "    purged  %6d / %6d;  %3d / %3d / %3d\n    shred   %6d / %6d;  %3d / %3d / %3d\n"
                "    removed %6d / %6d;  %3d\n    verdict: %s\n",
                fs.name, kFiles, kFolders, journalKnown ? "" : " (cannot tell where the journal lies)",
                purged.inReach, purged.freedByCut, purged.names, purged.written, purged.outside, shred.inReach,
                shred.freedByCut, shred.names, shred.written, shred.outside, plain.inReach, plain.freedByCut,
                plain.names, verdict.isEmpty() ? "(none)" : qPrintable(verdict));
    std::fflush(stdout);

    // The scan can fail: a plain removal leaves the markers and the names.
    EXPECT_GT(plain.inReach, 0);
    EXPECT_GT(plain.names, 0);
    if (fs.inPlace) {
        EXPECT_EQ(purged.inReach, 0);
        EXPECT_FALSE(verdict.contains(PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite)));
        // No copy of a folder written during or after the purge holds a
        // name; and outside the journal none stands at all, but where the
        // file system frees blocks with what they held before the purge.
        EXPECT_EQ(purged.written, 0);
        if (journalKnown && !fs.freesUnwritten) {
            EXPECT_EQ(purged.outside, 0);
        }
        // Where folder blocks went free unwritten, "Wipe free space" takes
        // what they held; what it cannot reach stands in inodes (xfs keeps a
        // small folder's names in its inode and writes back only the part
        // in use, also of a folder removed).
        if (fs.freesUnwritten) {
            {
                Mounted m(image, Path(QStringLiteral("mnt")), fuse);
                ASSERT_TRUE(m.ok());
                os.mapDrive(QLatin1Char('F'), Path(QStringLiteral("mnt")));
                FreeSpace::Settings settings;
                settings.blockSize = qint32(cluster);
                settings.discard = false;
                Main().blnStop = false;
                EXPECT_EQ(FreeSpace::Wipe(QLatin1Char('F'), settings).status, FreeSpace::Status::Wiped);
                os.unmapDrive(QLatin1Char('F'));
                ASSERT_TRUE(m.unmount());
            }
            const Scan wiped = ScanImage(image, files, cluster, QString(), journal);
            std::printf("    after a free-space wipe: names outside the journal %d (in inodes)\n", wiped.outside);
            std::fflush(stdout);
            EXPECT_LT(wiped.outside, purged.outside);
        }
    } else {
        // What stays is recorded above; the user was told it would.
        EXPECT_TRUE(verdict.contains(PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite))) << verdict.toStdString();
    }
}

// The free blocks of an unmounted image as its own tools list them; for
// btrfs the data chunks (everything there is a file's data or free space;
// metadata lies in chunks of its own).
Ranges FreeSpaceOf(const Fs& fs, const QString& image) {
    Ranges out;
    QString text;
    const QString name = QString::fromLatin1(fs.kernel);
    if (name == QLatin1String("ext4")) {
        RunTool(QStringLiteral("dumpe2fs"), {image}, &text);
        const qint64 block = QRegularExpression(QStringLiteral("Block size:\\s+(\\d+)")).match(text).captured(1).toLongLong();
        const QRegularExpression line(QStringLiteral("^\\s+Free blocks: (.+)$"), QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(text); m.hasNext();)
            for (const QString& part : m.next().captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
                const QStringList ends = part.trimmed().split(QLatin1Char('-'));
                const qint64 a = ends.first().toLongLong(), b = ends.last().toLongLong();
                out.push_back({a * block, (b + 1) * block});
            }
    } else if (name == QLatin1String("xfs")) {
        RunTool(QStringLiteral("xfs_db"), {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("sb 0"),
                                           QStringLiteral("-c"), QStringLiteral("p agblocks blocksize"), image},
                &text);
        const qint64 agblocks = QRegularExpression(QStringLiteral("agblocks = (\\d+)")).match(text).captured(1).toLongLong();
        const qint64 block = QRegularExpression(QStringLiteral("blocksize = (\\d+)")).match(text).captured(1).toLongLong();
        RunTool(QStringLiteral("xfs_db"), {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("freesp -d"), image},
                &text);
        const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*$"),
                                      QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(text); m.hasNext();) {
            const auto g = m.next();
            const qint64 from = (g.captured(1).toLongLong() * agblocks + g.captured(2).toLongLong()) * block;
            out.push_back({from, from + g.captured(3).toLongLong() * block});
        }
    } else if (fs.fat) {
        QFile f(image);
        if (!f.open(QIODevice::ReadOnly)) return out;
        const QByteArray boot = f.read(512);
        const auto u16 = [&](int at) { return qint64(quint8(boot[at]) | (quint8(boot[at + 1]) << 8)); };
        const auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
        const qint64 sector = u16(11), perCluster = quint8(boot[13]), reserved = u16(14), fats = quint8(boot[16]);
        const qint64 rootBytes = u16(17) * 32;
        const qint64 fatSectors = u16(22) ? u16(22) : u32(36);
        const qint64 sectors = u16(19) ? u16(19) : u32(32);
        const qint64 dataStart = (reserved + fats * fatSectors) * sector + rootBytes;
        const qint64 clusterBytes = sector * perCluster;
        const qint64 clusters = (sectors * sector - dataStart) / clusterBytes;
        const bool fat32 = clusters >= 65525;
        f.seek(reserved * sector);
        const QByteArray fat = f.read(fatSectors * sector);
        for (qint64 n = 2; n < clusters + 2; ++n) {
            const qint64 at = n * (fat32 ? 4 : 2);
            if (at + (fat32 ? 4 : 2) > fat.size()) break;
            qint64 entry = quint8(fat[at]) | (quint8(fat[at + 1]) << 8);
            if (fat32) entry |= (qint64(quint8(fat[at + 2])) << 16) | (qint64(quint8(fat[at + 3]) & 0x0F) << 24);
            if (entry == 0) out.push_back({dataStart + (n - 2) * clusterBytes, dataStart + (n - 1) * clusterBytes});
        }
    } else if (name == QLatin1String("btrfs")) {
        RunTool(QStringLiteral("btrfs"), {QStringLiteral("inspect-internal"), QStringLiteral("dump-tree"),
                                          QStringLiteral("-t"), QStringLiteral("chunk"), image},
                &text);
        qint64 length = 0;
        bool data = false;
        for (const QString& l : text.split(QLatin1Char('\n'))) {
            const auto chunk = QRegularExpression(QStringLiteral("length (\\d+) .* type (\\S+)")).match(l);
            if (chunk.hasMatch()) {
                length = chunk.captured(1).toLongLong();
                data = chunk.captured(2).startsWith(QLatin1String("DATA")) && !chunk.captured(2).contains(QLatin1String("METADATA"));
            }
            const auto stripe = QRegularExpression(QStringLiteral("stripe \\d+ devid \\d+ offset (\\d+)")).match(l);
            if (stripe.hasMatch() && data) out.push_back({stripe.captured(1).toLongLong(), stripe.captured(1).toLongLong() + length});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Markers of the given files: within the ranges, and elsewhere (the
// journal, the file system's own records).
std::pair<int, int> MarkersOf(const QString& image, const std::set<int>& files, const Ranges& ranges) {
    std::pair<int, int> n{0, 0};
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly)) return n;
    const QByteArray all = f.readAll();
    const QByteArray head("<VQM f=");
    for (qsizetype at = all.indexOf(head); at >= 0; at = all.indexOf(head, at + 1)) {
        int file = -1;
        if (std::sscanf(all.constData() + at, "<VQM f=%3d", &file) != 1 || !files.count(file)) continue;
        if (Within(ranges, at)) ++n.first;
        else ++n.second;
    }
    return n;
}

// Files removed the ordinary way (some cut short first), and on btrfs files
// purged, lie in the free space; the wipe reaches them there, the files
// that stay read back whole, and the free space is what it was.
// How many of the given files' names stand in the image outside the
// journal, as bytes or as UTF-16 (FAT's long names).
int NamesOf(const QString& image, const std::set<int>& files, const Ranges& journal) {
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const qint64 size = f.size();
    const char* c = reinterpret_cast<const char*>(f.map(0, size));
    if (!c) return -1;
    std::set<int> found;
    ForEachNameToken(c, size, [&](int n, qint64 at) {
        if (files.count(n) && !Within(journal, at)) found.insert(n);
    });
    return int(found.size());
}

TEST_P(ForensicTest, WipingTheFreeSpaceLeavesNoMarkerOfWhatWasRemoved) {
    const Fs& fs = GetParam();
    const bool btrfs = QLatin1String(fs.kernel) == QLatin1String("btrfs");
    const QString image = Path(QStringLiteral("fs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(fs.imageMiB << 20));
    }
    QString out;
    // xfs holds blocks back in each allocation group for its reverse-mapping
    // and reference-count trees, which no file can have: made without them.
    QStringList mkfs = fs.mkfs.mid(1);
    if (QLatin1String(fs.kernel) == QLatin1String("xfs"))
        mkfs << QStringLiteral("-m") << QStringLiteral("reflink=0,rmapbt=0,finobt=0");
    ASSERT_TRUE(RunTool(fs.mkfs.first(), mkfs << image, &out)) << out.toStdString();
    const QString mnt = Path(QStringLiteral("mnt"));
    constexpr int kRemoved = 60, kKept = 12;
    std::set<int> gone;
    std::map<int, QByteArray> kept;
    qint64 cluster = 0;
    QRandomGenerator random(4321);
    {
        Mounted m(image, mnt, fuse);
        ASSERT_TRUE(m.ok()) << "cannot mount the " << fs.name << " image";
        platform::DiskSpace space;
        os.mapDrive(QLatin1Char('F'), mnt);
        ASSERT_TRUE(os.diskSpace(QLatin1Char('F'), space));
        cluster = fs.fat ? FatClusterSize(image) : space.clusterSize;
        for (const char* folder : {"gone", "keep"}) QDir().mkpath(mnt + QLatin1Char('/') + QLatin1String(folder));
        for (int i = 0; i < kRemoved + kKept; ++i) {
            const bool keep = i >= kRemoved;
            const int id = keep ? 100 + i : i;
            const bool cut = !keep && i % 4 == 3;
            const qint64 written = (cut ? 3 * cluster : 0) + 1 + random.bounded(6 * int(cluster));
            const qint64 length = cut ? 1 + random.bounded(int(cluster) - 1) : written;
            const QString path = mnt + (keep ? QStringLiteral("/keep/") : QStringLiteral("/gone/")) +
                                 Token(id) + QStringLiteral("data.bin");
            WriteFile(path, Content(id, written), cut ? length : -1);
            if (keep) kept[id] = Content(id, written).left(length);
            else gone.insert(id);
        }
        // Removed the ordinary way; on btrfs a third purged instead, whose
        // old copies lie in its free space.
        for (int id : gone) {
            const QString path = QStringLiteral("gone/") + Token(id) + QStringLiteral("data.bin");
            if (btrfs && id % 3 == 0) {
                qint16 code = 1;
                FilePurge::VQesPurgeFile(QStringLiteral("F:\\") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                         0, 1, true, true, true, code);
                EXPECT_EQ(code, 0);
            } else {
                ASSERT_EQ(::unlink(QFile::encodeName(mnt + QLatin1Char('/') + path).constData()), 0);
            }
        }
        os.unmapDrive(QLatin1Char('F'));
        ASSERT_TRUE(m.unmount());
    }
    ASSERT_TRUE(RunTool(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), image, Path(QStringLiteral("nowipe.img"))}));

    FreeSpace::Outcome o;
    FreeNames::Outcome names;
    double before = 0, after = 0;
    {
        Mounted m(image, mnt, fuse);
        ASSERT_TRUE(m.ok());
        os.mapDrive(QLatin1Char('F'), mnt);
        platform::DiskSpace space;
        ASSERT_TRUE(os.diskSpace(QLatin1Char('F'), space));
        // The blocks a file system keeps back for its own records (ext4's
        // reserved clusters, xfs's reserve pool) no file can have: let them
        // go, so the check holds for every free block.
        if (QLatin1String(fs.kernel) == QLatin1String("ext4")) {
            QString said;
            EXPECT_TRUE(RunTool(QStringLiteral("sh"),
                                {QStringLiteral("-c"), QStringLiteral("echo 0 >/sys/fs/ext4/$(basename $(findmnt -no "
                                                                      "SOURCE \"$1\"))/reserved_clusters"),
                                 QStringLiteral("sh"), mnt},
                                &said))
                << said.toStdString();
        }
        if (QLatin1String(fs.kernel) == QLatin1String("xfs"))
            RunTool(QStringLiteral("xfs_io"), {QStringLiteral("-x"), QStringLiteral("-c"), QStringLiteral("resblks 0"), mnt});
        // The names first, over the whole drive, as the command offers. (The
        // folders it fills may keep the blocks they grew by: ext4's do.)
        names = FreeNames::ClearTree(QStringLiteral("F:\\"));
        ASSERT_TRUE(os.diskSpace(QLatin1Char('F'), space));
        before = space.freeToCaller;
        FreeSpace::Settings s;
        s.blockSize = qint32(std::min<qint64>(cluster, 65536));
        s.discard = false; // the overwrite is what is checked, not a discard
        Main().blnStop = false;
        o = FreeSpace::Wipe(QLatin1Char('F'), s);
        // What was removed is free once the file system has written down
        // its removal (btrfs frees it at the next commit).
        ::sync();
        ASSERT_TRUE(os.diskSpace(QLatin1Char('F'), space));
        after = space.freeToCaller;
        for (const auto& [id, content] : kept) {
            QFile f(mnt + QStringLiteral("/keep/") + Token(id) + QStringLiteral("data.bin"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), content) << "file " << id << " stays as it was";
        }
        EXPECT_FALSE(QDir(mnt).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).contains(QLatin1String("_vq_wipe")));
        os.unmapDrive(QLatin1Char('F'));
        ASSERT_TRUE(m.unmount());
    }
    bool journalKnown = false;
    const Ranges journal = JournalOf(fs, image, cluster, journalKnown);
    const int namesLeft = NamesOf(image, gone, journal);
    const int namesBefore = NamesOf(Path(QStringLiteral("nowipe.img")), gone, journal);
    const auto wiped = MarkersOf(image, gone, FreeSpaceOf(fs, image));
    const auto plain = MarkersOf(Path(QStringLiteral("nowipe.img")), gone, FreeSpaceOf(fs, Path(QStringLiteral("nowipe.img"))));
    std::printf("[ %s ] wipe: %lld bytes in %lld dummy files, %.2f s, %.0f bytes free left unreached; free before %.0f, "
                "after %.0f\n"
                "    markers of removed files %s / elsewhere (journal, metadata):\n"
                "    wiped     %6d / %6d\n    not wiped %6d / %6d\n"
                "    names of removed files outside the journal%s: %d of %d before, %d after (%lld folders, %lld "
                "refused, %lld missed)\n",
                fs.name, static_cast<long long>(o.filled), static_cast<long long>(o.files), o.seconds, o.unreached,
                before, after, btrfs ? "in data chunks" : "in free blocks", wiped.first, wiped.second, plain.first,
                plain.second, journalKnown ? "" : " (cannot tell where the journal lies)", namesBefore, int(gone.size()),
                namesLeft, static_cast<long long>(names.folders), static_cast<long long>(names.refused),
                static_cast<long long>(names.missed));
    std::fflush(stdout);
    EXPECT_EQ(o.status, FreeSpace::Status::Wiped) << o.error;
    EXPECT_TRUE(o.removedAll);
    EXPECT_GT(plain.first, 0) << "the scan finds what a plain removal leaves";
    EXPECT_FALSE(names.topMissing);
    EXPECT_EQ(names.refused + names.missed, 0);
    // FAT leaves a removed name in its entry; ext4 here wipes the entry
    // as it goes, and xfs gives an emptied folder block back unwritten (the
    // free-space wipe reaches that), so only the journal keeps theirs.
    if (fs.fat) {
        EXPECT_GT(namesBefore, 0) << "the scan finds the names a plain removal leaves";
    }
    if (fs.inPlace) {
        EXPECT_EQ(namesLeft, 0);
    }
    // ext4 now and then keeps a block of its small-file preallocation back
    // from the last one-block files and frees it after: at most that.
    if (QLatin1String(fs.kernel) == QLatin1String("ext4")) {
        EXPECT_LE(qint64(wiped.first) * kRecord, 2 * cluster);
    } else {
        EXPECT_EQ(wiped.first, 0);
    }
    // fusefat gives its count of free clusters back late under load: printed only.
    if (!fuse) {
        EXPECT_NEAR(after, before, double(8 * cluster));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ForensicTest,
    ::testing::Values(Fs{"ext4", "ext4", 32, {QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F"),
                                              QStringLiteral("-b"), QStringLiteral("4096")}, true, false, false},
                      Fs{"ext4_1k", "ext4", 32, {QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F"),
                                                 QStringLiteral("-b"), QStringLiteral("1024")}, true, false, false},
                      Fs{"xfs", "xfs", 320, {QStringLiteral("mkfs.xfs"), QStringLiteral("-q"), QStringLiteral("-f")}, true,
                         false, true},
                      Fs{"vfat", "vfat", 32, {QStringLiteral("mkfs.vfat"), QStringLiteral("-s"), QStringLiteral("4")}, true,
                         true, false},
                      Fs{"btrfs", "btrfs", 128, {QStringLiteral("mkfs.btrfs"), QStringLiteral("-q"), QStringLiteral("-f")},
                         false, false, false}),
    [](const ::testing::TestParamInfo<Fs>& p) { return std::string(p.param.name); });

} // namespace
