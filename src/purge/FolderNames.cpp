#include "purge/FolderNames.h"

#include "purge/FileProc.h"
#include "support/Seams.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

namespace {

using Entries = platform::FolderFacts::Entries;

// Junk names are made of these, which every file system takes as they are.
constexpr char kJunkCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// Names tried for one entry before it keeps its own (only very short names
// run out of junk ones).
constexpr int kNameTries = 64;
// A fill makes at most this many entries for every block the folder had,
// and this many beside: a file system whose folder size never grows still
// ends its fill.
constexpr int kJunkPerBlock = 512;
constexpr int kJunkBeside = 4096;

QByteArray NativeOf(const platform::Entry& e) {
    return e.native.isEmpty() ? platform::Platform::encodeName(e.name) : e.native;
}

int RoundUp(int value, int unit) { return (value + unit - 1) / unit * unit; }

// The bytes an entry of a name of this length takes in the folder.
int EntrySize(Entries entries, int length) {
    switch (entries) {
    case Entries::Ext:
        return 8 + RoundUp(length, 4);
    case Entries::Xfs:
        return RoundUp(12 + length, 8);
    case Entries::Fat:
        return 32 * ((length + 12) / 13 + 1);
    case Entries::Plain:
        break;
    }
    return length;
}

} // namespace

int FolderNames::WholeEntryLength(Entries entries, int length, int longestName) {
    int whole = length;
    switch (entries) {
    case Entries::Ext:
        whole = RoundUp(length, 4);
        break;
    case Entries::Xfs:
        whole = RoundUp(12 + length, 8) - 12;
        break;
    case Entries::Fat: // the last long-name slot is filled out by the file system
    case Entries::Plain:
        break;
    }
    return std::max(1, std::min(whole, longestName));
}

std::vector<int> FolderNames::FillLengths(Entries entries, int longestFreed, int longestName) {
    std::vector<int> out;
    int length = WholeEntryLength(entries, std::max(longestFreed, 1), longestName);
    const int smallest = EntrySize(entries, 1);
    for (;;) {
        out.push_back(length);
        const int size = EntrySize(entries, length);
        if (size <= smallest) break;
        // The longest name whose entry is at most half of this one.
        int next = 0;
        for (int l = 1; l < length && EntrySize(entries, l) <= size / 2; ++l) next = l;
        if (next == 0) {
            // No half-size entry exists: the smallest one closes the fill.
            if (length > 1 && EntrySize(entries, 1) < size) out.push_back(WholeEntryLength(entries, 1, longestName));
            break;
        }
        const int whole = WholeEntryLength(entries, next, longestName);
        if (whole >= length) break;
        length = whole;
    }
    return out;
}

bool FolderNames::Begin(const platform::HeldFolder& folder) {
    if (folder_.held()) return true;
    platform::Platform& os = platform::current();
    if (!os.duplicateFolder(folder, folder_)) return false;
    facts_ = os.folderFacts(folder_);
    timesRead_ = os.folderTimes(folder_, times_);
    return true;
}

QByteArray FolderNames::JunkName(int length) const {
    QByteArray name(length, '0');
    QRandomGenerator* random = QRandomGenerator::global();
    for (char& c : name) c = kJunkCharacters[random->bounded(int(sizeof kJunkCharacters - 1))];
    return name;
}

void FolderNames::Hide(const platform::HeldFolder& folder, platform::Listing& listing, const std::vector<char>& files,
                       const std::vector<char>& folders) {
    if (!FileProc::NameHiding()) return;
    const auto marked = [](const std::vector<char>& v, qsizetype i) { return size_t(i) < v.size() && v[size_t(i)]; };
    int fileCount = 0, folderCount = 0;
    for (qsizetype i = 0; i < listing.files.size(); ++i) fileCount += marked(files, i) && listing.files[i].id.valid;
    for (qsizetype i = 0; i < listing.folders.size(); ++i)
        folderCount += marked(folders, i) && listing.folders[i].id.valid && !listing.folders[i].mountPoint;
    chose_ = chose_ || fileCount + folderCount > 0;
    // The only entry of its folder to go keeps its own per-file hiding.
    if (fileCount + folderCount == 0) return;
    // Names freed by folders removed above are covered before this folder's
    // purge flushes anything.
    for (FolderNames* up = above_; up; up = up->above_) up->Refill();
    if (fileCount == 1 && folderCount == 0) return;
    if (!Begin(folder)) return;

    platform::Platform& os = platform::current();
    int longest = 0;
    const auto hide = [&](platform::Entry& e) {
        DoEventsThrottled();
        if (!e.id.valid || e.mountPoint || !e.ownNative.isEmpty()) return;
        const QByteArray own = NativeOf(e);
        const int length = WholeEntryLength(facts_.entries, int(own.size()), facts_.longestName);
        for (int tries = 0; tries < kNameTries; ++tries) {
            const QByteArray junk = JunkName(length);
            int error = 0;
            if (os.renameListed(folder_, e, junk, error)) {
                e.ownNative = own;
                e.native = junk;
                hidden_.push_back({junk, own, e.id});
                touched_ = true;
                longest = std::max(longest, int(own.size()));
                return;
            }
            // Another entry has that name: another junk name. Anything else
            // leaves the entry its own name (and its file its own hiding).
            if (error != EEXIST && error != ENOTEMPTY) return;
        }
    };
    for (qsizetype i = 0; i < listing.files.size(); ++i)
        if (marked(files, i)) hide(listing.files[i]);
    // A folder keeps its name until it is empty and removed, but where the
    // file system copies this folder's blocks into its journal at the first
    // flush below: there it goes with the files. (Not every file system
    // takes a full folder's rename well: fusefat loses what it holds.)
    if (facts_.journaled)
        for (qsizetype i = 0; i < listing.folders.size(); ++i)
            if (marked(folders, i)) hide(listing.folders[i]);
    if (longest > 0) Fill(longest, true);
}

void FolderNames::FillWith(int longestFreed, bool everyBlock, std::vector<Junk>& junk) {
    platform::Platform& os = platform::current();
    const bool hashed = facts_.hashed;
    const qint64 start = os.folderFootprint(folder_);
    const qint64 blocks = std::max<qint64>(1, start / std::max<qint64>(facts_.blockSize, 512));
    const qint64 cap = std::min<qint64>(blocks * kJunkPerBlock + kJunkBeside, 1000000);
    junkMade_ = 0;
    // A hashed folder's old names stand mostly in the ends of its blocks,
    // left there when a block was split: long entries cover them with few
    // names. Elsewhere the freed entries of the names themselves are what
    // must be covered, and entries of their size fit them best.
    const bool wide = hashed && everyBlock;
    const std::vector<int> lengths =
        FillLengths(facts_.entries, wide ? facts_.longestName : longestFreed, facts_.longestName);
    for (size_t k = 0; k < lengths.size(); ++k) {
        // Where names are placed by their hash, a new name finds the room of
        // one block only: the first length goes on until the folder has grown
        // once for every block it had, so that every block has been filled.
        const qint64 need = (k == 0 && hashed && everyBlock) ? blocks : 1;
        qint64 grown = 0;
        int clashes = 0;
        while (grown < need && junkMade_ < cap) {
            DoEventsThrottled();
            const qint64 before = os.folderFootprint(folder_);
            const QByteArray name = JunkName(lengths[k]);
            platform::FileId id;
            int error = 0;
            // Further names of the first junk file cost less than new files;
            // where the file system has no such names, new files.
            bool made = false;
            if (!junk.empty() && linksWork_) {
                made = os.linkJunkEntry(folder_, junk.front().name, junk.front().id, name, error);
                if (made) id = junk.front().id;
                else if (error == EPERM || error == EMLINK || error == ENOTSUP || error == ENOSYS) linksWork_ = false;
            }
            if (!made && (junk.empty() || !linksWork_)) made = os.makeJunkEntry(folder_, name, id, error);
            if (!made) {
                if (error == EEXIST && ++clashes < kNameTries) continue;
                return; // no room, no right, or no junk name left: what is made is made
            }
            junk.push_back({name, id});
            touched_ = true;
            ++junkMade_;
            if (os.folderFootprint(folder_) > before) ++grown;
        }
        // A folder that has just been turned into an index has had its
        // entries moved into new blocks, and its old block wiped.
        if (!hashed && os.folderFacts(folder_).hashed) break;
    }
}

void FolderNames::Fill(int longestFreed, bool everyBlock) {
    // The entries stay until the fill is through: one removed before could
    // free a block whose reuse makes the file system commit (xfs) while old
    // names still stand. Once through, their junk covers the old names, and
    // that is what their removal leaves.
    std::vector<Junk> junk;
    FillWith(longestFreed, everyBlock, junk);
    platform::Platform& os = platform::current();
    for (const Junk& j : junk) {
        DoEventsThrottled();
        int error = 0;
        os.removeJunkEntry(folder_, j.name, j.id, error);
    }
}

bool FolderNames::RemoveFolder(const platform::HeldFolder& folder, const platform::Entry& sub,
                               const QString& shownPath, bool purged, int& error) {
    platform::Platform& os = platform::current();
    error = 0;
    if (!Begin(folder)) return os.removeListedFolder(folder, sub, shownPath, error);
    platform::Entry e = sub;
    // A folder that was not hidden with the others goes under a junk name
    // too; what its own name leaves in the freed entry is filled over when
    // this folder is done.
    bool renamedHere = false;
    const QByteArray own = NativeOf(sub);
    if (FileProc::NameHiding() && e.ownNative.isEmpty() && !e.mountPoint && e.id.valid) {
        const int length = WholeEntryLength(facts_.entries, int(own.size()), facts_.longestName);
        for (int tries = 0; tries < kNameTries && !renamedHere; ++tries) {
            const QByteArray junk = JunkName(length);
            int renameError = 0;
            if (os.renameListed(folder_, e, junk, renameError)) {
                e.ownNative = own;
                e.native = junk;
                renamedHere = true;
                touched_ = true;
            } else if (renameError != EEXIST && renameError != ENOTEMPTY) {
                break;
            }
        }
    }
    // Its blocks go free with what they hold on the disk itself, where a
    // journal commit has not reached yet.
    if (purged && facts_.writeBackBeforeRemoval) os.writeBackFolder(folder_);
    if (os.removeListedFolder(folder_, e, shownPath, error)) {
        touched_ = true;
        // Its own name stands in the entry the rename or the removal freed:
        // covered before a purge below commits this folder (Refill), once
        // for the folders removed in a row.
        if (FileProc::NameHiding() && (renamedHere || e.ownNative.isEmpty()))
            longestFreed_ = std::max(longestFreed_, int(own.size()));
        hidden_.erase(std::remove_if(hidden_.begin(), hidden_.end(),
                                     [&](const Hidden& h) { return h.id.dev == e.id.dev && h.id.ino == e.id.ino; }),
                      hidden_.end());
        return true;
    }
    if (renamedHere) {
        int back = 0;
        os.renameListed(folder_, e, own, back);
    }
    return false;
}

bool FolderNames::ClearFree(const platform::HeldFolder& folder) {
    if (!Begin(folder)) return false;
    // Every block, with the longest names first: what was freed here is not
    // known, and a long old name may stand in any of them.
    Fill(facts_.longestName, true);
    const bool made = junkMade_ > 0;
    Finish();
    return made;
}

void FolderNames::Refill() {
    if (longestFreed_ > 0 && folder_.held()) Fill(longestFreed_, false);
    longestFreed_ = 0;
}

void FolderNames::Finish() {
    if (!folder_.held()) return;
    Refill();
    platform::Platform& os = platform::current();
    // What stays gets its own name back; what is gone is gone (ESTALE).
    for (const Hidden& h : hidden_) {
        DoEventsThrottled();
        platform::Entry e;
        e.native = h.junk;
        e.id = h.id;
        int error = 0;
        os.renameListed(folder_, e, h.own, error);
    }
    hidden_.clear();
    if (touched_) {
        os.flushFolder(folder_);
        // Set back only where they moved: a folder without times of its own
        // (a FAT drive's root) is left alone.
        platform::FileTimes now;
        const auto same = [](const platform::FileTime& a, const platform::FileTime& b) {
            return a.valid == b.valid && a.sec == b.sec && a.nsec == b.nsec;
        };
        if (timesRead_ && (!os.folderTimes(folder_, now) || !same(now.lastWrite, times_.lastWrite) ||
                           !same(now.lastAccess, times_.lastAccess)))
            os.setFolderTimes(folder_, times_);
    }
    os.closeFolder(folder_);
}

// ---- A walk's levels ---------------------------------------------------------------

FolderNames& WalkNames::Enter(int depth) {
    FinishFrom(depth);
    levels_.resize(size_t(depth) + 1);
    levels_[size_t(depth)] = std::make_unique<FolderNames>();
    FolderNames* names = levels_[size_t(depth)].get();
    for (size_t i = size_t(depth); i-- > 0 && !names->above_;) names->above_ = levels_[i].get();
    return *names;
}

bool WalkNames::Back(int depth, const platform::HeldFolder& folder, const platform::Entry& sub,
                     const QString& shownPath, bool remove, int& error) {
    const size_t below = size_t(depth) + 1;
    const bool purged = below < levels_.size() && levels_[below] && levels_[below]->Chose();
    FinishFrom(depth + 1);
    error = 0;
    if (!remove) return false;
    if (levels_.size() <= size_t(depth)) levels_.resize(size_t(depth) + 1);
    if (!levels_[size_t(depth)]) levels_[size_t(depth)] = std::make_unique<FolderNames>();
    return levels_[size_t(depth)]->RemoveFolder(folder, sub, shownPath, purged, error);
}

void WalkNames::FinishFrom(int depth) {
    for (size_t i = levels_.size(); i > size_t(std::max(depth, 0)); --i)
        if (levels_[i - 1]) levels_[i - 1]->Finish();
    if (levels_.size() > size_t(std::max(depth, 0))) levels_.resize(size_t(std::max(depth, 0)));
}
