#include "speed/FreeSpace.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/FilePurge.h"
#include "purge/ReadBack.h"
#include "speed/FillDisk.h"
#include "support/Seams.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>

namespace FreeSpace {

namespace {

const QByteArray kStub = QByteArrayLiteral("_vq_wipe");
const QByteArray kMarkerName = QByteArrayLiteral("_vq_wipe.marker");
// The marker's first line; its second is the wipe's own token.
const QByteArray kMarkerHead = QByteArrayLiteral("Veldrane free-space wipe");
const QString kLeftoversKey = QStringLiteral("FreeSpaceWipe/Folders");

// An overwrite of a dummy file goes out in segments of this size, each
// flushed: Stop takes effect between two, within a second on a slow disk.
constexpr qint64 kSegment = qint64(64) << 20;
// Below this much free space the dummy files halve: the disk comes close to
// full without a failed write, and is full only for the last small ones.
constexpr int kHalving = 2;
// Past the free space reported at the start by this share and this many
// bytes, a drive that takes still more is not telling its free space.
constexpr double kOverfillShare = 0.05;
constexpr double kOverfillBytes = double(qint64(64) << 20);
// One-block files in a row while the drive says it has no room: its free
// space is not what it reports.
constexpr int kMaxBlindFiles = 64;

struct Run {
    Progress progress;
    qint64 writtenAtStart = 0;
    QElapsedTimer clock;
};
Run& run() {
    static Run r;
    return r;
}

bool StopRequested() { return Main().blnStop || Main().blnEnding; }

qint64 RoundUp(qint64 value, qint64 unit) { return (value + unit - 1) / unit * unit; }

// ---- The note of a wipe in progress, kept in the user's values ----

QStringList Notes() { return platform::current().userValue(kLeftoversKey).toStringList(); }

QString NoteOf(const QByteArray& token, const QByteArray& parentNative) {
    return QString::fromLatin1(token) + QLatin1Char(' ') + QString::fromLatin1(parentNative.toHex());
}

void Note(const QString& note) {
    QStringList notes = Notes();
    if (!notes.contains(note)) notes << note;
    platform::current().setUserValue(kLeftoversKey, notes);
}

void Unnote(const QString& note) {
    QStringList notes = Notes();
    notes.removeAll(note);
    platform::current().setUserValue(kLeftoversKey, notes.isEmpty() ? QVariant() : QVariant(notes));
}

QByteArray MarkerText(const QByteArray& token) { return kMarkerHead + '\n' + token + '\n'; }

// The folder's marker, as it reads; empty when there is none.
QByteArray ReadMarker(const platform::HeldFolder& folder, const platform::Listing& listing, const QString& shown) {
    platform::Platform& os = platform::current();
    for (const platform::Entry& e : listing.files) {
        if (e.native != kMarkerName) continue;
        platform::HeldFile held;
        int error = 0;
        QByteArray text;
        if (os.holdListedFile(folder, e, shown + QLatin1Char('\\') + e.name, held, error) && held.readable &&
            held.length <= 65536) {
            text.resize(int(held.length));
            if (os.readAt(held.file, 0, text.data(), held.length) != held.length) text.clear();
            while (text.endsWith('\0')) text.chop(1);
        }
        os.releaseFile(held);
        return text;
    }
    return {};
}

// Removes the dummy files and the marker from a dummy folder: with ids,
// only the files of those identities; otherwise every name of ours.
void EmptyFolder(const platform::HeldFolder& folder, const QString& shown, const QSet<quint64>* ids) {
    platform::Platform& os = platform::current();
    platform::Listing listing;
    int error = 0;
    if (!os.listHeldFolder(folder, shown, listing, error)) return;
    for (const platform::Entry& e : listing.files) {
        const bool ours = e.native == kMarkerName || (ids ? ids->contains(e.id.ino) : IsDummyName(e.native));
        if (!ours) continue;
        platform::HeldFile held;
        if (os.holdListedFile(folder, e, shown + QLatin1Char('\\') + e.name, held, error)) os.deleteHeld(held, error);
        os.releaseFile(held);
        DoEventsThrottled();
    }
}

enum class Written { Done, Full, Stopped, Failed, ReadBack };

bool DiskIsFull(qint16 status, QChar letter, qint32 unit) {
    const int e = FilePurge::LastWriteError();
    if (status == FilePurge::PurgeWriteError && (e == ENOSPC || e == EDQUOT)) return true;
    // Some file systems say so only when the data goes out (the flush), or
    // with an error of their own: a drive with no block left is full.
    platform::DiskSpace now;
    return platform::current().diskSpace(letter, now) && now.freeBytes < 2.0 * unit;
}

// Every overwrite of every pass over one new dummy file of `size` bytes,
// segment by segment, each flushed. length receives what the file took.
Written WriteDummy(const platform::HeldFile& file, qint64 size, const Settings& s, QChar letter, qint64& length,
                   int& error) {
    const QList<qint16> sequence = FilePurge::OverwriteSequence(s.purgeType);
    const int passes = std::max<int>(s.passes, 1);
    length = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        FilePurge::PreparePatternBlocks(s.blockSize);
        for (int i = 0; i < sequence.size(); ++i) {
            const bool first = pass == 1 && i == 0;
            const qint64 end = first ? size : RoundUp(length, s.blockSize);
            for (qint64 from = 0; from < end; from += kSegment) {
                const qint64 to = std::min(from + kSegment, end);
                const qint16 status = FilePurge::WriteOverwrite(file, sequence[i], s.blockSize, {{from, to}});
                if (status != FilePurge::PurgeOk) {
                    // What the refused write did put down goes to the disk
                    // too: unflushed, it would go with the file unwritten.
                    platform::current().flushHeld(file);
                    if (first) length = std::max<qint64>(length, platform::current().heldLength(file));
                    if (DiskIsFull(status, letter, s.blockSize)) return Written::Full;
                    error = status == FilePurge::PurgeWriteError ? FilePurge::LastWriteError() : EIO;
                    return Written::Failed;
                }
                if (first) length = to;
                if (StopRequested()) return Written::Stopped;
            }
        }
    }
    if (s.verifyLast && !sequence.isEmpty() &&
        FilePurge::VerifyOverwrite(file, {{0, RoundUp(length, s.blockSize)}},
                                   FilePurge::PatternBlock(sequence.last())) != FilePurge::PurgeOk)
        return Written::ReadBack;
    return Written::Done;
}

} // namespace

QString FolderStub() { return QString::fromLatin1(kStub); }
QByteArray MarkerName() { return kMarkerName; }

bool IsDummyName(const QByteArray& name) {
    if (!name.startsWith(kStub) || name.size() == kStub.size()) return false;
    for (qsizetype i = kStub.size(); i < name.size(); ++i)
        if (name.at(i) < '0' || name.at(i) > '9') return false;
    return true;
}

Progress Current() {
    Progress p = run().progress;
    if (p.active) {
        p.written = FilePurge::BytesWritten() - run().writtenAtStart;
        p.seconds = double(run().clock.nsecsElapsed()) / 1e9;
    }
    return p;
}

Outcome Wipe(QChar letter, const Settings& s) {
    Outcome out;
    platform::Platform& os = platform::current();
    letter = letter.toUpper();
    const qint32 unit = s.blockSize;
    platform::DiskSpace space;
    if (!os.diskSpace(letter, space)) {
        out.status = Status::CannotAsk;
        return out;
    }
    // Figures that cannot be: more free than the drive holds, free to us
    // beyond what is free at all.
    if (!(space.freeToCaller >= 0) || !(space.freeBytes >= 0) || space.freeToCaller > space.totalBytes ||
        space.freeToCaller > space.freeBytes + unit) {
        out.status = Status::FreeSpaceWrong;
        out.freeAtStart = space.freeToCaller;
        return out;
    }
    out.freeAtStart = space.freeToCaller;
    out.reserved = std::max(0.0, space.freeBytes - space.freeToCaller);
    if (space.freeBytes < unit) {
        out.status = Status::NoFreeSpace;
        return out;
    }

    // The folder: fresh, of our own, on the drive's file system.
    const QString parent = FillDisk::DummyParentFolder(letter);
    platform::HeldFolder parentHeld, folder;
    int error = 0;
    if (parent.isEmpty() || !os.openFolder(parent, parentHeld, error)) {
        out.status = Status::CannotWrite;
        out.error = error;
        return out;
    }
    const QByteArray token = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const QString note = NoteOf(token, os.toNative(parent));
    // Noted before it exists: a crash from here on leaves it findable.
    Note(note);
    QByteArray folderName;
    for (int k = 1; k < 10000 && !folder.held(); ++k) {
        folderName = kStub + QByteArray::number(k);
        if (!os.makeHeldSubfolder(parentHeld, folderName, folder, error) && error != EEXIST) break;
    }
    if (!folder.held()) {
        Unnote(note);
        os.closeFolder(parentHeld);
        out.status = Status::CannotWrite;
        out.error = error;
        return out;
    }
    QString shownParent = parent;
    if (shownParent.endsWith(QLatin1Char('\\'))) shownParent.chop(1);
    out.folder = shownParent + QLatin1Char('\\') + platform::Platform::decodeName(folderName);
    {
        platform::HeldFile marker;
        platform::Entry entry;
        // A whole block: what lay in the block before is overwritten too.
        QByteArray text = MarkerText(token);
        text.append(QByteArray(int(std::max<qint64>(unit - text.size(), 0)), '\0'));
        const bool ok = os.createHeldFile(folder, kMarkerName, out.folder, marker, entry, error);
        const int handle = ok ? os.openHeld(marker) : -1;
        const bool written = handle >= 0 && os.writeAt(handle, 0, text.constData(), text.size()) == text.size();
        if (handle >= 0) os.closeFile(handle);
        if (written) os.flushHeld(marker);
        os.releaseFile(marker);
        if (!written) {
            // Without its marker the folder would never be known for ours.
            EmptyFolder(folder, out.folder, nullptr);
            platform::Entry self;
            self.native = folderName;
            self.id = folder.id;
            os.closeFolder(folder);
            os.removeListedFolder(parentHeld, self, out.folder, error);
            os.closeFolder(parentHeld);
            Unnote(note);
            out.status = Status::CannotWrite;
            out.error = error ? error : EIO;
            return out;
        }
    }

    Run& r = run();
    r.progress = Progress();
    r.progress.active = true;
    r.progress.letter = letter;
    r.progress.toWrite = space.freeToCaller * double(std::max<qint16>(s.passes, 1)) *
                         double(FilePurge::OverwriteSequence(s.purgeType).size());
    r.writtenAtStart = FilePurge::BytesWritten();
    r.clock.start();

    QSet<quint64> made;
    bool reserveWritable = false;
    qint64 tail = 0; // the size of the files once a write has found the end
    bool lastTry = false;
    int blindFiles = 0;
    qint64 number = 1;
    double limit = space.freeToCaller * (1 + kOverfillShare) + kOverfillBytes;
    out.status = Status::Wiped;
    for (;;) {
        if (StopRequested()) {
            out.status = Status::Stopped;
            break;
        }
        platform::DiskSpace now;
        if (!os.diskSpace(letter, now)) now = space;
        const double room = reserveWritable ? now.freeBytes : now.freeToCaller;
        // Large files while there is room; then half of what is left each
        // time, down to one block: the last files are the small ones.
        qint64 size = room >= double(kHalving) * double(s.fileBytes)
                          ? s.fileBytes
                          : qint64(room / kHalving) / unit * unit;
        // Once a write has found the end, the files halve at each refusal
        // down to one block: a file system may refuse a large write while it
        // still has blocks for smaller ones.
        size = tail > 0 ? tail : std::max<qint64>(size, unit);
        // A block written where the drive says there is not one.
        const bool blind = room < unit;
        if (double(out.filled + size) > limit) {
            out.status = Status::FreeSpaceWrong;
            break;
        }
        platform::HeldFile held;
        platform::Entry entry;
        QByteArray name;
        bool created = false;
        for (; !created; ++number) {
            name = kStub + QByteArray::number(number);
            created = os.createHeldFile(folder, name, out.folder + QLatin1Char('\\') + QString::fromLatin1(name),
                                        held, entry, error);
            if (!created && error != EEXIST) break;
        }
        if (!created) {
            // No room left for one more name is a full disk too.
            if (error == ENOSPC || error == EDQUOT) {
                out.unreached = now.freeBytes;
                break;
            }
            out.status = Status::WriteError;
            out.error = error;
            break;
        }
        made.insert(entry.id.ino);
        ++out.files;
        qint64 length = 0;
        const Written w = WriteDummy(held, size, s, letter, length, error);
        os.releaseFile(held);
        out.filled += length;
        if (w == Written::Full) {
            // A large file cut short keeps what its first overwrite wrote:
            // the drive is full now, and the rest goes in small files.
            if (size > unit) {
                tail = std::max<qint64>(size / 2 / unit * unit, unit);
                continue;
            }
            // One block refused: once more, now that what was refused
            // before has reached the disk (counts of free blocks lag).
            if (!lastTry) {
                lastTry = true;
                tail = unit;
                continue;
            }
            platform::DiskSpace full;
            out.unreached = os.diskSpace(letter, full) ? full.freeBytes : 0;
            if (out.filled == 0) out.status = Status::NoFreeSpace;
            break;
        }
        if (w == Written::Stopped) {
            out.status = Status::Stopped;
            break;
        }
        if (w == Written::Failed) {
            out.status = Status::WriteError;
            out.error = error;
            break;
        }
        if (w == Written::ReadBack) {
            out.status = Status::ReadBackFailed;
            break;
        }
        if (size <= unit) lastTry = false;
        if (blind) {
            // The drive took a block while it said it had none for us: the
            // administrator's reserve, when that is what is left, is ours to
            // write; otherwise its figure is wrong, and a few blocks prove it.
            platform::DiskSpace after;
            if (!reserveWritable && os.diskSpace(letter, after) && after.freeBytes > after.freeToCaller + unit) {
                reserveWritable = true;
                out.reserved = 0;
                limit = space.freeBytes * (1 + kOverfillShare) + kOverfillBytes;
                r.progress.toWrite *= space.freeToCaller > 0 ? space.freeBytes / space.freeToCaller : 1.0;
            } else if (++blindFiles > kMaxBlindFiles) {
                out.status = Status::FreeSpaceWrong;
                break;
            }
        } else {
            blindFiles = 0;
        }
    }
    out.written = FilePurge::BytesWritten() - r.writtenAtStart;

    // Everything at once: the disk is full, or the user wants out.
    EmptyFolder(folder, out.folder, &made);
    platform::Entry self;
    self.native = folderName;
    self.id = folder.id;
    os.closeFolder(folder);
    out.removedAll = os.removeListedFolder(parentHeld, self, out.folder, error);
    os.closeFolder(parentHeld);
    if (out.removedAll) Unnote(note);
    out.seconds = double(r.clock.nsecsElapsed()) / 1e9;
    r.progress.active = false;

    if (s.discard && out.removedAll && (out.status == Status::Wiped)) {
        qint64 trimmed = 0;
        if (os.discardFreeBlocks(letter, trimmed, error)) {
            out.discard = Discard::Done;
            out.discarded = trimmed;
        } else {
            out.discard = error == EPERM || error == EACCES ? Discard::NotAllowed : Discard::NotSupported;
        }
    }
    platform::DiskSpace after;
    if (os.diskSpace(letter, after)) out.freeAfter = after.freeToCaller;
    return out;
}

QList<Leftover> RemoveLeftovers() {
    QList<Leftover> found;
    platform::Platform& os = platform::current();
    for (const QString& note : Notes()) {
        const QStringList parts = note.split(QLatin1Char(' '));
        if (parts.size() != 2) {
            Unnote(note);
            continue;
        }
        const QByteArray token = parts[0].toLatin1();
        const QString parent = os.toDrivePath(QByteArray::fromHex(parts[1].toLatin1()));
        // A drive that is not there now keeps its note for a later start.
        if (parent.isEmpty()) continue;
        platform::HeldFolder parentHeld;
        platform::Listing listing;
        int error = 0;
        if (!os.openFolder(parent, parentHeld, error) || !os.listHeldFolder(parentHeld, parent, listing, error)) {
            os.closeFolder(parentHeld);
            if (error == ENOENT || error == ENOTDIR) Unnote(note);
            continue;
        }
        QString shownParent = parent;
        if (shownParent.endsWith(QLatin1Char('\\'))) shownParent.chop(1);
        bool keep = false;
        for (const platform::Entry& sub : listing.folders) {
            if (!IsDummyName(sub.native)) continue;
            const QString shown = shownParent + QLatin1Char('\\') + sub.name;
            platform::HeldFolder held;
            platform::Listing inside;
            if (!os.openSubfolder(parentHeld, sub, held, error) || !os.listHeldFolder(held, shown, inside, error)) {
                os.closeFolder(held);
                continue;
            }
            // Only a folder that carries this wipe's own marker.
            if (ReadMarker(held, inside, shown) != MarkerText(token)) {
                os.closeFolder(held);
                continue;
            }
            EmptyFolder(held, shown, nullptr);
            os.closeFolder(held);
            Leftover l;
            l.folder = shown;
            l.removed = os.removeListedFolder(parentHeld, sub, shown, error);
            keep = keep || !l.removed;
            found << l;
        }
        os.closeFolder(parentHeld);
        if (!keep) Unnote(note);
    }
    return found;
}

} // namespace FreeSpace
