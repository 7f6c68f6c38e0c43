#include "speed/FreeNames.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/FolderNames.h"
#include "support/Descent.h"
#include "support/Seams.h"

#include <cerrno>

namespace FreeNames {

namespace {

qint64 done = 0;

class Walk : public Descent::Visitor {
  public:
    Outcome outcome;

    Descent::Action Files(Descent& d) override {
        if (Main().blnStop || Main().blnEnding) {
            outcome.stopped = true;
            return Descent::Stop;
        }
        FolderNames names;
        if (names.ClearFree(d.Folder())) ++outcome.folders;
        else ++outcome.refused;
        done = outcome.folders + outcome.refused;
        DoEvents();
        return Descent::Continue;
    }
    // The host's own folders (/usr, /etc, ...) are the system's, not where
    // the user's deleted files were: not entered from the host's root.
    bool Wants(const Descent& d, const platform::Entry& sub) override {
        platform::Platform& os = platform::current();
        return !(os.isHostRoot(d.Folder()) &&
                 os.hostFolder(d.PathOf(sub) + QLatin1Char('\\')) == platform::HostFolder::System);
    }
    Descent::Action Missed(Descent& d, const QString& path, int error) override {
        Q_UNUSED(d);
        Q_UNUSED(path);
        // Another drive mounted here is not this drive's to clear.
        if (error != EXDEV) ++outcome.missed;
        return Descent::Continue;
    }
};

} // namespace

Outcome ClearTree(const QString& topPath) {
    done = 0;
    Walk walk;
    Descent descent(walk);
    if (!descent.Run(topPath)) {
        walk.outcome.topMissing = true;
        walk.outcome.missed = 0;
    }
    done = 0;
    return walk.outcome;
}

qint64 FoldersDone() { return done; }

} // namespace FreeNames
