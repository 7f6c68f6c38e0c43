#pragma once
// What an overwrite in place can and cannot reach, in plain sentences: for
// the drive of a selection (said only where it falls short) and for one
// file whose own layout defeats it. The confirmation dialog, the reports and
// the help text take their sentences from the one table here.

#include "platform/Platform.h"

#include <QString>
#include <QStringList>
#include <array>

namespace PurgeVerdict {

enum class Sentence {
    CopyOnWrite,   // btrfs, zfs, bcachefs, f2fs, nilfs2 and the like
    Flash,         // a device that does not spin
    Network,       // a network file system
    Memory,        // tmpfs, ramfs
    Encrypted,     // said beside another sentence: it helps
    SharedExtents, // per file
    InlineData,
    Encoded,
    HardLinks,
};

struct Entry {
    Sentence id;
    const char* text;
};

// Every sentence, in the order they are said.
const std::array<Entry, 9>& Table();
QString Text(Sentence id);

// Copy-on-write and log-structured kinds, by the kernel's name.
bool IsCopyOnWrite(const QByteArray& fileSystem);

// The sentences for a drive: none where an overwrite in place reaches the
// data (ext4, xfs, vfat, exfat on a spinning disk) or where nothing is known.
QList<Sentence> DriveSentences(const platform::StorageFacts& facts);
// The same as one text, sentences joined by a blank; empty when none.
QString DriveVerdict(const platform::StorageFacts& facts);
// The verdict for a drive letter, asked of the platform.
QString DriveVerdict(QChar letter);

// The notes for one file's layout; none for an ordinary file.
QList<Sentence> FileSentences(const platform::FileLayout& layout);
// The notes of the file a drive path names, as one text; empty when none or
// when the file cannot be examined.
QString FileNotes(const QString& drivePath);
QString FileNotes(const platform::FileLayout& layout);

} // namespace PurgeVerdict
