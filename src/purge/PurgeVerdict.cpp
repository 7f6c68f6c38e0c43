/*
 * Holds the text of every Sentence and picks the sentences that apply to a drive's storage facts
 * or to one file's layout. DriveSentences and FileSentences test the facts in a fixed order and
 * return ids. DriveVerdict and FileNotes turn those ids into one text, joined by a blank, and
 * FileNotes adds a "note: " prefix. The overloads that take a letter or a path first ask the
 * current platform for the facts; FileNotes releases the held file once its layout has been read.
 */
#include "purge/PurgeVerdict.h"

#include "platform/Platform.h"

#include <QSet>
#include <QStringList>

namespace PurgeVerdict {

namespace {

// Table() hands out entries in this order, and Text searches them linearly and returns the first
// match, so each id should appear here once.
const std::array<Entry, 9> kTable = {{
    {Sentence::CopyOnWrite, "This drive's file system writes changes to new places: old copies of the data can stay "
                            "in other blocks and in snapshots, out of reach of an overwrite."},
    {Sentence::Flash, "This drive is flash storage: its wear levelling may keep old copies of the data that an "
                      "overwrite cannot reach."},
    {Sentence::Network, "This drive is a network share: the server decides what it keeps of the data."},
    {Sentence::Memory, "This drive is held in memory: its data is gone at power-off, but pages of it may have gone "
                       "to swap."},
    {Sentence::Encrypted, "It lies on an encrypted device, which helps: what stays behind is encrypted."},
    {Sentence::SharedExtents, "its data is shared with other files (a copy or a snapshot), which keep it."},
    {Sentence::InlineData, "its data is kept inside the file system's own records, where old copies may stay."},
    {Sentence::Encoded, "its data is stored compressed or encoded, so old copies may stay in other blocks."},
    {Sentence::HardLinks, "the file has other names, which keep its overwritten data's place: it is not gone until "
                          "all of them are removed."},
}};

// Sentences are joined in the order the ids were collected, which is the order of the tests, not
// the order of the table.
QString Join(const QList<Sentence>& ids) {
    QStringList texts;
    for (Sentence s : ids) texts << Text(s);
    return texts.join(QLatin1Char(' '));
}

} // namespace

const std::array<Entry, 9>& Table() { return kTable; }

// Nine entries make a linear scan enough; an id with no entry gives an empty string.
QString Text(Sentence id) {
    for (const Entry& e : kTable)
        if (e.id == id) return QString::fromUtf8(e.text);
    return {};
}

bool IsCopyOnWrite(const QByteArray& t) {
    static const QSet<QByteArray> types{"btrfs", "zfs", "bcachefs", "f2fs", "nilfs2", "ubifs", "jffs2", "yaffs2"};
    return types.contains(t);
}

// Only Tri::Yes or Tri::No settles a fact; Tri::Unknown adds nothing. For example, btrfs on a
// device that does not spin gives CopyOnWrite and then Flash.
QList<Sentence> DriveSentences(const platform::StorageFacts& facts) {
    using platform::Tri;
    QList<Sentence> out;
    const QByteArray& t = facts.fileSystem;
    if (IsCopyOnWrite(t)) out << Sentence::CopyOnWrite;
    if (facts.kind == platform::DriveKind::Network) out << Sentence::Network;
    if (facts.kind == platform::DriveKind::RamDisk) out << Sentence::Memory;
    // Only a definite "not rotational" counts as flash, so a device that cannot be asked stays
    // silent.
    if (facts.rotational == Tri::No) out << Sentence::Flash;
    // Good news only beside a warning; an effective drive gets no words.
    if (!out.isEmpty() && facts.encrypted == Tri::Yes) out << Sentence::Encrypted;
    return out;
}

QString DriveVerdict(const platform::StorageFacts& facts) { return Join(DriveSentences(facts)); }

QString DriveVerdict(QChar letter) {
    if (letter.isNull()) return {};
    return DriveVerdict(platform::current().storageFacts(letter.toUpper()));
}

QList<Sentence> FileSentences(const platform::FileLayout& layout) {
    using platform::Tri;
    QList<Sentence> out;
    if (layout.shared == Tri::Yes) out << Sentence::SharedExtents;
    if (layout.inlineData == Tri::Yes) out << Sentence::InlineData;
    if (layout.encoded == Tri::Yes) out << Sentence::Encoded;
    // A link count of 2 or more means other names keep the data, so it gives HardLinks.
    if (layout.links > 1) out << Sentence::HardLinks;
    return out;
}

QString FileNotes(const platform::FileLayout& layout) {
    const QList<Sentence> ids = FileSentences(layout);
    // The "note: " prefix is added only when at least one sentence applies.
    return ids.isEmpty() ? QString() : QStringLiteral("note: ") + Join(ids);
}

QString FileNotes(const QString& drivePath) {
    platform::Platform& os = platform::current();
    platform::HeldFile file;
    int error = 0;
    // A file that cannot be held gives an empty text, the same as an ordinary file, so callers
    // cannot tell these two cases apart.
    if (!os.holdFile(drivePath, file, error)) return {};
    const QString notes = FileNotes(os.heldLayout(file));
    os.releaseFile(file);
    return notes;
}

} // namespace PurgeVerdict
