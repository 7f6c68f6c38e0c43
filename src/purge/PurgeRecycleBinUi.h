#pragma once
// The purge of a drive's Recycle Bin: one question, then everything it holds
// is overwritten and deleted with fixed options, silently, and the outcome is
// said in a message box.

#include <QString>

// strRecycleFolder: the Recycle Bin folder of one drive (its root's
// "$RECYCLE.BIN" folder, or the trash that stands in for it).
void PurgeRecycleBin(const QString& strRecycleFolder);
