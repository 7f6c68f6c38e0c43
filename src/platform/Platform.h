#pragma once
// The one door to the operating system. The interface speaks the program's
// language (drive letters, backslash paths, attributes, file times); the POSIX
// implementation maps it onto this machine. Tests replace the current instance
// with a subclass that records or fails chosen calls.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>

namespace platform {

// Attribute bits, valued as the program has always used them.
enum Attribute : int {
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
    AttrArchive = 32,
    AttrNormal = 128,
};

// A point in time with nanosecond precision (seconds since the Unix epoch).
struct FileTime {
    qint64 sec = 0;
    qint64 nsec = 0;
    bool valid = false;
};

struct FileTimes {
    FileTime creation;   // birth time; cannot be set
    FileTime lastAccess;
    FileTime lastWrite;
};

// Identity of a file as found, to check that what is opened later is the same.
struct FileId {
    quint64 dev = 0;
    quint64 ino = 0;
    bool valid = false;
};

// One entry of a folder listing. Only regular files and real folders appear.
struct Entry {
    QString name;       // file name, no folder
    QString path;       // full drive path (C:\folder\name); empty in a held folder's listing
    qint64 size = 0;    // bytes; 0 for folders
    QDateTime lastWrite; // local time; invalid in a held folder's listing (see written)
    // A held folder's listing (listHeldFolder) also gives what the walks act
    // on: the name's bytes on the disk, the identity, the raw time.
    QByteArray native;
    FileId id;
    qint64 links = 1;   // names of a file
    qint64 writtenSec = 0; // last write, seconds since the Unix epoch
    qint32 writtenNsec = 0;
    // Another file system or a bind mount is mounted on this folder.
    bool mountPoint = false;
    // Set while a purge keeps the entry under a junk name (then native): its
    // own name on the disk.
    QByteArray ownNative;
};

struct Listing {
    QList<Entry> files;
    QList<Entry> folders;
    // Entries left out: links, special files, names the program cannot show,
    // mounted virtual file systems, entries that could not be examined. A
    // folder is only empty when this is 0 too.
    int others = 0;
};

// What a path names, without following a link.
enum class Kind { Missing, File, Folder, Link, Other };

// A regular file held for its purge (see holdFile).
struct HeldFile {
    QString path;       // the drive path it was resolved from
    int folder = -1;    // the parent folder, held open
    int file = -1;      // the file itself: open for reading, or a path handle only
    bool readable = false; // file is open for reading (else the file cannot be read)
    QByteArray name;    // its name there, as on the disk
    FileId id;
    qint64 length = 0;  // bytes, when resolved
    qint64 ioBlock = 0; // preferred I/O block size
    qint64 links = 0;   // names of the file, when resolved
    // Its own name, when its folder's purge gave it a junk one (name) to
    // keep its own out of the folder's blocks; empty otherwise.
    QByteArray ownName;
    bool held() const { return folder >= 0 && id.valid; }
};

// A folder held open for a walk: what lies below it is reached through this
// handle by exact names, never from the drive's root again.
struct HeldFolder {
    int fd = -1;          // open for reading its entries
    FileId id;
    quint64 mount = 0;    // the mount it lies on (0: cannot tell)
    bool held() const { return fd >= 0 && id.valid; }
};

// What a walk must know of a drive's Recycle Bins, by identity.
struct RecycleBins {
    // The real "$RECYCLE.BIN", "RECYCLER" and "RECYCLED" folders at the
    // drive's root, and this user's trash folders on that drive.
    QList<FileId> bins;
    // Folders a walk never removes: the bins, and a trash's "files" and
    // "info", which the desktop needs for its next deletion.
    QList<FileId> kept;
};

// How a folder keeps its entries, as far as a purge must know to overwrite
// the names in it.
struct FolderFacts {
    int longestName = 255; // bytes
    // How an entry's size follows its name's length: Ext (8 bytes and the
    // name in units of 4), Xfs (12 bytes and the name in units of 8), Fat
    // (a slot of 32 bytes for every 13 characters and one more), Plain
    // (cannot tell).
    enum class Entries { Plain, Ext, Xfs, Fat } entries = Entries::Plain;
    bool hashed = false;   // names are placed by their hash (an indexed folder)
    // The file system copies a folder's changed blocks into a journal or log
    // at every commit (ext3, ext4, xfs).
    bool journaled = false;
    qint64 blockSize = 4096;
    // The file system frees a removed folder's blocks with what they held
    // at their last write-back, which a journal commit does not make: they
    // must be written back first (writeBackFolder).
    bool writeBackBeforeRemoval = false;
};

enum class HostFolder { None, System, Home };

// What a path handed to the program from outside (its command line, another
// start of it) names, looked at without following a link at any depth.
struct HandedPath {
    Kind kind = Kind::Missing; // of what the path names; Link when any of its folders is one
    QByteArray native;         // the path with "." and ".." taken out
    QByteArray link;           // the first link met on the way (native)
    int error = 0;             // could not be looked at (ENAMETOOLONG, EACCES, ...)
    bool virtualFs = false;    // it lies on a virtual file system (proc, sysfs, ...)
};

// Where the single-instance channel's socket may lie.
enum class SocketPlace {
    Free,    // nothing there yet
    Ours,    // a socket of this user
    Foreign, // anything else: never connected to, never removed
};

enum class DriveKind { Unknown, NoRoot, Removable, Fixed, Network, CdRom, RamDisk };

// A fact the system may not state: CannotTell where it does not say.
enum class Tri { CannotTell, No, Yes };

// What decides whether an overwrite in place reaches a drive's data.
struct StorageFacts {
    QByteArray fileSystem; // the kernel's name of its kind ("ext4"); empty: cannot tell
    DriveKind kind = DriveKind::Unknown; // network and memory drives among them
    Tri rotational = Tri::CannotTell; // its device spins (sysfs queue/rotational)
    Tri encrypted = Tri::CannotTell;  // its device lies on a device-mapper crypt device
};

// Where a file's data lies, as far as the system tells (FIEMAP).
struct FileLayout {
    qint64 links = -1;                   // names of the file; -1: cannot tell
    Tri shared = Tri::CannotTell;        // extents shared with other files (reflinks, snapshots)
    Tri inlineData = Tri::CannotTell;    // data kept in the metadata, not in blocks of its own
    Tri encoded = Tri::CannotTell;       // compressed or otherwise encoded on the disk
    Tri unknownPlace = Tri::CannotTell;  // an extent whose place the system does not give
};

struct DiskSpace {
    qint64 clusterSize = 0;  // allocation unit of the file system, bytes
    qint64 freeClusters = 0;
    double freeBytes = 0;    // free bytes on the volume
    double freeToCaller = 0; // free bytes this user may use
    double totalBytes = 0;
};

struct DriveInfo {
    QChar letter;
    QString root;  // native folder
    QString label; // volume label, may be empty
};

class Platform {
  public:
    Platform() = default;
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // ---- Drive map -------------------------------------------------------
    // Map a letter to a native folder (replacing any earlier mapping).
    virtual void mapDrive(QChar letter, const QString& nativeRoot, const QString& label = {}) = 0;
    virtual void unmapDrive(QChar letter) = 0;
    virtual void clearDriveMap() = 0;
    // The mapped drives in letter order.
    virtual QList<DriveInfo> drives() const = 0;
    // Build the map from the mount table, or from drives.ini when the user has one.
    virtual void loadDefaultDriveMap() = 0;

    // Drive path (C:\a\b) to native bytes, resolving each component without
    // regard to case (exact name first). Empty when the drive is not mapped.
    virtual QByteArray toNative(const QString& drivePath) const = 0;
    // The drive path as its names are spelled on the disk, found as a choice
    // is found (each name without regard to case, the exact name first);
    // what cannot be found keeps its spelling. For the moment of a choice:
    // from then on the program uses the exact names.
    virtual QString exactPath(const QString& drivePath) const = 0;
    // Native path to drive path by the longest mapped root that contains it.
    // Empty when no mapped root contains it.
    virtual QString toDrivePath(const QByteArray& nativePath) const = 0;
    QString toDrivePath(const QString& nativePath) const { return toDrivePath(encodeName(nativePath)); }

    // File names are bytes on this system; names that are not valid UTF-8 keep
    // their bytes as lone surrogates, so they round-trip and never equal
    // another file's name.
    // A name holding a character that a Windows path cannot hold
    // (\ : * ? " < > | and control characters) carries it as U+F000 plus its
    // code, so it lists and matches like any other name.
    static QString decodeName(const QByteArray& bytes);
    static QByteArray encodeName(const QString& name);
    // Bytes all below 0x80: such a name decodes and encodes back unchanged.
    static bool isPlainAscii(const QByteArray& bytes);
    // A name or drive path as the user is shown it: the real characters, and
    // a byte that is not UTF-8 as \xFF.
    static QString shownName(const QString& name);
    // Text in files the program writes itself (setup files): UTF-8, with the
    // bytes of a name that is not valid UTF-8 kept as they came, so that such
    // a name reads back as the same name.
    static QString decodeText(const QByteArray& bytes);
    static QByteArray encodeText(const QString& text);

    // ---- Drive facts -----------------------------------------------------
    // Fills space; false when the drive cannot be asked.
    virtual bool diskSpace(QChar letter, DiskSpace& space) const = 0;
    virtual DriveKind driveKind(QChar letter) const = 0;
    virtual QString volumeLabel(QChar letter) const = 0;
    // The facts of the volume that holds the drive's root.
    virtual StorageFacts storageFacts(QChar letter) const = 0;
    // The drive's Recycle Bin as a drive path ending in "\": its root's real
    // "$RECYCLE.BIN" folder when there is one, else the freedesktop trash of
    // that volume for this user. Empty when the drive has neither.
    virtual QString recycleBinFolder(QChar letter) const = 0;
    // True when the drive path lies in a Recycle Bin folder at the drive's
    // root ("$RECYCLE.BIN", "RECYCLER", "RECYCLED", the whole name in any
    // case) or in a trash folder of this user.
    virtual bool isInRecycleBin(const QString& drivePath) const = 0;
    // True when the drive path is the top of a freedesktop trash of this user
    // (a folder with "files" and "info" folders for the desktop to keep).
    virtual bool isTrashFolder(const QString& drivePath) const = 0;
    // Whether the folder is, or lies in, one of the host system's own folders
    // (or is the root of its file system), or is this user's home folder.
    virtual HostFolder hostFolder(const QString& drivePath) const = 0;
    // Whether a held folder is the root of the host's own file system ("/").
    virtual bool isHostRoot(const HeldFolder& folder) const = 0;

    // ---- Files and folders -----------------------------------------------
    // Lists a folder's regular files and real folders in a stable order.
    // False with an errno-style error when the folder cannot be read.
    virtual bool listFolder(const QString& folder, Listing& out, int& error) = 0;
    // The same listing without the last-write times (left invalid), for walks
    // that only count or purge: the times cost more than the rest of it.
    bool listFolderWithoutTimes(const QString& folder, Listing& out, int& error) {
        const bool saved = withoutTimes_;
        withoutTimes_ = true;
        const bool ok = listFolder(folder, out, error);
        withoutTimes_ = saved;
        return ok;
    }
    virtual Kind kind(const QString& path) const = 0;
    virtual FileId fileId(const QString& path) const = 0;
    // -1 when the path cannot be examined. Directory bit set for folders.
    virtual int attributes(const QString& path) const = 0;
    virtual bool setAttributes(const QString& path, int attributes) = 0;
    virtual bool fileTimes(const QString& path, FileTimes& times) const = 0;
    // Sets access and write times; creation cannot be set here.
    virtual bool setFileTimes(const QString& path, const FileTimes& times) = 0;
    virtual QDateTime lastWriteTime(const QString& path) const = 0; // invalid on failure
    // Length in bytes, or a negative errno-style error.
    virtual qint64 fileLength(const QString& path) const = 0;
    // A file counts as in use when it cannot be opened for reading or another
    // process holds a lock on it.
    virtual bool fileInUse(const QString& path) const = 0;
    virtual bool deleteFile(const QString& path, int& error) = 0;
    virtual bool createFolder(const QString& path, int& error) = 0;
    // Removes a folder with everything in it; links inside are removed, never
    // followed.
    virtual bool removeFolderTree(const QString& path, int& error) = 0;
    // Creates or replaces a small text file (write test, setup files).
    virtual bool writeTextFile(const QString& path, const QByteArray& content, int& error) = 0;
    virtual bool readTextFile(const QString& path, QByteArray& content, int& error) const = 0;
    // The same as writeTextFile, but the old file stays whole until the new
    // one is complete on disk: the content goes to a temporary file in the
    // same folder, which then replaces the old one in one step.
    virtual bool writeTextFileAtomic(const QString& path, const QByteArray& content, int& error) = 0;

    // ---- Walks: folders held open ----------------------------------------
    // Opens the folder a drive path names for a walk: the one time the walk's
    // path is resolved, by the exact names of the user's choice (see
    // exactPath), so that a folder renamed since is never taken for another
    // whose name differs only in case; never through a link at any depth,
    // never on a virtual file system (EPERM).
    virtual bool openFolder(const QString& drivePath, HeldFolder& out, int& error) = 0;
    // Opens a listed subfolder through its parent's handle by its exact
    // listed name, never a link: ESTALE when it is not the folder listed,
    // EXDEV when another file system or a bind mount is mounted on it.
    virtual bool openSubfolder(const HeldFolder& parent, const Entry& sub, HeldFolder& out, int& error) = 0;
    // The parent of a held folder, through its "..": ESTALE when that is not
    // the folder expected (the child was moved meanwhile).
    virtual bool openParent(const HeldFolder& child, const FileId& expected, HeldFolder& out, int& error) = 0;
    virtual void closeFolder(HeldFolder& folder) = 0;
    // Lists a held folder as listFolder does, with what the walks act on and
    // without the paths; shownPath names it (stand-ins, messages). progress
    // runs every few hundred entries, so a large folder lets events through.
    virtual bool listHeldFolder(const HeldFolder& folder, const QString& shownPath, Listing& out, int& error,
                                const std::function<void()>& progress = {}) = 0;
    // Holds a listed file of a held folder by its exact listed name (see
    // holdFile): ESTALE when another file is in its place. shownPath is the
    // file's drive path, kept in out.path for showing.
    virtual bool holdListedFile(const HeldFolder& folder, const Entry& file, const QString& shownPath, HeldFile& out,
                                int& error) = 0;
    // Removes a listed subfolder of a held folder, only while it is still
    // the folder listed (ESTALE) and holds nothing at this moment
    // (ENOTEMPTY); never a link, never a mount point.
    virtual bool removeListedFolder(const HeldFolder& parent, const Entry& sub, const QString& shownPath,
                                    int& error) = 0;
    // Makes a new folder (mode 0700) in a held folder and holds it: EEXIST
    // when the name is taken (nothing is ever replaced). out.id describes it.
    virtual bool makeHeldSubfolder(const HeldFolder& parent, const QByteArray& name, HeldFolder& out,
                                   int& error) = 0;
    // Makes a new, empty regular file (mode 0600) in a held folder and holds
    // it as holdListedFile does: EEXIST when the name is taken, never
    // through a link. entry receives what a listing would give for it.
    virtual bool createHeldFile(const HeldFolder& folder, const QByteArray& name, const QString& shownPath,
                                HeldFile& out, Entry& entry, int& error) = 0;
    // The held file's name still exists in its folder (whatever it names).
    virtual bool heldNameExists(const HeldFile& file) const = 0;
    // A second handle of a held folder (its own to close).
    virtual bool duplicateFolder(const HeldFolder& folder, HeldFolder& out) = 0;
    // Gives a listed entry (file or folder) of a held folder a new name,
    // checked right before to be the entry listed (ESTALE), never a mount
    // point (EBUSY); an existing name is never replaced (EEXIST). The entry's
    // name on the disk is native.
    virtual bool renameListed(const HeldFolder& folder, const Entry& entry, const QByteArray& newName,
                              int& error) = 0;
    // Makes an empty regular file of that name in the held folder, never
    // over an existing name (EEXIST), and tells its identity.
    virtual bool makeJunkEntry(const HeldFolder& folder, const QByteArray& name, FileId& id, int& error) = 0;
    // Gives the junk file made under `existing` (id) one more name, never
    // over an existing name (EEXIST); EPERM or EMLINK where the file system
    // has no more names for it.
    virtual bool linkJunkEntry(const HeldFolder& folder, const QByteArray& existing, const FileId& id,
                               const QByteArray& name, int& error) = 0;
    // Removes what makeJunkEntry made, only while the name is still that file.
    virtual bool removeJunkEntry(const HeldFolder& folder, const QByteArray& name, const FileId& id, int& error) = 0;
    // How much room the folder takes: its size where the file system tells
    // one, else what its file system has in use. Grows when the folder does.
    virtual qint64 folderFootprint(const HeldFolder& folder) const = 0;
    virtual FolderFacts folderFacts(const HeldFolder& folder) const = 0;
    // Flushes the held folder's entries to the disk.
    virtual bool flushFolder(const HeldFolder& folder) = 0;
    // Writes what the folder's file system keeps only in its journal to its
    // own place on the disk (see FolderFacts::writeBackBeforeRemoval).
    virtual bool writeBackFolder(const HeldFolder& folder) = 0;
    virtual bool folderTimes(const HeldFolder& folder, FileTimes& times) const = 0;
    virtual bool setFolderTimes(const HeldFolder& folder, const FileTimes& times) = 0;
    // The Recycle Bins of a drive, by identity, for walks that meet them.
    virtual RecycleBins recycleBins(QChar letter) const = 0;

    // ---- Raw I/O of the overwrite -----------------------------------------
    // A regular file is resolved once, component by component and without
    // following a link at any depth, into a held handle of its parent folder
    // and its identity. Every later step of its purge goes through that
    // handle and checks the identity again, so that nothing put in its place
    // (a link above all, here or on any folder of its path) is written,
    // changed or removed. False with an errno-style error: ELOOP for a link
    // on the path, EINVAL for anything but a regular file, ENOENT.
    virtual bool holdFile(const QString& path, HeldFile& file, int& error) = 0;
    virtual void releaseFile(HeldFile& file) = 0;
    // True while the held name still names the held regular file.
    virtual bool stillHeld(const HeldFile& file) const = 0;
    // The held file's present length; negative when it cannot be told.
    virtual qint64 heldLength(const HeldFile& file) const = 0;
    // -1 when the file is no longer the one held.
    virtual int heldAttributes(const HeldFile& file) const = 0;
    virtual bool setHeldAttributes(const HeldFile& file, int attributes) = 0;
    virtual bool heldTimes(const HeldFile& file, FileTimes& times) const = 0;
    virtual bool setHeldTimes(const HeldFile& file, const FileTimes& times) = 0;
    virtual bool heldInUse(const HeldFile& file) const = 0;
    // Opens the held file for writing: a handle >= 0, or a negative errno
    // (-ESTALE when another file is in its place).
    virtual int openHeld(const HeldFile& file) = 0;
    // The stretches of the held file below `length` that hold data, in
    // order, as (offset, length). False when the file system cannot tell
    // holes from data: then all of it counts as data.
    virtual bool dataExtents(const HeldFile& file, qint64 length, QList<QPair<qint64, qint64>>& extents) const = 0;
    // Writes len bytes at offset; the number written or a negative error.
    virtual qint64 writeAt(int handle, qint64 offset, const char* data, qint64 len) = 0;
    // Writes len bytes at offset that are copies of the block laid end to
    // end from its first byte; the number written or a negative error. This
    // one does it through writeAt with a buffer of copies.
    virtual qint64 writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len);
    // Lets the system push written bytes out early (wait=false) or waits for a
    // range pushed earlier (wait=true), so the final flush is short.
    virtual void writeback(int handle, qint64 offset, qint64 len, bool wait) = 0;
    virtual bool closeFile(int handle) = 0;
    // Flushes the closed held file's data to the disk (opened again by its
    // name, identity checked).
    virtual bool flushHeld(const HeldFile& file) = 0;
    virtual bool setHeldLength(const HeldFile& file, qint64 length) = 0;
    // Removes the held file's name, checked right before: ESTALE when
    // another file is in its place, ENOENT when it is gone.
    virtual bool deleteHeld(const HeldFile& file, int& error) = 0;
    // The held file's link count and extent flags.
    virtual FileLayout heldLayout(const HeldFile& file) const = 0;
    // Opens the held file for reading what its device holds: its cached
    // pages are dropped first (and the cache bypassed where the file system
    // allows). A handle >= 0 for readAt and closeFile, or a negative errno.
    virtual int openHeldForReading(const HeldFile& file) = 0;
    // Reads up to len bytes at offset; the number read or a negative error.
    virtual qint64 readAt(int handle, qint64 offset, char* data, qint64 len) = 0;
    // Gives the held file a new name in its folder, checked to be the held
    // file right before; an existing name is never replaced (EEXIST).
    // file.name follows the rename.
    virtual bool renameHeld(HeldFile& file, const QByteArray& newName, int& error) = 0;
    // Flushes the held folder, so a rename in it reaches the disk.
    virtual bool flushHeldFolder(const HeldFile& file) = 0;

    // The same steps by path, each resolving the path on its own (for a
    // file met once, outside a purge).
    bool flushFile(const QString& path);
    bool setFileLength(const QString& path, qint64 length);

    // ---- Per-user values, folders, clock -----------------------------------
    virtual QVariant userValue(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void setUserValue(const QString& key, const QVariant& value) = 0;
    // Per-user application-data folder as a drive path ending in "\"; empty
    // when there is none.
    virtual QString appDataFolder() const = 0;
    // The folder that holds the program's own files (vq.dat, vq_help.txt),
    // as a native path.
    virtual QString programFolder() const = 0;
    virtual QDateTime now() const = 0;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() const = 0;
    virtual void sleepMs(int ms) = 0;
    // The system's wording of an errno-style error.
    virtual QString errorText(int error) const = 0;
    // Opens a document (a drive path) or a web address with the desktop's
    // program for it. The result is valued as the shell has always answered:
    // 33 or more for success; 2 file not found, 3 folder not found, 8 out of
    // memory, 31 no program for it.
    virtual int openWithShell(const QString& target) = 0;

    // ---- Runs ---------------------------------------------------------------
    // Removes a folder only when it is empty at this very moment: a plain
    // removal of one empty folder, never of a tree. Refused for a link, for a
    // drive's root and for anything reached through a link below the drive's
    // root. False with an errno-style error (ENOTEMPTY when it holds anything).
    virtual bool removeEmptyFolder(const QString& path, int& error) = 0;
    // Asks the file system of the drive's root to discard its free blocks
    // (FITRIM): false with EPERM where that needs rights the program has
    // not, EOPNOTSUPP where the drive cannot. trimmed: bytes the system says
    // it discarded.
    virtual bool discardFreeBlocks(QChar letter, qint64& trimmed, int& error) = 0;
    // The native folder a drive's file system is mounted on (for a command
    // the user may type); empty when it cannot be told.
    virtual QByteArray mountPointOf(QChar letter) const = 0;
    // The swap files this system has in use, as native paths (partitions
    // are left out). Empty when the kernel's list cannot be read.
    virtual QList<QByteArray> activeSwapFiles() const = 0;

    // ---- Paths from outside, and the one running copy --------------------------
    // Examines an absolute native path given on the command line, component
    // by component from the root: "." is skipped and ".." goes back over a
    // real folder only; a link anywhere ends the look (kind Link).
    virtual HandedPath examineHandedPath(const QByteArray& absoluteNative) const = 0;
    // The process's working folder as its bytes (relative paths start there).
    virtual QByteArray workingFolder() const = 0;
    // The user's runtime folder (native), only when it is a real folder of
    // this user that no one else may enter; empty otherwise.
    virtual QByteArray userRuntimeFolder() const = 0;
    virtual SocketPlace socketPlace(const QByteArray& nativePath) const = 0;
    // The process at the other end of a connected local socket runs as
    // this user.
    virtual bool peerIsThisUser(qintptr socket) const = 0;
    // Writes a small executable script of the user's own (a file manager's
    // menu entry): missing folders are made, an old file is replaced whole,
    // never through a link. nativePath is absolute.
    virtual bool writeUserScript(const QByteArray& nativePath, const QByteArray& content, int& error) = 0;

    // A listed time as local time.
    static QDateTime localTime(qint64 sec, qint32 nsec);

  protected:
    bool withoutTimes_ = false; // read by listFolder
};

// The instance in use. A POSIX instance is created on first use.
Platform& current();
// Replace the instance (tests). Passing nullptr restores the default. The
// caller keeps ownership of what it passes.
void install(Platform* instance);

} // namespace platform
