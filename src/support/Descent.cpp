/*
 * Walks a folder tree depth first for a visitor, holding each folder open by handle while it is
 * listed. Walk opens or borrows the top, Enter goes down into a listed subfolder, and Leave comes
 * back up and reports After. levels_ is a stack with one Level per folder on the current path,
 * each with its listing and the index of the next subfolder. Only the nearest kOpenLevels levels
 * above the current one, plus the top, stay held. The visitor's answers from Files, Wants, Missed
 * and After steer the walk: skip subfolders, or stop.
 */
#include "support/Descent.h"

#include "support/Seams.h"

#include <cerrno>

namespace {

// A large folder lets events through while it is listed.
void ListingProgress() { DoEventsThrottled(); }

} // namespace

Descent::~Descent() {
    platform::Platform& os = platform::current();
    // Closes every level's folder except a borrowed top, which belongs to the caller.
    for (size_t i = 0; i < levels_.size(); ++i)
        if (!(i == 0 && borrowedTop_)) os.closeFolder(levels_[i].folder);
}

bool Descent::Run(const QString& topPath) { return Walk(nullptr, topPath); }

bool Descent::Run(const platform::HeldFolder& top, const QString& topPath) { return Walk(&top, topPath); }

bool Descent::HoldFile(const platform::Entry& file, platform::HeldFile& out, int& error) const {
    return platform::current().holdListedFile(Folder(), file, PathOf(file), out, error);
}

bool Descent::RemoveFolder(const platform::Entry& sub, int& error) const {
    return platform::current().removeListedFolder(Folder(), sub, PathOf(sub), error);
}

bool Descent::Walk(const platform::HeldFolder* held, const QString& topPath) {
    platform::Platform& os = platform::current();
    path_ = topPath;
    // The trailing backslash lets child paths be built by appending a name.
    if (!path_.endsWith(QLatin1Char('\\'))) path_ += QLatin1Char('\\');
    borrowedTop_ = held != nullptr;
    Level top;
    top.pathLength = path_.size();
    int error = 0;
    if (held) {
        top.folder = *held;
    } else if (!os.openFolder(path_, top.folder, error)) {
        visitor_.Missed(*this, path_, error);
        return false;
    }
    top.id = top.folder.id;
    const bool listed = os.listHeldFolder(top.folder, path_, top.listing, error, ListingProgress);
    // Pushed even when listing fails, so the destructor still closes a top that was opened.
    levels_.push_back(std::move(top));
    if (!listed) {
        visitor_.Missed(*this, path_, error);
        return false;
    }
    bool stop = false;
    const Action first = visitor_.Files(*this);
    // Files are dropped once Files has seen them; only the folders are kept for the walk.
    levels_.back().listing.files = {}; // done with them
    // Stopping on the top's files still counts as a run. False comes only when the top cannot be
    // opened or listed.
    if (first == Stop) return true;
    // Setting next past the end makes the loop finish at once.
    if (first == SkipSubfolders) levels_.back().next = levels_.back().listing.folders.size();

    while (!stop) {
        Level& level = levels_.back();
        if (level.next >= level.listing.folders.size()) {
            if (levels_.size() == 1) break;
            Leave(stop);
            continue;
        }
        // A copy: entering a folder moves the levels.
        const platform::Entry sub = level.listing.folders[level.next++];
        DoEventsThrottled();
        // A subfolder the visitor does not want gets no After.
        if (!visitor_.Wants(*this, sub)) continue;
        bool mayRemove = false;
        // After is called here only for a subfolder that could not be entered; an entered one gets
        // its After from Leave. A Stop from Missed takes precedence.
        if (!Enter(sub, mayRemove, stop) && !stop && visitor_.After(*this, sub, mayRemove) == Stop) stop = true;
    }
    return true;
}

bool Descent::Enter(const platform::Entry& sub, bool& mayRemove, bool& stop) {
    platform::Platform& os = platform::current();
    const QString subPath = path_ + sub.name + QLatin1Char('\\');
    Level child;
    child.id = sub.id;
    int error = 0;
    if (!os.openSubfolder(levels_.back().folder, sub, child.folder, error)) {
        // Replaced, mounted on or gone: not ours to remove. Merely unreadable:
        // still the folder listed.
        mayRemove = error != ESTALE && error != EXDEV && error != ENOENT;
        if (visitor_.Missed(*this, subPath, error) == Stop) stop = true;
        return false;
    }
    if (!os.listHeldFolder(child.folder, subPath, child.listing, error, ListingProgress)) {
        os.closeFolder(child.folder);
        // Opened but not listed: it is still the folder that was listed, so it may be removed. It
        // is closed because no level keeps it.
        mayRemove = true;
        if (visitor_.Missed(*this, subPath, error) == Stop) stop = true;
        return false;
    }
    path_ = subPath;
    child.pathLength = path_.size();
    levels_.push_back(std::move(child));
    // With a stack of size n, level n-1-kOpenLevels is closed, so only the newest kOpenLevels+1
    // stay held besides the top.
    CloseFarLevels();
    const Action action = visitor_.Files(*this);
    Level& entered = levels_.back();
    entered.listing.files = {};
    if (action == Stop) stop = true;
    else if (action == SkipSubfolders) entered.next = entered.listing.folders.size();
    return true;
}

void Descent::CloseFarLevels() {
    const qsizetype far = qsizetype(levels_.size()) - 1 - kOpenLevels;
    // The top folder stays open: the way back down starts there.
    if (far >= 1) platform::current().closeFolder(levels_[size_t(far)].folder);
}

bool Descent::Leave(bool& stop) {
    platform::Platform& os = platform::current();
    const size_t parentIndex = levels_.size() - 2;
    int error = 0;
    // A parent still held needs nothing more. Otherwise it is reopened from the child through
    // openParent, checked against the parent's id.
    bool reached = levels_[parentIndex].folder.held();
    if (!reached && levels_.back().folder.held())
        reached = os.openParent(levels_.back().folder, levels_[parentIndex].id, levels_[parentIndex].folder, error);
    if (!reached) {
        // Down again from the nearest folder still open, by the names
        // listed, each checked to be the folder that was left.
        size_t open = parentIndex;
        while (open > 0 && !levels_[open].folder.held()) --open;
        reached = levels_[open].folder.held();
        // Each reopening uses the entry last entered at the level above (next - 1).
        for (size_t k = open + 1; reached && k <= parentIndex; ++k) {
            const Level& above = levels_[k - 1];
            reached = above.next > 0 &&
                      os.openSubfolder(above.folder, above.listing.folders[above.next - 1], levels_[k].folder, error);
        }
    }
    // Read before the level is popped; it says whether anything below was given up.
    const bool lost = levels_.back().lost;
    os.closeFolder(levels_.back().folder);
    levels_.pop_back();
    Level& parent = levels_.back();
    path_.truncate(parent.pathLength);
    const platform::Entry sub = parent.listing.folders[parent.next - 1];
    if (!reached) {
        // What is left of the folder above cannot be reached: it is given
        // up, and so is its removal.
        parent.next = parent.listing.folders.size();
        parent.lost = true;
        if (visitor_.Missed(*this, path_, ESTALE) == Stop) stop = true;
        return false;
    }
    // The folder just left may be removed only if nothing beneath it was lost.
    if (!stop && visitor_.After(*this, sub, !lost) == Stop) stop = true;
    return true;
}
