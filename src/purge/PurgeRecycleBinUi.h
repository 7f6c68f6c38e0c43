#pragma once
// The purge of a drive's Recycle Bin: one question, then everything it holds
// is overwritten and deleted with fixed options, silently, and the outcome is
// said in a message box.

#include <QString>

class frmMain;

// strRecycleFolder: the Recycle Bin folder of one drive (its root's
// "$RECYCLE.BIN" folder, or the trash that stands in for it). The window
// given shows how far the purge is while it runs.
void PurgeRecycleBin(const QString& strRecycleFolder, frmMain* progressWindow = nullptr);
