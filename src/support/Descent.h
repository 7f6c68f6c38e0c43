#pragma once
// One descent for every walk of a folder tree, the way rm -r walks one: the
// top folder is opened once, from the user's choice; each subfolder is then
// opened through its parent's handle by its exact listed name, checked to be
// the folder the listing saw and to lie on the same mount; each file is held
// through its folder's handle. Nothing is looked up from the drive's root
// again once the walk has begun. Paths are for showing and reporting;
// handles are for acting.
//
// Folders, files first, then subfolders in listing order. The walk keeps
// one listing per level (a level's files are let go once they are done) and
// at most kOpenLevels folders open: those further up are opened again
// through ".." on the way back, and only when they are still the folder
// that was left. It never recurses, so a tree of any depth is walked whole
// or gets a word for what could not be reached.

#include "platform/Platform.h"

#include <QString>
#include <vector>

class Descent {
  public:
    static constexpr int kOpenLevels = 64;

    enum Action {
        Continue,
        SkipSubfolders, // from Files: this folder's subfolders are not walked
        Stop,           // the walk ends
    };

    class Visitor {
      public:
        virtual ~Visitor() = default;
        // The files of a folder the walk entered (Listing().files).
        virtual Action Files(Descent& d) = 0;
        // Whether to walk a listed subfolder of the current folder.
        virtual bool Wants(const Descent& d, const platform::Entry& sub) {
            Q_UNUSED(d);
            Q_UNUSED(sub);
            return true;
        }
        // A folder the walk could not go through (path ends in "\"): EXDEV
        // another file system or a bind mount is mounted on it, ESTALE it is
        // not the folder listed (or could not be reached again), ENOENT it
        // is gone, anything else: it cannot be read.
        virtual Action Missed(Descent& d, const QString& path, int error) {
            Q_UNUSED(d);
            Q_UNUSED(path);
            Q_UNUSED(error);
            return Continue;
        }
        // After a wanted subfolder, back in the current folder. mayRemove:
        // it is still the folder listed (walked as far as it could be read).
        virtual Action After(Descent& d, const platform::Entry& sub, bool mayRemove) {
            Q_UNUSED(d);
            Q_UNUSED(sub);
            Q_UNUSED(mayRemove);
            return Continue;
        }
    };

    explicit Descent(Visitor& visitor) : visitor_(visitor) {}
    ~Descent();
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;

    // Walks the tree of the folder the drive path names: the one time that
    // path is resolved by name. False when the top folder could not be opened
    // or listed (the visitor was told).
    bool Run(const QString& topPath);
    // Walks a folder the caller holds; it stays open.
    bool Run(const platform::HeldFolder& top, const QString& topPath);

    // While the visitor is called: the current folder, its drive path
    // (ending in "\") and its listing; depth 0 is the top folder.
    const QString& Path() const { return path_; }
    QString PathOf(const platform::Entry& e) const { return path_ + e.name; }
    const platform::HeldFolder& Folder() const { return levels_.back().folder; }
    const platform::Listing& Listing() const { return levels_.back().listing; }
    // The same for a visitor that renames what was listed: the walk goes on
    // by the names its entries carry (native).
    platform::Listing& Listing() { return levels_.back().listing; }
    int Depth() const { return int(levels_.size()) - 1; }
    // Holds a listed file of the current folder (see holdListedFile).
    bool HoldFile(const platform::Entry& file, platform::HeldFile& out, int& error) const;
    // Removes a listed subfolder of the current folder when it is empty now.
    bool RemoveFolder(const platform::Entry& sub, int& error) const;

  private:
    struct Level {
        platform::HeldFolder folder; // closed while far above the walk's place
        platform::FileId id;
        platform::Listing listing;
        qsizetype next = 0;       // the next subfolder to visit
        qsizetype pathLength = 0; // this folder's path in path_
        bool lost = false;        // could not be reached again: given up
    };

    bool Walk(const platform::HeldFolder* held, const QString& topPath);
    // Opens and lists the subfolder, makes it the current level; false when
    // it was missed (the visitor was told).
    bool Enter(const platform::Entry& sub, bool& mayRemove, bool& stop);
    // Leaves the current level; false when the folder above cannot be
    // reached again (it is then left too, and told as missed).
    bool Leave(bool& stop);
    void CloseFarLevels();

    Visitor& visitor_;
    std::vector<Level> levels_;
    QString path_;
    bool borrowedTop_ = false;
};
