#include "speed/FillDisk.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/ClusterSize.h"
#include "purge/FileProc.h"
#include "purge/FilePurge.h"
#include "purge/FolderNames.h"
#include "selection/Filespec.h"
#include "support/Seams.h"

#include <QDir>
#include <algorithm>
#include <cerrno>

namespace FillDisk {

namespace {

constexpr double k5GB = 5368709120.0;
constexpr double k50GB = 53687091200.0;
constexpr qint64 kMinSize = 51200;
constexpr int kMinFilesWhenFull = 5;
constexpr qint64 kLargestDummy = qint64(32) << 20;
constexpr qint64 kSmallestLargeDummy = qint64(1) << 20;
const QString kLargeSuffix = QStringLiteral("0"); // the small ones count from 1

// Writes the held file's data from offset up to length, copies of the block,
// and flushes it: a dummy file made as a user's file is, with its data on
// the disk before the clock starts.
bool WriteData(const QString& path, const QByteArray& block, qint64 from, qint64 length) {
    platform::Platform& os = platform::current();
    platform::HeldFile held;
    int error = 0;
    bool ok = os.holdFile(path, held, error);
    if (ok && length > from) {
        const int handle = os.openHeld(held);
        ok = handle >= 0 && os.writeRepeated(handle, from, block.constData(), block.size(), length - from) ==
                                length - from;
        if (handle >= 0) ok = os.closeFile(handle) && ok;
    }
    ok = ok && os.flushHeld(held);
    os.releaseFile(held);
    return ok;
}

int Index(QChar letter) { return letter.toUpper().unicode() - u'A'; }

bool Exists(const QString& path) { return platform::current().kind(path) != platform::Kind::Missing; }

// A folder that the dummy folder can go into: on the drive's own file
// system, and writable (tried by making and removing a folder there).
bool Usable(const QString& folder, const platform::FileId& root) {
    platform::Platform& os = platform::current();
    const platform::FileId id = os.fileId(folder);
    if (!id.valid || id.dev != root.dev || os.kind(folder) != platform::Kind::Folder) return false;
    QString probe = folder;
    if (!probe.endsWith(QLatin1Char('\\'))) probe += QLatin1Char('\\');
    probe += QStringLiteral("_vq_probe");
    for (int k = 1; Exists(probe + QString::number(k)); ++k)
        if (k > 1000) return false;
    int error = 0;
    for (int k = 1;; ++k) {
        const QString p = probe + QString::number(k);
        if (Exists(p)) continue;
        if (!os.createFolder(p, error)) return false;
        os.removeFolderTree(p, error);
        return true;
    }
}

} // namespace

DummyState& Dummy() {
    static DummyState state;
    return state;
}

qint16 DummyFileCount(QChar letter, double totalBytes) {
    if (letter.toUpper() <= QLatin1Char('B')) return 1;
    if (totalBytes < k5GB) return 5;
    if (totalBytes < k50GB) return 10;
    return 20;
}

QString DummyParentFolder(QChar letter) {
    platform::Platform& os = platform::current();
    const QString root = QString(letter.toUpper()) + QStringLiteral(":\\");
    const platform::FileId rootId = os.fileId(root);
    if (!rootId.valid) return {};
    QStringList candidates{root};
    for (const QString& native : {QDir::homePath(), QStringLiteral("/var/tmp"), QDir::tempPath()}) {
        const QString drivePath = os.toDrivePath(native);
        if (!drivePath.isEmpty() && drivePath.at(0).toUpper() == letter.toUpper()) candidates << drivePath;
    }
    for (const QString& c : candidates)
        if (Usable(c, rootId)) return c;
    return {};
}

void CreateDummyFiles() {
    DummyState& d = Dummy();
    platform::Platform& os = platform::current();
    const QChar letter = d.strDummyDrive.isEmpty() ? QLatin1Char('C') : d.strDummyDrive.at(0).toUpper();
    d.blnDummyFilesCreated = false;
    d.lngDummyBytes = 0;
    d.intDummyFilesMade = 0;
    d.lngLargeDummyBytes = 0;
    d.strDummyFolder.clear();
    const QString stub = Main().strDummyFileFolderStub;

    const auto fail = [&] {
        MsgBox(QStringLiteral("An error occurred when creating the dummy files in the disk in Drive ") + QString(letter) +
                   QStringLiteral("\r\n") + QStringLiteral("for the speed test.  Please repeat the test."),
               vbOKOnly | vbExclamation, QStringLiteral("Test purge speed"));
    };

    QString parent = DummyParentFolder(letter);
    if (parent.isEmpty()) return fail();
    if (!parent.endsWith(QLatin1Char('\\'))) parent += QLatin1Char('\\');
    int error = 0;
    for (int k = 1; k < 100000; ++k) {
        const QString candidate = parent + stub + QString::number(k);
        if (Exists(candidate)) continue;
        if (os.createFolder(candidate, error)) d.strDummyFolder = candidate;
        break;
    }
    if (d.strDummyFolder.isEmpty()) return fail();

    const qint32 cluster = GetClusterSize(QString(letter));
    const QByteArray block(cluster, '\0');
    int made = 0;
    for (;;) {
        QString name;
        for (int k = 1;; ++k) {
            name = (d.strDummyFolder + QLatin1Char('\\') + stub + QString::number(k)).toLower();
            if (!Exists(name)) break;
        }
        d.strDummyFile = name;
        const qint64 size = kMinSize + 3 * qint64(FilePurge::RandomInteger(0, 26624, false));
        // A file that cannot be made ends the making: with more than five
        // made (the failing one counted where the disk is full), what is
        // there is enough; otherwise it all goes and the test fails.
        const auto stop = [&](bool enough) {
            if (enough) {
                FileProc::KillFile(name, true, true, true);
                d.blnDummyFilesCreated = true;
                return;
            }
            RemoveDummyFiles(d.strDummyFolder);
            d.strDummyFolder.clear();
            fail();
        };
        // Made with one block, then written to its length: a file only
        // lengthened would hold no data (a hole), and a purge overwrites
        // data only.
        if (!os.writeTextFile(name, block.left(qsizetype(std::min<qint64>(size, block.size()))), error)) {
            ++made;
            d.intDummyFilesMade = qint16(made - 1);
            return stop(error == ENOSPC && made > kMinFilesWhenFull);
        }
        if (!WriteData(name, block, block.size(), size)) {
            d.intDummyFilesMade = qint16(made);
            return stop(made > kMinFilesWhenFull);
        }
        ++made;
        d.intDummyFilesMade = qint16(made);
        d.lngDummyBytes += size;
        DoEvents();
        if (Main().blnEnding) {
            RemoveDummyFiles(d.strDummyFolder);
            d.strDummyFolder.clear();
            return;
        }
        if (made >= d.intDummyFileCount) break;
    }
    d.blnDummyFilesCreated = true;

    // The larger file, where there is room (never on a floppy disk); without
    // it the test measures the small files alone.
    platform::DiskSpace space;
    const bool floppy = letter <= QLatin1Char('B');
    const qint64 large = !floppy && os.diskSpace(letter, space) ? LargeDummySize(space.freeToCaller, cluster) : 0;
    const QString name = (d.strDummyFolder + QLatin1Char('\\') + stub + kLargeSuffix).toLower();
    if (large > 0 && !Exists(name)) {
        if (os.writeTextFile(name, block, error) && WriteData(name, block, block.size(), large))
            d.lngLargeDummyBytes = large;
        else
            FileProc::KillFile(name, true, true, true);
        DoEvents();
    }
}

qint64 LargeDummySize(double freeBytes, qint32 clusterSize) {
    const qint64 cluster = std::max<qint32>(clusterSize, 512);
    const qint64 size = std::min<qint64>(kLargestDummy, qint64(std::max(freeBytes, 0.0) / 4)) / cluster * cluster;
    return size >= kSmallestLargeDummy ? size : 0;
}

RunFigures MeasuredFigures(qint16 intNumOverwrites, qint64 lngSmallFiles, double dblSmallBytes, double dblSmallSeconds,
                           double dblLargeBytes, double dblLargeSeconds) {
    RunFigures out;
    const double n = std::max<qint16>(intNumOverwrites, 1);
    const double files = double(std::max<qint64>(lngSmallFiles, 1));
    // Per overwrite, in MB and seconds.
    const double smallMb = dblSmallBytes / 1048576, largeMb = dblLargeBytes / 1048576;
    const double smallTime = std::max(dblSmallSeconds, 0.001) / n;
    if (largeMb <= 0) {
        out.sngSpeed = float(smallMb / smallTime);
        return out;
    }
    const double largeTime = std::max(dblLargeSeconds, 0.001) / n;
    // largeTime = c + largeMb / v and smallTime = files c + smallMb / v.
    double v = 0, c = 0;
    const double bytesApart = files * largeMb - smallMb, timeApart = files * largeTime - smallTime;
    if (bytesApart > 0 && timeApart > 0) {
        v = bytesApart / timeApart;
        c = largeTime - largeMb / v;
    }
    // Figures the clock's noise made impossible: the larger file gives the
    // speed, the small ones what is left for each file.
    if (!(v > 0) || c < 0) {
        v = largeMb / largeTime;
        c = std::max(0.0, (smallTime - smallMb / v) / files);
    }
    out.sngSpeed = float(v);
    out.sngSecondsPerFile = float(c);
    return out;
}

bool PurgeDummyFiles(qint16 intPurgeType, qint16 intNumberOfPasses) {
    DummyState& d = Dummy();
    const QChar letter = d.strDummyDrive.isEmpty() ? QLatin1Char('C') : d.strDummyDrive.at(0).toUpper();
    qint32 cluster = Main().lngDriveClusterSize[size_t(std::clamp(Index(letter), 0, 25))];
    if (cluster < 512) cluster = GetClusterSize(QString(letter));
    bool ok = true;
    platform::Platform& os = platform::current();
    platform::HeldFolder folder;
    platform::Listing listing;
    int error = 0;
    const QString stub = Main().strDummyFileFolderStub.toLower();
    const QString spec = QLatin1Char('*') + stub + QLatin1Char('*');
    // Purged as a walk purges the files of a folder it listed: their names
    // hidden together, then each through the one routine, so the test
    // measures what a purge costs.
    FilePurge::PassPlan plan;
    plan.purgeType = intPurgeType;
    plan.passes = intNumberOfPasses;
    plan.blockSize = cluster;
    const QString prefix = d.strDummyFolder + QLatin1Char('\\');
    const auto purge = [&](const platform::Entry& e) {
        // The program is to end: the dummy files go without their purge.
        if (Main().blnEnding) return false;
        platform::HeldFile held;
        int passesDone = 0;
        const qint16 code = os.holdListedFile(folder, e, prefix + e.name, held, error)
                                ? FilePurge::PurgeListedFile(held, plan, {}, passesDone)
                                : qint16(FilePurge::PurgeCannotOpen);
        os.releaseFile(held);
        DoEvents();
        return code >= 0;
    };
    d.dblNamesHidden = d.dblSmallFilesDone = d.dblLargeFileDone = 0;
    if (os.openFolder(d.strDummyFolder, folder, error) && os.listHeldFolder(folder, prefix, listing, error)) {
        std::vector<char> dummy(size_t(listing.files.size()));
        qsizetype large = -1;
        for (qsizetype i = 0; i < listing.files.size(); ++i) {
            const QString& name = listing.files[i].name;
            dummy[size_t(i)] = Filespec::MatchesFilespec(name, spec, false);
            if (dummy[size_t(i)] && name == stub + kLargeSuffix) large = i;
        }
        FolderNames names;
        names.Hide(folder, listing, dummy, {});
        // What a folder costs once (its names hidden together) is no file's
        // cost: a purge of many files in one folder pays it once.
        d.dblNamesHidden = os.secondsSinceMidnight();
        for (qsizetype i = 0; i < listing.files.size() && ok; ++i)
            if (dummy[size_t(i)] && i != large) ok = purge(listing.files[i]);
        d.dblSmallFilesDone = os.secondsSinceMidnight();
        if (ok && large >= 0) ok = purge(listing.files[large]);
        d.dblLargeFileDone = os.secondsSinceMidnight();
    } else {
        ok = false;
    }
    os.closeFolder(folder);
    RemoveDummyFiles(d.strDummyFolder);
    return ok;
}

void RemoveDummyFiles(const QString& strFolder) {
    if (strFolder.isEmpty()) return;
    platform::Platform& os = platform::current();
    platform::HeldFolder folder;
    platform::Listing listing;
    int error = 0;
    const QString spec = QLatin1Char('*') + Main().strDummyFileFolderStub.toLower() + QLatin1Char('*');
    const QString prefix = strFolder + QLatin1Char('\\');
    if (os.openFolder(strFolder, folder, error) && os.listHeldFolder(folder, prefix, listing, error)) {
        for (const platform::Entry& e : listing.files) {
            if (!Filespec::MatchesFilespec(e.name, spec, false)) continue;
            platform::HeldFile held;
            if (os.holdListedFile(folder, e, prefix + e.name, held, error)) FileProc::KillFile(held, true, true, true);
            os.releaseFile(held);
        }
    }
    os.closeFolder(folder);
    // Only the folder we made, and only once it is empty.
    os.removeEmptyFolder(strFolder, error);
}

float AddSpeedMeasurement(const QString& strDrive, float sngRunSpeed, float sngRunSecondsPerFile) {
    const int i = strDrive.isEmpty() ? -1 : Index(strDrive.at(0));
    if (i < 0 || i > 25) return sngRunSpeed;
    float& speed = Main().sngDrivePurgeSpeed[size_t(i)];
    float& cost = Main().sngDriveSecondsPerFile[size_t(i)];
    qint16& k = Main().intNumSpeedRuns[size_t(i)];
    const float runCost = std::max(sngRunSecondsPerFile, 0.0f);
    if (k <= 0) {
        speed = sngRunSpeed;
        cost = runCost;
        k = 1;
    } else {
        speed = (float(k) * speed + sngRunSpeed) / float(k + 1);
        cost = (float(k) * cost + runCost) / float(k + 1);
        ++k;
    }
    return speed;
}

} // namespace FillDisk
