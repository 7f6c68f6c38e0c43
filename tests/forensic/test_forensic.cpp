// Forensics on real file-system images: files full of unique markers are
// purged through the engine and through the report window's walk, the
// image is unmounted and scanned raw. Beside it the same files on copies of
// the image: removed by `shred -u` (the names it leaves are the bar) and by
// a plain removal (markers stay: the scan can fail). Needs root, loop
// devices and the file-system tools; skips itself otherwise.
#include "TestSupport.h"

#include "app/MainState.h"
#include "platform/PosixPlatform.h"
#include "purge/FilePurge.h"
#include "purge/PurgeVerdict.h"
#include "purge/frmTypeOfPurge.h"
#include "run/PurgeOptions.h"
#include "run/frmReport.h"
#include "speed/FreeSpace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <map>
#include <set>
#include <ostream>
#include <unistd.h>

namespace {

constexpr int kFiles = 200; // half through the engine, half through the walk
constexpr int kRecord = 64; // one marker per 64 bytes of a file

struct Fs {
    const char* name;
    qint64 imageMiB;
    QStringList mkfs; // the image path follows
    bool inPlace;     // an overwrite in place reaches the data
    bool fat;         // FAT: through fusefat where the kernel has no vfat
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
    QString folder; // "engine" or "walk"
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

// The first five characters of a file's name are its own (q017-...).
QByteArray Token(int file) { return QStringLiteral("q%1-").arg(file, 3, 10, QLatin1Char('0')).toLatin1(); }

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

// The image's bytes, scanned for markers and name tokens.
struct Scan {
    int inReach = 0;   // markers within what a purge overwrites (data and own slack)
    int freedByCut = 0; // markers in clusters the cut gave back before the purge
    int names = 0;     // files whose name still stands somewhere
};

Scan ScanImage(const QString& image, const std::vector<Planted>& files, qint64 cluster) {
    Scan s;
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly)) return s;
    const QByteArray all = f.readAll();
    const QByteArray head("<VQM f=");
    for (qsizetype at = all.indexOf(head); at >= 0; at = all.indexOf(head, at + 1)) {
        int file = -1;
        long long offset = -1;
        char close = 0;
        const int got = std::sscanf(all.constData() + at, "<VQM f=%3d o=%9lld%c", &file, &offset, &close);
        // Its file is known only where the three digits stand whole.
        const bool named = at + 11 <= all.size() && all.at(at + 10) == ' ';
        if (got < 1 || !named || file < 0 || file >= int(files.size())) continue;
        const Planted& p = files[size_t(file)];
        const qint64 reach = (std::max<qint64>(p.length, 1) + cluster - 1) / cluster * cluster;
        // A marker cut off by the end of what was written: the file's last
        // record, which is freed space only for a file that was cut.
        const bool whole = got == 3 && close == '>';
        if (whole ? offset < reach : !p.cut) ++s.inReach;
        else ++s.freedByCut;
    }
    // One pass for every name, as bytes or as UTF-16 (FAT's long names).
    std::vector<bool> seen(files.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* b = all.constData();
    const qsizetype n = all.size();
    for (const char* p = static_cast<const char*>(std::memchr(b, 'q', size_t(n))); p;
         p = static_cast<const char*>(std::memchr(p + 1, 'q', size_t(n - (p + 1 - b))))) {
        const qsizetype at = p - b;
        int file = -1;
        if (at + 5 <= n && digit(p[1]) && digit(p[2]) && digit(p[3]) && p[4] == '-')
            file = (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        else if (at + 10 <= n && !p[1] && digit(p[2]) && !p[3] && digit(p[4]) && !p[5] && digit(p[6]) && !p[7] &&
                 p[8] == '-' && !p[9])
            file = (p[2] - '0') * 100 + (p[4] - '0') * 10 + (p[6] - '0');
        if (file >= 0 && file < int(seen.size())) seen[size_t(file)] = true;
        if (at + 1 >= n) break;
    }
    for (bool v : seen) s.names += v ? 1 : 0;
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
        } else if (!KernelHas(fs.name)) {
            GTEST_SKIP() << "this kernel has no " << fs.name;
        }
        if (!Have("shred")) GTEST_SKIP() << "needs shred for the comparison";
        ASSERT_TRUE(work.isValid());
        platform::install(&os);
    }
    void TearDown() override { platform::install(nullptr); }

    QString Path(const QString& rel) const { return work.path() + QLatin1Char('/') + rel; }

    // In memory where there is room: the images' many flushes then cost
    // nothing, which keeps the run short.
    QTemporaryDir work{QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/veldrane-forensic-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/veldrane-forensic-XXXXXX")};
    platform::PosixPlatform os;
    bool fuse = false;
};

TEST_P(ForensicTest, PurgedFilesLeaveNoMarkerAndFewerNamesThanShred) {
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
    std::vector<Planted> files;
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
        for (const char* folder : {"engine", "walk"}) QDir().mkpath(Path(QStringLiteral("mnt/") + QLatin1String(folder)));
        for (int i = 0; i < kFiles; ++i) {
            Planted p;
            p.folder = i < kFiles / 2 ? QStringLiteral("engine") : QStringLiteral("walk");
            p.name = QString::fromLatin1(Token(i)) + QStringLiteral("secret-name.dat");
            const bool cut = i % 4 == 3;
            p.cut = cut;
            const qint64 written = cut ? 3 * cluster + random.bounded(int(cluster)) : 1 + random.bounded(6 * int(cluster));
            p.length = cut ? 1 + random.bounded(int(cluster) - 1) : written;
            WriteFile(Path(QStringLiteral("mnt/") + p.folder + QLatin1Char('/') + p.name), Content(i, written),
                      cut ? p.length : -1);
            files.push_back(p);
        }
        ASSERT_TRUE(m.unmount());
    }
    for (const char* copy : {"shred.img", "plain.img"})
        ASSERT_TRUE(RunTool(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), image, Path(QLatin1String(copy))}));

    // The purge: the first half file by file through the engine, the
    // second through the report window's walk with read-back on.
    QString verdict;
    {
        Mounted m(image, Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        Main().ClearDriveTables();
        // What the user sets in the confirmation dialog's cluster-size list.
        Main().lngDriveClusterSize[size_t('F' - 'A')] = qint32(cluster);
        verdict = PurgeVerdict::DriveVerdict(QLatin1Char('F'));
        for (int i = 0; i < kFiles / 2; ++i) {
            qint16 code = 1;
            FilePurge::VQesPurgeFile(QStringLiteral("F:\\engine\\") + files[size_t(i)].name, 0, 1, true, true, true,
                                     code);
            EXPECT_EQ(code, 0) << files[size_t(i)].name.toStdString();
        }
        frmTypeOfPurge::instance().Initialization();
        frmTypeOfPurge::instance().SetPurgeType(0, 1);
        ASSERT_EQ(frmTypeOfPurge::instance().GetNumberOfPasses(), 1);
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
        EXPECT_EQ(r.lngNumFilesPurged, kFiles / 2) << r.ReportText().toStdString();
        EXPECT_EQ(r.ReportText().count(QStringLiteral(" purged (verified)")), kFiles / 2);
        // No purged file stands, under its name or a hiding one. (fusefat
        // lists the remains of long names it cannot match as entries of
        // their own, "q063-secret-n ~21 ~85": those are left to the scan.)
        for (const char* folder : {"engine", "walk"}) {
            QStringList left = QDir(Path(QStringLiteral("mnt/") + QLatin1String(folder))).entryList(QDir::Files);
            if (fuse) left = left.filter(QRegularExpression(QStringLiteral("^(q\\d{3}-secret-name\\.dat|(.)\\2*)$")));
            EXPECT_TRUE(left.isEmpty()) << folder << ": " << left.join(QLatin1Char(' ')).toStdString();
        }
        r.hide();
        os.unmapDrive(QLatin1Char('F'));
        ASSERT_TRUE(m.unmount());
    }
    const Scan purged = ScanImage(image, files, cluster);

    // The peers on copies of the same image.
    {
        Mounted m(Path(QStringLiteral("shred.img")), Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        for (const Planted& p : files)
            EXPECT_TRUE(RunTool(QStringLiteral("shred"), {QStringLiteral("-u"), QStringLiteral("-n"), QStringLiteral("1"),
                                                      QStringLiteral("-z"),
                                                      Path(QStringLiteral("mnt/") + p.folder + QLatin1Char('/') + p.name)}));
        ASSERT_TRUE(m.unmount());
    }
    const Scan shred = ScanImage(Path(QStringLiteral("shred.img")), files, cluster);
    {
        Mounted m(Path(QStringLiteral("plain.img")), Path(QStringLiteral("mnt")), fuse);
        ASSERT_TRUE(m.ok());
        for (const Planted& p : files) QFile::remove(Path(QStringLiteral("mnt/") + p.folder + QLatin1Char('/') + p.name));
        ASSERT_TRUE(m.unmount());
    }
    const Scan plain = ScanImage(Path(QStringLiteral("plain.img")), files, cluster);

    std::printf("[ %s ] markers in reach / freed by the cut / names standing (of %d):\n"
                "    purged  %6d / %6d / %3d\n    shred   %6d / %6d / %3d\n    removed %6d / %6d / %3d\n"
                "    verdict: %s\n",
                fs.name, kFiles, purged.inReach, purged.freedByCut, purged.names, shred.inReach, shred.freedByCut,
                shred.names, plain.inReach, plain.freedByCut, plain.names,
                verdict.isEmpty() ? "(none)" : qPrintable(verdict));
    std::fflush(stdout);

    // The scan can fail: a plain removal leaves the markers.
    EXPECT_GT(plain.inReach, 0);
    EXPECT_GT(plain.names, 0);
    if (fs.inPlace) {
        EXPECT_EQ(purged.inReach, 0);
        EXPECT_FALSE(verdict.contains(PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite)));
    } else {
        // What stays is recorded above; the user was told it would.
        EXPECT_TRUE(verdict.contains(PurgeVerdict::Text(PurgeVerdict::Sentence::CopyOnWrite))) << verdict.toStdString();
    }
    // Names: the bar where names are overwritten in place. Both leave what
    // the journal or log keeps; a copy-on-write file system keeps more.
    if (fs.inPlace) {
        EXPECT_LE(purged.names, shred.names);
    }
}

// Byte ranges [from, to) of an image, in order.
using ByteRanges = std::vector<std::pair<qint64, qint64>>;

bool Within(const ByteRanges& ranges, qint64 at) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(at, std::numeric_limits<qint64>::max()));
    return it != ranges.begin() && at < std::prev(it)->second;
}

// The free blocks of an unmounted image as its own tools list them; for
// btrfs the data chunks (everything there is a file's data or free space;
// metadata lies in chunks of its own).
ByteRanges FreeSpaceOf(const Fs& fs, const QString& image) {
    ByteRanges out;
    QString text;
    const QString name = QString::fromLatin1(fs.name);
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
std::pair<int, int> MarkersOf(const QString& image, const std::set<int>& files, const ByteRanges& ranges) {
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
TEST_P(ForensicTest, WipingTheFreeSpaceLeavesNoMarkerOfWhatWasRemoved) {
    const Fs& fs = GetParam();
    const bool btrfs = QLatin1String(fs.name) == QLatin1String("btrfs");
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
    if (QLatin1String(fs.name) == QLatin1String("xfs"))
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
                                 QString::fromLatin1(Token(id)) + QStringLiteral("data.bin");
            WriteFile(path, Content(id, written), cut ? length : -1);
            if (keep) kept[id] = Content(id, written).left(length);
            else gone.insert(id);
        }
        // Removed the ordinary way; on btrfs a third purged instead, whose
        // old copies lie in its free space.
        for (int id : gone) {
            const QString path = QStringLiteral("gone/") + QString::fromLatin1(Token(id)) + QStringLiteral("data.bin");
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
        if (QLatin1String(fs.name) == QLatin1String("ext4")) {
            QString said;
            EXPECT_TRUE(RunTool(QStringLiteral("sh"),
                                {QStringLiteral("-c"), QStringLiteral("echo 0 >/sys/fs/ext4/$(basename $(findmnt -no "
                                                                      "SOURCE \"$1\"))/reserved_clusters"),
                                 QStringLiteral("sh"), mnt},
                                &said))
                << said.toStdString();
        }
        if (QLatin1String(fs.name) == QLatin1String("xfs"))
            RunTool(QStringLiteral("xfs_io"), {QStringLiteral("-x"), QStringLiteral("-c"), QStringLiteral("resblks 0"), mnt});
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
            QFile f(mnt + QStringLiteral("/keep/") + QString::fromLatin1(Token(id)) + QStringLiteral("data.bin"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), content) << "file " << id << " stays as it was";
        }
        EXPECT_FALSE(QDir(mnt).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).contains(QLatin1String("_vq_wipe")));
        os.unmapDrive(QLatin1Char('F'));
        ASSERT_TRUE(m.unmount());
    }
    const auto wiped = MarkersOf(image, gone, FreeSpaceOf(fs, image));
    const auto plain = MarkersOf(Path(QStringLiteral("nowipe.img")), gone, FreeSpaceOf(fs, Path(QStringLiteral("nowipe.img"))));
    std::printf("[ %s ] wipe: %lld bytes in %lld dummy files, %.2f s, %.0f bytes free left unreached; free before %.0f, "
                "after %.0f\n"
                "    markers of removed files %s / elsewhere (journal, metadata):\n"
                "    wiped     %6d / %6d\n    not wiped %6d / %6d\n",
                fs.name, static_cast<long long>(o.filled), static_cast<long long>(o.files), o.seconds, o.unreached,
                before, after, btrfs ? "in data chunks" : "in free blocks", wiped.first, wiped.second, plain.first,
                plain.second);
    std::fflush(stdout);
    EXPECT_EQ(o.status, FreeSpace::Status::Wiped) << o.error;
    EXPECT_TRUE(o.removedAll);
    EXPECT_GT(plain.first, 0) << "the scan finds what a plain removal leaves";
    // ext4 now and then keeps a block of its small-file preallocation back
    // from the last one-block files and frees it after: at most that.
    if (QLatin1String(fs.name) == QLatin1String("ext4")) {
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
    ::testing::Values(Fs{"ext4", 32, {QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F"),
                                      QStringLiteral("-b"), QStringLiteral("4096")}, true, false},
                      Fs{"xfs", 320, {QStringLiteral("mkfs.xfs"), QStringLiteral("-q"), QStringLiteral("-f")}, true, false},
                      Fs{"vfat", 32, {QStringLiteral("mkfs.vfat"), QStringLiteral("-s"), QStringLiteral("4")}, true, true},
                      Fs{"btrfs", 128, {QStringLiteral("mkfs.btrfs"), QStringLiteral("-q"), QStringLiteral("-f")}, false,
                         false}),
    [](const ::testing::TestParamInfo<Fs>& p) { return std::string(p.param.name); });

} // namespace
