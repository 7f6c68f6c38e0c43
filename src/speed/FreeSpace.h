#pragma once
// "Wipe free space": the drive's free space is filled with dummy files in a
// folder of their own, each written with the overwrite sequence of the
// chosen purge type, overwrite by overwrite, each flushed; then every dummy
// file and the folder are removed at once. What was deleted before in the
// ordinary way lies in that free space, and goes with it.
//
// The folder goes where the speed test's does (FillDisk::DummyParentFolder),
// is made fresh and held through its handle, and carries a marker; it is
// noted in the user's values before it is made, so that a start after a
// crash finds it and removes it (RemoveLeftovers).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace FreeSpace {

enum class Status {
    Wiped,          // filled to the end and emptied again
    Stopped,        // Stop (or the program's end) came first; everything is removed
    NoFreeSpace,    // the drive was full from the start
    CannotAsk,      // the drive's free space cannot be read
    CannotWrite,    // no folder of the drive can be written
    FreeSpaceWrong, // the drive's free space is not what it reports
    WriteError,     // a write failed for another reason than a full disk
    ReadBackFailed, // read-back is on and a dummy file read back otherwise
};

enum class Discard { NotAsked, Done, NotAllowed, NotSupported };

struct Settings {
    qint16 purgeType = 0;
    qint16 passes = 1;
    bool verifyLast = false;  // the last overwrite of each dummy file read back
    qint32 blockSize = 4096;  // the drive's cluster size
    bool discard = true;      // ask the file system to discard its free blocks afterwards
    qint64 fileBytes = qint64(256) << 20; // the largest dummy file
};

struct Outcome {
    Status status = Status::Wiped;
    int error = 0;              // the system's error, where there is one
    double freeAtStart = 0;     // bytes the wipe set out to fill
    double reserved = 0;        // free bytes kept for the administrator, out of reach
    double unreached = 0;       // free bytes the file system still counted when it took no more
    qint64 filled = 0;          // bytes of free space the dummy files took
    qint64 written = 0;         // bytes written by every overwrite
    qint64 files = 0;           // dummy files made
    double seconds = 0;
    double freeAfter = -1;      // free bytes after the removal; -1 when not asked
    bool removedAll = true;     // the dummy files and their folder are gone
    QString folder;             // the dummy folder (drive path)
    Discard discard = Discard::NotAsked;
    qint64 discarded = 0;       // bytes the file system says it discarded
};

// Fills the drive's free space and empties it again (see above). Runs on
// the user-interface thread and lets events through; Main().blnStop or
// Main().blnEnding stop it within one segment of a write.
Outcome Wipe(QChar letter, const Settings& settings);

// How far the running wipe is, for its progress.
struct Progress {
    bool active = false;
    QChar letter;
    double toWrite = 0;   // free bytes times the overwrites of each
    qint64 written = 0;   // bytes written so far
    double seconds = 0;   // since the start
};
Progress Current();

// Dummy files and the folder: names of their own, so nothing else is taken
// for them.
QString FolderStub();          // "_vq_wipe": the folder is the stub and a number
QByteArray MarkerName();       // the marker file in the folder
bool IsDummyName(const QByteArray& name);

// What an earlier wipe that did not end left behind: each folder found
// that carries our marker, removed with everything we made in it.
struct Leftover {
    QString folder;       // drive path
    bool removed = false; // gone; otherwise something in it is not ours
};
QList<Leftover> RemoveLeftovers();

} // namespace FreeSpace
