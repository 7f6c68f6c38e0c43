#pragma once
// The names of files deleted earlier in the ordinary way stand in the free
// entries of the folders that held them. Clearing a tree walks it as the
// purges do (held folders, never into a link or another mount) and has
// each folder's free entry space overwritten (FolderNames::ClearFree):
// nothing is renamed or removed but the junk entries made for it. The
// host's own folders (/usr, /etc, ...) are not entered from its root.

#include <QString>
#include <QtGlobal>

namespace FreeNames {

struct Outcome {
    qint64 folders = 0;  // folders whose free entries were overwritten
    qint64 refused = 0;  // folders that took no junk entry (no right, no room)
    qint64 missed = 0;   // folders that could not be read or entered
    bool topMissing = false; // the top folder could not be opened
    bool stopped = false;    // Stop (or the program's end) came first
};

// Runs on the user-interface thread and lets events through;
// Main().blnStop or Main().blnEnding end it after the current folder.
Outcome ClearTree(const QString& topPath);

// Folders done so far by the running ClearTree, for its progress.
qint64 FoldersDone();

} // namespace FreeNames
