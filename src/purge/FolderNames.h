#pragma once
// The names of one folder's purge, hidden and cleared where the walk holds
// the folder. A removed name stays in its folder's blocks (xfs and FAT keep
// it in the freed entry, ext4 in the copies its journal takes), so before
// the first overwrite of the folder is flushed, which commits the folder's
// blocks as they are, every file to be purged gets a junk name of the same
// entry size, and the folder's free entry space is filled with junk entries
// that cover what the renames and earlier removals left, then removed: what
// any later copy of the folder holds is junk. A file that stays gets its own
// name back; a folder that stays gets its times back, after one flush.
//
// Junk entries are made only in the folder being purged, under names that
// cannot meet an existing one (never replacing a name), and are always
// removed, also after Stop or a failed file. Everything goes through the
// held folder, checked against what was listed.

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class FolderNames {
  public:
    FolderNames() = default;
    ~FolderNames() { Finish(); }
    FolderNames(const FolderNames&) = delete;
    FolderNames& operator=(const FolderNames&) = delete;

    // Hides the names of the listed files and subfolders marked (by index
    // into listing.files and listing.folders): each hidden entry's native
    // becomes its junk name and ownNative keeps its own, so that what is
    // held or entered through the listing from now on is found under it.
    // Subfolders go now only where the file system journals the folder's
    // blocks, else when they are removed. A folder with one file to go and
    // nothing else keeps that file's own per-file hiding. Call once, before
    // the first file is purged.
    void Hide(const platform::HeldFolder& folder, platform::Listing& listing, const std::vector<char>& files,
              const std::vector<char>& folders);
    // Removes a listed subfolder of the folder when it holds nothing now,
    // under a junk name; one that cannot be removed keeps (gets back) its own
    // name. purged: the subfolder's own purge left junk entries in its
    // blocks, which must reach the disk before the blocks go free.
    bool RemoveFolder(const platform::HeldFolder& folder, const platform::Entry& sub, const QString& shownPath,
                      bool purged, int& error);
    // Covers what the names of subfolders removed since left in the freed
    // entries: RemoveFolder leaves that to one fill for the lot, done before
    // the next purge below in the walk (Hide) and at the end.
    void Refill();
    // Names back for what stays, the folder flushed once and its times
    // given back. Also done by the destructor.
    void Finish();

    // Overwrites the folder's free entry space, where names of files
    // deleted earlier stand: filled with junk entries, flushed, removed; the
    // folder's own entries and times stay as they were. False when not one
    // junk entry could be made (no right to write, no room).
    bool ClearFree(const platform::HeldFolder& folder);

    // Whether anything was renamed, made or removed here.
    bool Touched() const { return touched_; }
    // Whether the walk chose anything of this folder to go.
    bool Chose() const { return chose_ || touched_; }

    // How many junk entries the last fill made (tests, benchmarks).
    int JunkMade() const { return junkMade_; }

    // The lengths of the junk names that fill free entry space after names
    // of up to this length were freed, longest first: each fills its entry
    // whole, and each entry is about half the one before, down to the
    // smallest entry.
    static std::vector<int> FillLengths(platform::FolderFacts::Entries entries, int longestFreed, int longestName);
    // The length of a junk name that takes the entry of a name of this
    // length whole: nothing of an older name is left in its padding.
    static int WholeEntryLength(platform::FolderFacts::Entries entries, int length, int longestName);

  private:
    struct Hidden {
        QByteArray junk;
        QByteArray own;
        platform::FileId id;
    };
    struct Junk {
        QByteArray name;
        platform::FileId id;
    };
    // Takes a handle of its own of the folder, and its times, before the
    // first change.
    bool Begin(const platform::HeldFolder& folder);
    // A junk name of that length that is free in the folder now; empty when
    // none was found.
    QByteArray JunkName(int length) const;
    // Fills the free entry space with junk entries, longest first, each
    // length until the folder grows (with everyBlock, in a hashed folder,
    // the first length until it has grown once for every block it had, so
    // that every block got its share), then removes them.
    void Fill(int longestFreed, bool everyBlock);
    void FillWith(int longestFreed, bool everyBlock, std::vector<Junk>& junk);

    platform::HeldFolder folder_;
    platform::FolderFacts facts_;
    platform::FileTimes times_;
    bool timesRead_ = false;
    bool touched_ = false;
    bool chose_ = false;
    int longestFreed_ = 0; // names freed by removals since the last fill
    FolderNames* above_ = nullptr; // the folder above in a walk (WalkNames)
    friend class WalkNames;
    int junkMade_ = 0;
    bool linksWork_ = true; // junk entries can be further names of one file
    std::vector<Hidden> hidden_;
};

// One FolderNames per level of a walk's descent.
class WalkNames {
  public:
    ~WalkNames() { FinishFrom(0); }
    // The names of the folder the walk has just entered at this depth: those
    // of folders at this depth or below, which are done, are finished first.
    FolderNames& Enter(int depth);
    // Back in the folder at this depth from a subfolder (shownPath): the
    // levels below are finished; then the subfolder is removed through its
    // parent's names when remove is set.
    bool Back(int depth, const platform::HeldFolder& folder, const platform::Entry& sub, const QString& shownPath,
              bool remove, int& error);
    // Finishes every level from this depth down.
    void FinishFrom(int depth);

  private:
    std::vector<std::unique_ptr<FolderNames>> levels_;
};
