// The Linux platform layer on temporary folders mapped to drive letters.
#include "platform/PosixPlatform.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;

namespace {

// Holds the file and opens it for writing, as the purge does: a handle, or
// the negative error of the first step that refused.
int OpenForOverwrite(platform::Platform& p, const QString& path, const platform::FileId& expected) {
    // Holding first and opening second keeps the open on the same object the hold found. The hold
    // is released on every path, so the handle returned stays usable after the release, as the
    // callers' later writes and closes rely on.
    platform::HeldFile file;
    int error = 0;
    // A failed hold reports a positive error, so negating it gives the negative code the callers
    // compare against, such as -ENOENT for a missing name.
    if (!p.holdFile(path, file, error)) return -error;
    // -ESTALE stays the result only when the caller passed a valid identity and the held file's
    // device or inode differs, as when another file was renamed over the name after the identity
    // was taken.
    int h = -ESTALE;
    // An invalid expected identity skips the comparison, so a default FileId accepts whatever the
    // hold found.
    if (!expected.valid || (expected.dev == file.id.dev && expected.ino == file.id.ino)) h = p.openHeld(file);
    p.releaseFile(file);
    return h;
}

// Turns a path into the local 8-bit bytes that the raw POSIX calls below take.
QByteArray N(const QString& s) { return QFile::encodeName(s); }

// Returns true only when the system call succeeds. An existing link name or a missing parent makes
// it false.
bool makeLink(const QString& target, const QString& link) { return ::symlink(N(target), N(link)) == 0; }
// Mode 0644 is further narrowed by the umask. Nothing ever opens the FIFO from the other end, so
// any open by the platform would block.
bool makeFifo(const QString& path) { return ::mkfifo(N(path), 0644) == 0; }

// Keeps only the names, in listing order, so a test can compare the order and contents of a
// listing in one assertion.
QStringList names(const QList<Entry>& entries) {
    QStringList out;
    for (const Entry& e : entries) out << e.name;
    return out;
}

// Sets an environment variable for the life of the object.
class EnvVar {
  public:
    // Only the name pointer is stored, so the name must outlive the object. Every caller here
    // passes a string literal.
    EnvVar(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        // The old value and whether it was set are read before the new value is written, so the
        // destructor can tell an empty value from an unset one.
        qputenv(name, value);
    }
    ~EnvVar() {
        // A variable that was unset before is removed again rather than left empty, because an
        // empty value and an absent one can behave differently.
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A tmpfs (or other) mounted on a folder for the life of the object.
class Mount {
  public:
    // The mount point is created first, because mount fails on a missing folder. ok_ becomes true
    // only when the mount program exits with status 0.
    Mount(const QString& dir, const QString& type, const QString& options, const QString& source = "none")
        : dir_(dir) {
        QDir().mkpath(dir);
        ok_ = QProcess::execute(QStringLiteral("mount"),
                                {QStringLiteral("-t"), type, QStringLiteral("-o"), options, source, dir}) == 0;
    }
    ~Mount() {
        // A failed mount is never unmounted, so a folder already mounted there by someone else is
        // left alone.
        if (ok_) QProcess::execute(QStringLiteral("umount"), {dir_});
    }
    bool ok() const { return ok_; }

  private:
    QString dir_;
    bool ok_ = false;
};

// Compares statfs's f_type with one fixed value. When statfs fails, the result is false, so a
// failing path counts as not matching.
bool onTmpfs(const QString& path) {
    struct statfs sf {};
    return ::statfs(N(path), &sf) == 0 && sf.f_type == 0x01021994;
}

// Each test gets the current platform object and a fresh temporary folder mapped to letter T.
// SetUp stops the test before any step runs if that mapping failed.
class PlatformTest : public ::testing::Test {
  protected:
    Platform& P = current();
    TempDrive T{QLatin1Char('T')};
    void SetUp() override { ASSERT_TRUE(T.ok()); }
};

} // namespace

// ---- Names -------------------------------------------------------------------

TEST(PlatformNames, BytesRoundTripAndInvalidNamesNeverCollide) {
    // Each raw name must decode to some QString and encode back to exactly the same bytes, whether
    // or not it is valid UTF-8.
    const QByteArray cases[] = {
        "plain.txt",
        "backup 10:30.log",               // ASCII that a Windows path cannot hold
        "a\\b*c?\"<>|\x01\x1f",
        "Gr\xc3\xbc\xc3\x9f" "e.doc",     // valid two-byte UTF-8
        "\xf0\x9f\x98\x80 smile",         // four bytes: a surrogate pair
        "caf\xe9",                        // Latin-1 byte
        "a\xc3",                          // cut sequence at the end
        "\xed\xa0\x80",                   // encoded surrogate
        "\xc0\xaf",                       // overlong "/"
        "\xf4\x90\x80\x80",               // above U+10FFFF
        "\xff\xfe\x80",
    };
    for (const QByteArray& b : cases) {
        const QString name = Platform::decodeName(b);
        // The hex dump names the failing case, since several cases are not printable.
        EXPECT_EQ(Platform::encodeName(name), b) << b.toHex().constData();
    }
    // Characters a drive path cannot hold move to U+F000 plus their byte: ':' (0x3A) becomes
    // U+F03A and byte 0x01 becomes U+F001.
    EXPECT_EQ(Platform::decodeName("a:b\x01"), QStringLiteral("a") + QChar(0xF03A) + QStringLiteral("b") + QChar(0xF001));
    // A byte that is not valid UTF-8 becomes U+DC00 plus the byte, so 0xE9 gives U+DCE9.
    EXPECT_EQ(Platform::decodeName("caf\xe9"), QString(QStringLiteral("caf")) + QChar(0xDCE9));
    // The Latin-1 é and the UTF-8 é must stay distinct, or two different files on disk would share
    // one name.
    EXPECT_NE(Platform::decodeName("caf\xe9"), Platform::decodeName("caf\xc3\xa9"));
    EXPECT_EQ(Platform::decodeName("caf\xc3\xa9"), QStringLiteral("café"));
}

TEST_F(PlatformTest, InvalidUtf8NameIsListedAndReachedAsItself) {
    // The same word spelled in two encodings gives two real files side by side in one folder.
    const QByteArray bad = N(T.native()) + "/caf\xe9";
    const QByteArray good = N(T.native()) + "/caf\xc3\xa9";
    // The guard is built before the file exists, so an early return from a failed assertion still
    // removes the file.
    struct Unlink { // QTemporaryDir cannot remove a name that is not UTF-8
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } cleanup{bad};
    for (const QByteArray& p : {bad, good}) {
        int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Each file holds its own full native path, so a later read proves which of the two files
        // a listed path reached.
        ASSERT_EQ(::write(fd, p.constData(), size_t(p.size())), p.size());
        ::close(fd);
    }
    Listing l;
    int err = 0;
    // The listing must report both files, including the one whose name is not UTF-8.
    ASSERT_TRUE(P.listFolder(T.path(), l, err));
    ASSERT_EQ(l.files.size(), 2);
    for (const Entry& e : l.files) {
        QByteArray content;
        ASSERT_TRUE(P.readTextFile(e.path, content, err));
        // If the escaped name led to the wrong file, or to none, the content would not match the
        // path it was reached by.
        EXPECT_EQ(P.toNative(e.path), content);
    }
}

// ---- Drive map and paths -------------------------------------------------------

TEST_F(PlatformTest, DrivePathResolvesEachComponentWithoutRegardToCase) {
    // Two names that differ only in case sit in one folder, with lengths 1 and 2, so a later
    // length check shows which of the two a path reached.
    T.makeFile(QStringLiteral("Docs/Report.DOC"), 1);
    T.makeFile(QStringLiteral("Docs/report.DOC"), 2);
    T.makeFile(QStringLiteral("Docs/Notes.txt"), 3);
    // Accented capitals exercise case folding beyond ASCII: "été\ÿEAR" must find "ÉTÉ/Ÿear".
    T.makeFolder(QStringLiteral("ÉTÉ/Ÿear"));
    const QString root = T.native();
    // Each drive path is translated component by component. A missing component is kept as
    // written, and "." and ".." are applied without ever going above the mapped root.
    const struct {
        QString drivePath;
        QString native;
    } cases[] = {
        {QStringLiteral("T:"), root},
        {QStringLiteral("t:\\"), root},
        {QStringLiteral("T:\\docs\\report.DOC"), root + "/Docs/report.DOC"}, // exact name wins
        {QStringLiteral("T:\\DOCS\\REPORT.doc"), root + "/Docs/Report.DOC"}, // first in byte order
        {QStringLiteral("t:/docs/notes.TXT"), root + "/Docs/Notes.txt"},
        {QStringLiteral("T:\\été\\ÿEAR\\"), root + "/ÉTÉ/Ÿear"},
        {QStringLiteral("T:\\Docs\\New\\file.txt"), root + "/Docs/New/file.txt"}, // kept as written
        {QStringLiteral("T:\\..\\..\\etc\\passwd"), root + "/etc/passwd"},        // never above the root
        {QStringLiteral("T:\\Docs\\.\\x\\..\\Notes.txt"), root + "/Docs/Notes.txt"},
    };
    // The drive path is printed on failure, since the loop runs every case under one assertion.
    for (const auto& c : cases) EXPECT_EQ(QFile::decodeName(P.toNative(c.drivePath)), c.native) << c.drivePath.toStdString();
    EXPECT_TRUE(P.toNative(QStringLiteral("Q:\\x")).isEmpty()) << "unmapped letter";
    // An embedded NUL cannot reach a system call, so the translation gives up and returns empty.
    EXPECT_TRUE(P.toNative(QStringLiteral("T:\\a") + QChar(0) + "b").isEmpty()) << "NUL in a name";
    // Escapes that would encode to another, valid name lead nowhere.
    EXPECT_TRUE(P.toNative(QStringLiteral("T:\\") + QChar(0xDCC3) + QChar(0xDCA9)).isEmpty());
    EXPECT_TRUE(P.toNative(QStringLiteral("T:\\") + QChar(0xD800)).isEmpty());
    // A lone escape whose byte is not valid UTF-8 on its own does translate, to that raw byte.
    EXPECT_EQ(P.toNative(QStringLiteral("T:\\caf") + QChar(0xDCE9)), N(root) + "/caf\xe9");
    // A path without a drive letter has no root to resolve against.
    EXPECT_TRUE(P.toNative(QStringLiteral("Docs")).isEmpty());

    // A listing spells paths as found, so they lead back to the same file.
    Listing l;
    int err = 0;
    ASSERT_TRUE(P.listFolder(QStringLiteral("t:\\DOCS"), l, err));
    // Files come back in byte order, so "Report.DOC" (0x52) sorts before "report.DOC" (0x72).
    ASSERT_EQ(names(l.files), QStringList({"Notes.txt", "Report.DOC", "report.DOC"}));
    // The listed path takes the folder's spelling from disk ("Docs"), not the "DOCS" the caller
    // asked with.
    EXPECT_EQ(l.files[1].path, QStringLiteral("T:\\Docs\\Report.DOC"));
    EXPECT_EQ(l.files[2].size, 2);

    // File calls reach the same file as the translation, spelled as found or not.
    EXPECT_EQ(P.fileLength(QStringLiteral("T:\\DOCS\\REPORT.doc")), 1);
    EXPECT_EQ(P.fileLength(QStringLiteral("T:\\docs\\report.DOC")), 2);
    EXPECT_EQ(P.kind(QStringLiteral("t:\\docs\\NOTES.txt")), Kind::File);
    EXPECT_TRUE(P.fileId(QStringLiteral("t:\\docs\\NOTES.txt")).valid);
    EXPECT_TRUE(P.flushFile(QStringLiteral("t:\\docs\\NOTES.txt")));
    // Flushing and measuring a missing file fail. fileLength reports the failure as a negative
    // errno.
    EXPECT_FALSE(P.flushFile(QStringLiteral("t:\\docs\\gone.txt")));
    EXPECT_EQ(P.fileLength(QStringLiteral("t:\\docs\\gone.txt")), -ENOENT);
    // A default FileId skips the identity check, so any regular file the hold finds is opened.
    const int h = OpenForOverwrite(P, QStringLiteral("T:\\DOCS\\NOTES.TXT"), {});
    ASSERT_GE(h, 0);
    EXPECT_TRUE(P.closeFile(h));
    int error = 0;
    EXPECT_TRUE(P.deleteFile(QStringLiteral("t:\\docs\\NOTES.txt"), error));
    EXPECT_FALSE(QFileInfo::exists(root + "/Docs/Notes.txt"));
    // The second delete fails with ENOENT, showing that the first one really removed the file.
    EXPECT_FALSE(P.deleteFile(QStringLiteral("t:\\docs\\NOTES.txt"), error));
    EXPECT_EQ(error, ENOENT);
}

// A name is looked for without regard to case, but only as a whole: a name
// that is missing never reaches a longer one it begins like.
TEST_F(PlatformTest, AMissingNameNeverResolvesToALongerOne) {
    // The file "abc" and the folder "Docs2" share prefixes with every missing name below.
    T.makeFile(QStringLiteral("abc"), 3);
    T.makeFile(QStringLiteral("Docs2/inner.txt"), 4);
    for (const QString& missing : {QStringLiteral("ab"), QStringLiteral("AB"), QStringLiteral("a"),
                                   QStringLiteral("Docs"), QStringLiteral("docs\\inner.txt"),
                                   QStringLiteral("Docs2\\inner")}) {
        SCOPED_TRACE(missing.toStdString());
        // T.path gives the drive form of a relative name, with backslashes, on letter T.
        const QString path = T.path(missing);
        EXPECT_EQ(P.kind(path), Kind::Missing);
        EXPECT_FALSE(P.fileId(path).valid);
        QString native = missing;
        native.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A missing name still translates, kept as written, because creating files needs such
        // paths.
        EXPECT_EQ(QFile::decodeName(P.toNative(path)), T.native(native));
        HeldFile file;
        int error = 0;
        EXPECT_FALSE(P.holdFile(path, file, error));
        EXPECT_EQ(error, ENOENT);
        HeldFolder folder;
        EXPECT_FALSE(P.openFolder(path, folder, error));
        EXPECT_EQ(error, ENOENT);
        // Closing is called even after a failed open, so closeFolder must accept a folder that was
        // never opened.
        P.closeFolder(folder);
    }
    // The whole name in another case is the same file or folder when it is
    // chosen; a walk then opens it by the names as they are on the disk.
    EXPECT_EQ(P.kind(T.path(QStringLiteral("ABC"))), Kind::File);
    // exactPath returns the spelling found on disk, and only that spelling opens. openFolder
    // matches names exactly even though kind() does not.
    const QString chosen = P.exactPath(T.path(QStringLiteral("DOCS2")));
    EXPECT_EQ(chosen, T.path(QStringLiteral("Docs2")));
    HeldFolder folder;
    int error = 0;
    EXPECT_FALSE(P.openFolder(T.path(QStringLiteral("DOCS2")), folder, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(P.openFolder(chosen, folder, error));
    P.closeFolder(folder);
}

// Roots are compared component by component and the longest match wins. Output uses backslashes
// and drops empty and "." components.
TEST(PlatformDrives, NativeToDrivePathByLongestRootComponentWise) {
    PosixPlatform p;
    p.mapDrive(QLatin1Char('c'), QStringLiteral("/"));
    // The trailing slash in "/tmp/x/" is dropped when the root is stored, as the later check of
    // drives() shows.
    p.mapDrive(QLatin1Char('T'), QStringLiteral("/tmp/x/"), QStringLiteral("Temp"));
    p.mapDrive(QLatin1Char('U'), QStringLiteral("/tmp/x/a"));
    const struct {
        QByteArray native;
        QString drive;
    } cases[] = {
        {"/tmp/x", "T:\\"},
        {"/tmp/x/", "T:\\"},
        {"/tmp/x/a", "U:\\"},
        {"/tmp/x/a/b/c.txt", "U:\\b\\c.txt"},
        {"/tmp/x/ab/c", "T:\\ab\\c"}, // "ab" is not inside "a"
        {"/tmp/x//ab/./c/", "T:\\ab\\c"},
        {"/etc/hosts", "C:\\etc\\hosts"},
        {"/", "C:\\"},
        {"relative/x", ""},
        {"/tmp/x/back\\slash", QStringLiteral("T:\\back\uF05Cslash")},
        {"/tmp/x/at 10:30?", QStringLiteral("T:\\at 10\uF03A30\uF03F")},
        {"/tmp/x/caf\xe9", QStringLiteral("T:\\caf") + QChar(0xDCE9)},
    };
    for (const auto& c : cases) EXPECT_EQ(p.toDrivePath(c.native), c.drive) << c.native.constData();
    // The QString overload encodes the name first, so é reaches the same mapping as its bytes
    // would.
    EXPECT_EQ(p.toDrivePath(QStringLiteral("/tmp/x/a/é")), QStringLiteral("U:\\é"));

    const QList<DriveInfo> d = p.drives();
    // The drives come back ordered C, T, U. The mapping's 'c' is reported as capital C, and
    // letters are matched without regard to case, as the later 't' lookups show.
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[1].letter, QLatin1Char('T'));
    EXPECT_EQ(d[1].root, QStringLiteral("/tmp/x"));
    EXPECT_EQ(p.volumeLabel(QLatin1Char('t')), QStringLiteral("Temp"));
    p.unmapDrive(QLatin1Char('t'));
    // Once T is unmapped, "/tmp/x/ab" falls back to the shorter root "/" on C.
    EXPECT_EQ(p.toDrivePath(QByteArray("/tmp/x/ab")), QStringLiteral("C:\\tmp\\x\\ab"));
    p.clearDriveMap();
    EXPECT_TRUE(p.drives().isEmpty());
    EXPECT_TRUE(p.toDrivePath(QByteArray("/etc")).isEmpty());
}

TEST(PlatformDrives, DriveMapFileReplacesTheMountTable) {
    // Only 4 of the 12 lines are accepted. Rejected are the comment, the section header, the
    // relative path, the two-letter key, the empty key, the line without '=', the digit and the
    // 0xFF byte.
    const QList<DriveInfo> parsed = PosixPlatform::parseDriveMap(
        "# drives\n"
        "[Drives]\n"
        "D = /media/usb ; USB stick\r\n"
        "e:=/srv/data\n"
        "F = relative/path\n"
        "GG = /x\n"
        "= /y\n"
        "H /z\n"
        "1 = /num\n"
        "\xff = /bad\n"
        "A = /floppy//\n"
        "I = /with space/dir ;  \n");
    // The accepted lines keep their file order (D, E, A, I). 'e' becomes 'E', the text after ';'
    // becomes the trimmed label, trailing slashes are stripped, and inner spaces are kept.
    ASSERT_EQ(parsed.size(), 4);
    const QStringList expected{"D|/media/usb|USB stick", "E|/srv/data|", "A|/floppy|", "I|/with space/dir|"};
    for (int i = 0; i < parsed.size(); ++i)
        EXPECT_EQ(QString(parsed[i].letter) + '|' + parsed[i].root + '|' + parsed[i].label, expected[i]);

    // The real file, in a home of its own so that no other test program sees it.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME is redirected before driveMapFile is asked, so the map file's path is derived from this
    // temporary home.
    EnvVar h("HOME", N(home.path()));
    const QString file = PosixPlatform::driveMapFile();
    ASSERT_TRUE(file.startsWith(home.path())) << file.toStdString();
    QDir().mkpath(QFileInfo(file).path());
    // The lambda truncates on each write, so every stage of the test sees only the text it wrote.
    const auto write = [&](const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("X = /srv ; Data\nnonsense\nB=/mnt\n");
    PosixPlatform p;
    // drives() lists by letter, so B comes before X even though X appears first in the file. The
    // bad line in between is skipped.
    p.loadDefaultDriveMap();
    ASSERT_EQ(p.drives().size(), 2);
    EXPECT_EQ(p.drives()[0].letter, QLatin1Char('B'));
    EXPECT_EQ(p.volumeLabel(QLatin1Char('X')), QStringLiteral("Data"));
    // With a usable map file, the mount table is not consulted at all, so C: is not mapped.
    EXPECT_TRUE(p.toNative(QStringLiteral("C:\\")).isEmpty());

    // Without one usable line, and without the file, the mount table rules.
    for (bool keepFile : {true, false}) {
        // A file with no usable line is treated the same as no file: the mount table supplies the
        // drives.
        if (keepFile) write("just text\n");
        else QFile::remove(file);
        p.loadDefaultDriveMap();
        const QList<DriveInfo> d = p.drives();
        ASSERT_FALSE(d.isEmpty());
        // In the mount table fallback, "/" is always C:, and the others take D:, E: and so on in
        // turn. Pseudo file systems such as /proc, /sys and /dev never get a letter.
        EXPECT_EQ(d[0].letter, QLatin1Char('C'));
        EXPECT_EQ(d[0].root, QStringLiteral("/"));
        for (int i = 1; i < d.size(); ++i) {
            EXPECT_EQ(d[i].letter.unicode(), 'C' + i) << "letters follow from D: without gaps";
            EXPECT_NE(d[i].root, QStringLiteral("/proc"));
            EXPECT_NE(d[i].root, QStringLiteral("/sys"));
            EXPECT_NE(d[i].root, QStringLiteral("/dev"));
        }
    }
}

// ---- Listing ---------------------------------------------------------------------

TEST_F(PlatformTest, ListingShowsOnlyRegularFilesAndRealFoldersInStableOrder) {
    T.makeFile(QStringLiteral("b.txt"), 5);
    T.makeFile(QStringLiteral("a.txt"), 3);
    T.makeFile(QStringLiteral("B.txt"), 1);
    T.makeFolder(QStringLiteral("sub"));
    T.makeFolder(QStringLiteral("Zed"));
    // Links to a file, to a folder and to nothing sit alongside the FIFO; none of them may be
    // listed as a file or a folder.
    ASSERT_TRUE(makeLink(T.native("a.txt"), T.native("link-to-file")));
    ASSERT_TRUE(makeLink(T.native("sub"), T.native("link-to-folder")));
    ASSERT_TRUE(makeLink(T.native("nowhere"), T.native("dangling")));
    ASSERT_TRUE(makeFifo(T.native("fifo")));
    // Only root may make a device node; the FIFO stands for the specials otherwise.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(N(T.native("null")), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    // The file inside "sub" makes the folder non-empty; that content must not appear in the
    // listing of the root.
    ASSERT_TRUE(QFile(T.native("sub/x")).open(QIODevice::WriteOnly));
    const QByteArray withBackslash = N(T.native()) + "/back\\slash";
    ::close(::open(withBackslash.constData(), O_CREAT | O_WRONLY, 0644));

    Listing first, second;
    // err starts at -1 so the test can see that a successful call resets it to 0.
    int err = -1;
    ASSERT_TRUE(P.listFolder(T.path(), first, err));
    EXPECT_EQ(err, 0);
    // A backslash, which a drive path cannot hold, is carried in the private use area.
    EXPECT_EQ(names(first.files), QStringList({"B.txt", "a.txt", "b.txt", QStringLiteral("back\uF05Cslash")}));
    EXPECT_EQ(names(first.folders), QStringList({"Zed", "sub"}));
    EXPECT_EQ(first.files[2].path, T.path(QStringLiteral("b.txt")));
    EXPECT_EQ(first.files[2].size, 5);
    // The listed write time matches what Qt reads for the same file.
    EXPECT_EQ(first.files[2].lastWrite, QFileInfo(T.native("b.txt")).lastModified());
    EXPECT_EQ(first.folders[1].path, QStringLiteral("T:\\sub"));
    // "T:\\" and "T:" reach the same folder and give identical listings.
    ASSERT_TRUE(P.listFolder(QStringLiteral("T:\\"), second, err));
    EXPECT_EQ(names(second.files), names(first.files));
    EXPECT_EQ(names(second.folders), names(first.folders));

    const struct {
        QString path;
        int error;
    } failures[] = {
        {QStringLiteral("T:\\link-to-folder"), ENOTDIR},
        {QStringLiteral("T:\\missing"), ENOENT},
        {QStringLiteral("T:\\fifo"), ENOTDIR},
        {QStringLiteral("T:\\a.txt"), ENOTDIR},
        {QStringLiteral("Q:\\"), ENOENT},
    };
    // Each failing call must clear a listing that already holds an entry, so callers never see
    // stale entries after an error.
    for (const auto& f : failures) {
        Listing l;
        // A placeholder entry is put in first so the test can show that the failure empties the
        // listing.
        l.files << Entry();
        EXPECT_FALSE(P.listFolder(f.path, l, err)) << f.path.toStdString();
        EXPECT_EQ(err, f.error) << f.path.toStdString();
        EXPECT_TRUE(l.files.isEmpty() && l.folders.isEmpty());
    }

    const struct {
        QString path;
        Kind kind;
    } kinds[] = {{"a.txt", Kind::File},  {"sub", Kind::Folder}, {"link-to-folder", Kind::Link},
                 {"fifo", Kind::Other},  {"null", Kind::Other}, {"missing", Kind::Missing}};
    // kind() reports a link as Link rather than following it, and reports a FIFO or device node as
    // Other.
    for (const auto& k : kinds) {
        if (k.path == "null" && ::geteuid() != 0) continue; // made only as root
        EXPECT_EQ(P.kind(T.path(k.path)), k.kind) << k.path.toStdString();
    }
}

// A FIFO is neither a file nor a folder to any step of a walk: it is counted
// among the others, never held, and never opened (an open could block, or
// take data meant for another program).
TEST_F(PlatformTest, AFifoIsNeverTakenForAFileNorOpened) {
    T.makeFile(QStringLiteral("dir/a.txt"), 3);
    ASSERT_TRUE(makeFifo(T.native("dir/fifo")));
    // The watch reports any open, read or write of the FIFO. IN_NONBLOCK makes the final read fail
    // at once when no event arrived.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, N(T.native("dir/fifo")), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);

    const QString path = T.path(QStringLiteral("dir\\fifo"));
    EXPECT_EQ(P.kind(path), Kind::Other);
    // fileLength refuses a FIFO with -EINVAL rather than reporting a size.
    EXPECT_EQ(P.fileLength(path), -EINVAL);
    HeldFile file;
    int error = 0;
    EXPECT_FALSE(P.holdFile(path, file, error));
    EXPECT_EQ(error, EINVAL);

    HeldFolder folder;
    ASSERT_TRUE(P.openFolder(T.path(QStringLiteral("dir")), folder, error));
    Listing listing;
    // The listing is read through the held folder, and the drive path passed in is the prefix the
    // entries' paths are built on.
    ASSERT_TRUE(P.listHeldFolder(folder, T.path(QStringLiteral("dir\\")), listing, error));
    EXPECT_EQ(names(listing.files), QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(listing.folders.isEmpty());
    // The FIFO is only counted in `others`; it never appears among the files.
    EXPECT_EQ(listing.others, 1);
    // Even named as a listed file, with its own identity, it is not held.
    struct stat st {};
    ASSERT_EQ(::lstat(N(T.native("dir/fifo")), &st), 0);
    Entry forged;
    forged.name = QStringLiteral("fifo");
    forged.native = "fifo";
    // The forged entry carries the FIFO's real device and inode, so a check that only compared
    // identity would let it through.
    forged.id = {quint64(st.st_dev), quint64(st.st_ino), true};
    // holdListedFile must still check the file type, not just the identity.
    EXPECT_FALSE(P.holdListedFile(folder, forged, path, file, error));
    P.closeFolder(folder);
    Listing byPath;
    ASSERT_TRUE(P.listFolder(T.path(QStringLiteral("dir")), byPath, error));
    EXPECT_EQ(names(byPath.files), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(byPath.others, 1);

    char events[4096];
    // A failing read means the queue is empty: no open, read or write of the FIFO was ever
    // reported.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
}

TEST_F(PlatformTest, VirtualFileSystemsAreNeverEntered) {
    // Mapping a letter onto /proc is allowed, but every step that would enter it is refused.
    P.mapDrive(QLatin1Char('P'), QStringLiteral("/proc"));
    P.mapDrive(QLatin1Char('R'), QStringLiteral("/"));
    Listing l;
    int err = 0;
    EXPECT_FALSE(P.listFolder(QStringLiteral("P:\\"), l, err));
    // EPERM distinguishes a refused virtual file system from a missing folder (ENOENT).
    EXPECT_EQ(err, EPERM);
    EXPECT_FALSE(P.listFolder(QStringLiteral("P:\\self"), l, err));
    EXPECT_FALSE(P.removeFolderTree(QStringLiteral("P:\\self"), err));
    EXPECT_TRUE(l.files.isEmpty() && l.folders.isEmpty());
    // A drive mapped onto /proc has a kind of Unknown.
    EXPECT_EQ(P.driveKind(QLatin1Char('P')), DriveKind::Unknown);

    // When "/" itself is listed, the virtual mounts under it are left out while real folders such
    // as usr remain.
    ASSERT_TRUE(P.listFolder(QStringLiteral("R:\\"), l, err));
    const QStringList top = names(l.folders);
    EXPECT_TRUE(top.contains(QStringLiteral("usr")));
    EXPECT_FALSE(top.contains(QStringLiteral("proc")));
    EXPECT_FALSE(top.contains(QStringLiteral("sys")));
    // P is the shared current platform, so the extra letters are removed before the test ends.
    P.unmapDrive(QLatin1Char('R'));
    P.unmapDrive(QLatin1Char('P'));
}

// ---- Attributes and times -----------------------------------------------------------

TEST_F(PlatformTest, AttributesLiveInPermissionsAndDosAttrib) {
    const QString f = T.makeFile(QStringLiteral("f.txt"), 4);
    // A name starting with a dot reads as hidden without any extended attribute.
    const QString dot = T.makeFile(QStringLiteral(".profile"), 1);
    const QString dir = T.makeFolder(QStringLiteral("dir"));
    ASSERT_TRUE(makeLink(T.native("f.txt"), T.native("link")));
    const QByteArray nf = N(T.native("f.txt"));
    const auto mode = [&] {
        struct stat st {};
        ::lstat(nf.constData(), &st);
        // Only the permission bits are returned, so the comparisons below ignore the file type
        // bits.
        return st.st_mode & 0777;
    };
    EXPECT_EQ(P.attributes(f), AttrNormal);
    EXPECT_EQ(P.attributes(dot), AttrHidden);
    EXPECT_EQ(P.attributes(dir), AttrDirectory);
    EXPECT_EQ(P.attributes(T.path("missing")), -1);

    ::chmod(nf.constData(), 0666);
    // Read-only lives in the mode bits: setting it clears every write bit, so 0666 becomes 0444.
    ASSERT_TRUE(P.setAttributes(f, AttrReadOnly));
    EXPECT_EQ(mode(), 0444u);
    EXPECT_EQ(P.attributes(f), AttrReadOnly);
    ASSERT_TRUE(P.setAttributes(f, AttrNormal));
    // Going from 0444 back to normal adds only the owner's write bit, giving 0644, not the 0666
    // the file had before.
    EXPECT_EQ(mode(), 0644u) << "clearing adds the owner's write bit only";

    ASSERT_TRUE(P.setAttributes(f, AttrHidden | AttrSystem | AttrArchive | AttrReadOnly));
    char buf[32] = {};
    // The other attributes are stored as NUL-terminated text in the user.DOSATTRIB extended
    // attribute. lgetxattr reads the file itself, never a link target.
    ASSERT_GT(::lgetxattr(nf.constData(), "user.DOSATTRIB", buf, sizeof buf), 0);
    // The stored text is 0x26, so read-only is not recorded there; attributes() takes it from the
    // mode bits and combines the two sources.
    EXPECT_STREQ(buf, "0x26");
    EXPECT_EQ(P.attributes(f), AttrHidden | AttrSystem | AttrArchive | AttrReadOnly);
    ASSERT_TRUE(P.setAttributes(f, AttrArchive));
    EXPECT_EQ(P.attributes(f), AttrArchive);
    ASSERT_TRUE(P.setAttributes(f, 0));
    // Clearing every DOS attribute removes the extended attribute entirely rather than storing
    // zero.
    EXPECT_LT(::lgetxattr(nf.constData(), "user.DOSATTRIB", buf, sizeof buf), 0);
    EXPECT_EQ(P.attributes(f), AttrNormal);

    // The attribute is written by hand, 4 bytes including the terminating NUL, so reading must
    // accept text that another program wrote.
    ASSERT_EQ(::lsetxattr(nf.constData(), "user.DOSATTRIB", "0x2", 4, 0), 0) << "with its NUL";
    EXPECT_EQ(P.attributes(f), AttrHidden);
    // Folders keep their directory bit, and they can carry hidden in the same attribute.
    ASSERT_TRUE(P.setAttributes(dir, AttrHidden | AttrDirectory));
    EXPECT_EQ(P.attributes(dir), AttrHidden | AttrDirectory);

    // A link is neither read nor changed, and neither is its target.
    ASSERT_TRUE(P.setAttributes(f, 0));
    // A symbolic link gives -1, the same result as a missing file.
    EXPECT_EQ(P.attributes(T.path("link")), -1);
    EXPECT_FALSE(P.setAttributes(T.path("link"), AttrReadOnly | AttrHidden));
    // The target's mode and attributes stay as they were, so the refused call did not follow the
    // link.
    EXPECT_EQ(mode(), 0644u);
    EXPECT_EQ(P.attributes(f), AttrNormal);
}

TEST_F(PlatformTest, FileTimesRoundTripWithNanoseconds) {
    const QString f = T.makeFile(QStringLiteral("t.txt"), 1);
    FileTimes set;
    // Each time is seconds, nanoseconds and a valid flag; only valid fields are applied.
    set.lastAccess = {1234567890, 123456789, true};
    set.lastWrite = {1500000000, 987654321, true};
    set.creation = {1, 0, true}; // cannot be set: ignored
    ASSERT_TRUE(P.setFileTimes(f, set));
    FileTimes got;
    ASSERT_TRUE(P.fileTimes(f, got));
    EXPECT_EQ(got.lastAccess.sec, 1234567890);
    EXPECT_EQ(got.lastAccess.nsec, 123456789);
    EXPECT_EQ(got.lastWrite.sec, 1500000000);
    EXPECT_EQ(got.lastWrite.nsec, 987654321);
    // A creation time, when the file system reports one, is the real birth time of the file: the
    // set value was ignored, so it is later than the write time set above.
    if (got.creation.valid) {
        EXPECT_GT(got.creation.sec, 1500000000);
    }
    // lastWriteTime truncates to milliseconds in local time: 1500000000 s plus 987654321 ns gives
    // 1500000000987 ms.
    EXPECT_EQ(P.lastWriteTime(f), QDateTime::fromMSecsSinceEpoch(1500000000987LL, Qt::LocalTime));

    FileTimes onlyWrite;
    onlyWrite.lastWrite = {1600000000, 5, true};
    ASSERT_TRUE(P.setFileTimes(f, onlyWrite));
    ASSERT_TRUE(P.fileTimes(f, got));
    // Only the write time was marked valid, so the access time keeps its old nanoseconds.
    EXPECT_EQ(got.lastAccess.nsec, 123456789) << "an invalid time is left alone";
    EXPECT_EQ(got.lastWrite.nsec, 5);

    ASSERT_TRUE(makeLink(T.native("t.txt"), T.native("link")));
    // Times are never set through a link.
    EXPECT_FALSE(P.setFileTimes(T.path("link"), set));
    // A missing file gives an invalid QDateTime, and fileTimes fails for it.
    EXPECT_FALSE(P.lastWriteTime(T.path("missing")).isValid());
    EXPECT_FALSE(P.fileTimes(T.path("missing"), got));
}

// ---- Raw I/O -------------------------------------------------------------------------

TEST_F(PlatformTest, OverwriteAtOffsetsBeyond4GiBThenSetLength) {
    // The file starts as "0123456789", and its current identity is passed in so the open checks it
    // is still that file.
    const QString f = T.makeFile(QStringLiteral("big.bin"), QByteArray("0123456789"));
    const FileId id = P.fileId(f);
    ASSERT_TRUE(id.valid);
    const int h = OpenForOverwrite(P, f, id);
    ASSERT_GE(h, 0) << P.errorText(-h).toStdString();
    EXPECT_EQ(P.writeAt(h, 2, "ab", 2), 2);
    // 5 GiB + 7 is 5368709127, past every 32-bit offset, so a write there only lands if offsets
    // are carried in 64 bits. A sparse file keeps it cheap.
    const qint64 far = 5LL * 1024 * 1024 * 1024 + 7;
    const qint64 n = P.writeAt(h, far, "xyz", 3);
    // writeback is called without and then with its boolean flag; the test makes no check of its
    // result.
    P.writeback(h, 0, far + 3, false);
    P.writeback(h, 0, far + 3, true);
    EXPECT_TRUE(P.closeFile(h));
    // A second close of the same handle must fail instead of closing some other descriptor.
    EXPECT_FALSE(P.closeFile(h)) << "closed already";
    EXPECT_TRUE(P.flushFile(f));
    // The skip comes only after the handle is closed, so a file system that refuses a 5 GiB file
    // leaves no descriptor open.
    if (n == -ENOSPC || n == -EFBIG) GTEST_SKIP() << "no sparse file of 5 GiB here";
    ASSERT_EQ(n, 3);
    // The length is the far offset plus 3 bytes: 5368709130.
    EXPECT_EQ(P.fileLength(f), far + 3);
    ASSERT_TRUE(P.setFileLength(f, 10));
    EXPECT_EQ(P.fileLength(f), 10);
    // Cutting back to 10 bytes keeps the earlier overwrite at offset 2: "01ab456789".
    EXPECT_EQ(ReadNative(T.native("big.bin")), QByteArray("01ab456789"));
    EXPECT_FALSE(P.setFileLength(T.path("missing"), 1));
    EXPECT_FALSE(P.flushFile(QStringLiteral("Q:\\nothing")));
}

// Copies of one block laid end to end, both by the system's gathered writes
// and by the plain fallback every platform has, across more pieces than one
// gathered call takes and with a cut last block.
TEST_F(PlatformTest, RepeatedBlocksLandExactlyWhereAsked) {
    QByteArray block(512, Qt::Uninitialized);
    // The 512 bytes follow a pattern with no period shorter than the block, so a piece written one
    // byte off would not match.
    for (int i = 0; i < block.size(); ++i) block[i] = char(i * 7 + 1);
    // 1500 full blocks plus a 100-byte cut block gives 768100 bytes.
    const qint64 len = 1500 * 512 + 100;
    // The first two bytes of "aaXY" stay as they were; the copies start at offset 2 and overwrite
    // "XY" onwards.
    QByteArray expected(2, 'a');
    for (qint64 i = 0; i < len; ++i) expected += block.at(int(i % 512));
    for (const bool fallback : {false, true}) {
        const QString f = T.makeFile(QStringLiteral("r.bin"), QByteArray("aaXY"));
        const int h = OpenForOverwrite(P, f, P.fileId(f));
        ASSERT_GE(h, 0);
        // Qualifying the call as P.Platform::writeRepeated skips the virtual dispatch, so the base
        // class's plain loop runs instead of the override.
        const qint64 n = fallback ? P.Platform::writeRepeated(h, 2, block.constData(), block.size(), len)
                                  : P.writeRepeated(h, 2, block.constData(), block.size(), len);
        EXPECT_EQ(n, len) << fallback;
        // A block size of 0 and a handle of -1 are both refused with -EINVAL.
        EXPECT_EQ(P.writeRepeated(h, 0, block.constData(), 0, 10), -EINVAL);
        EXPECT_EQ(P.writeRepeated(-1, 0, block.constData(), 512, 10), -EINVAL);
        EXPECT_TRUE(P.closeFile(h));
        // QByteArray equality is tested with a plain boolean, so a failure does not print 768102
        // bytes.
        EXPECT_TRUE(ReadNative(T.native("r.bin")) == expected) << fallback;
    }
}

TEST_F(PlatformTest, OpenForOverwriteRefusesAllButTheFileThatWasFound) {
    T.makeFile(QStringLiteral("a.txt"), 3);
    T.makeFile(QStringLiteral("b.txt"), 4);
    T.makeFolder(QStringLiteral("dir"));
    ASSERT_TRUE(makeLink(T.native("a.txt"), T.native("link")));
    ASSERT_TRUE(makeFifo(T.native("fifo"))); // nobody reads it: an open would block
    const FileId idA = P.fileId(T.path("a.txt"));
    const struct {
        QString path;
        qint64 expected;
    } cases[] = {
        {"link", -ELOOP}, {"fifo", -EINVAL}, {"dir", -EINVAL}, {"missing", -ENOENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenForOverwrite(P, T.path(c.path), FileId()), c.expected) << c.path.toStdString();
        // fileLength reports any object that is not a regular file as -EINVAL; only a missing name
        // gives -ENOENT.
        EXPECT_EQ(P.fileLength(T.path(c.path)), c.path == "missing" ? -ENOENT : -EINVAL) << c.path.toStdString();
    }
    // After the rename, the name "a.txt" points at b.txt's inode, while idA still holds the old
    // one.
    ASSERT_EQ(::rename(N(T.native("b.txt")), N(T.native("a.txt"))), 0);
    // The open is refused with -ESTALE, and the file now at the name keeps its four 'x' bytes
    // untouched.
    EXPECT_EQ(OpenForOverwrite(P, T.path("a.txt"), idA), -ESTALE);
    EXPECT_EQ(P.fileLength(T.path("a.txt")), 4);
    EXPECT_EQ(ReadNative(T.native("a.txt")), QByteArray(4, 'x'));
}

TEST_F(PlatformTest, FileInUseWhenUnreadableOrLocked) {
    const QString f = T.makeFile(QStringLiteral("f.txt"), 10);
    ASSERT_TRUE(makeFifo(T.native("fifo")));
    // An unlocked, readable regular file counts as not in use. A missing file and a FIFO both
    // count as in use.
    EXPECT_FALSE(P.fileInUse(f));
    EXPECT_TRUE(P.fileInUse(T.path("missing")));
    EXPECT_TRUE(P.fileInUse(T.path("fifo")));

    const int fd = ::open(N(T.native("f.txt")), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lk {};
    // A zeroed l_start and l_len with SEEK_SET locks the whole file.
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    // F_SETLK takes the lock without waiting; the assertion fails rather than the test hanging if
    // the lock is refused.
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lk), 0);
    EXPECT_TRUE(P.fileInUse(f)) << "record lock";
    ::close(fd); // drops the record lock

    const int fd2 = ::open(N(T.native("f.txt")), O_RDONLY);
    // The whole-file lock is taken with flock on a descriptor separate from the record lock's, so
    // the second check does not rest on the first lock.
    ASSERT_EQ(::flock(fd2, LOCK_SH), 0);
    EXPECT_TRUE(P.fileInUse(f)) << "whole-file lock";
    ::close(fd2);
    // Once both descriptors are closed, no lock is left and the file is free again.
    EXPECT_FALSE(P.fileInUse(f));
}

// ---- Files and folders ------------------------------------------------------------------

TEST_F(PlatformTest, DeleteAndRemoveTreeNeverFollowLinks) {
    // A second temporary drive holds the link targets, so the test can show that deleting or
    // removing a tree never reaches outside it.
    TempDrive outside(QLatin1Char('O'));
    outside.makeFile(QStringLiteral("keep.txt"), 3);
    outside.makeFile(QStringLiteral("dir/keep2.txt"), 3);
    T.makeFile(QStringLiteral("tree/a.txt"), 1);
    T.makeFile(QStringLiteral("tree/sub/deeper/b.txt"), 1);
    ASSERT_TRUE(makeLink(outside.native("keep.txt"), T.native("tree/sub/file-link")));
    ASSERT_TRUE(makeLink(outside.native("dir"), T.native("tree/dir-link")));
    ASSERT_TRUE(makeFifo(T.native("tree/fifo")));
    ASSERT_TRUE(makeLink(outside.native("keep.txt"), T.native("link")));

    int err = 0;
    // Deleting a link removes only the link; the file it points to stays.
    EXPECT_TRUE(P.deleteFile(T.path("link"), err));
    EXPECT_TRUE(QFileInfo::exists(outside.native("keep.txt")));
    // deleteFile refuses a folder with EISDIR.
    EXPECT_FALSE(P.deleteFile(T.path("tree"), err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_FALSE(P.deleteFile(T.path("missing"), err));
    EXPECT_EQ(err, ENOENT);

    EXPECT_TRUE(P.createFolder(T.path("new"), err));
    EXPECT_EQ(P.kind(T.path("new")), Kind::Folder);
    // Creating a folder that already exists fails with EEXIST.
    EXPECT_FALSE(P.createFolder(T.path("new"), err));
    EXPECT_EQ(err, EEXIST);

    ASSERT_TRUE(makeLink(T.native("tree"), T.native("tree-link")));
    // A link to a folder is not removed as a tree: removeFolderTree reports ENOTDIR.
    EXPECT_FALSE(P.removeFolderTree(T.path("tree-link"), err));
    EXPECT_EQ(err, ENOTDIR);
    // "TREE" resolves to "tree" regardless of case. The links inside are removed as links, and the
    // FIFO inside is removed as well.
    EXPECT_TRUE(P.removeFolderTree(T.path("TREE"), err)) << P.errorText(err).toStdString();
    EXPECT_EQ(P.kind(T.path("tree")), Kind::Missing);
    EXPECT_TRUE(QFileInfo::exists(outside.native("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside.native("dir/keep2.txt")));
}

TEST_F(PlatformTest, TextFilesAreRegularFilesOnly) {
    int err = 0;
    const QString f = T.path("note.txt");
    ASSERT_TRUE(P.writeTextFile(f, "first\r\nline", err));
    // The second, shorter write replaces the whole content, so no tail of the first write is left.
    ASSERT_TRUE(P.writeTextFile(f, "short", err)) << "replaces";
    QByteArray content;
    ASSERT_TRUE(P.readTextFile(f, content, err));
    EXPECT_EQ(content, QByteArray("short"));

    T.makeFile(QStringLiteral("target.txt"), 3);
    ASSERT_TRUE(makeLink(T.native("target.txt"), T.native("link")));
    ASSERT_TRUE(makeFifo(T.native("fifo")));
    T.makeFolder(QStringLiteral("dir"));
    const struct {
        QString name;
        int write, read;
    } refused[] = {{"link", ELOOP, ELOOP}, {"fifo", EINVAL, EINVAL}, {"dir", EISDIR, EISDIR}};
    for (const auto& r : refused) {
        EXPECT_FALSE(P.writeTextFile(T.path(r.name), "x", err)) << r.name.toStdString();
        EXPECT_EQ(err, r.write) << r.name.toStdString();
        EXPECT_FALSE(P.readTextFile(T.path(r.name), content, err)) << r.name.toStdString();
        EXPECT_EQ(err, r.read) << r.name.toStdString();
    }
    // Writing through the link was refused, so the target keeps its three 'x' bytes.
    EXPECT_EQ(ReadNative(T.native("target.txt")), QByteArray("xxx"));

    // 16 MiB plus 1 byte (16777217) is one byte over the size readTextFile takes, so the read
    // fails with EFBIG.
    ASSERT_EQ(::truncate(N(T.native("note.txt")), 16 * 1024 * 1024 + 1), 0);
    EXPECT_FALSE(P.readTextFile(f, content, err));
    EXPECT_EQ(err, EFBIG);
}

// ---- Drive facts ---------------------------------------------------------------------------

TEST_F(PlatformTest, DriveFactsOfATemporaryDrive) {
    DiskSpace s;
    ASSERT_TRUE(P.diskSpace(QLatin1Char('t'), s));
    EXPECT_GE(s.clusterSize, 512);
    // A power of two has exactly one bit set, so x & (x - 1) is 0; for example 4096 & 4095 = 0.
    EXPECT_EQ(s.clusterSize & (s.clusterSize - 1), 0) << "a power of two";
    EXPECT_GT(s.totalBytes, 0);
    EXPECT_GE(s.totalBytes, s.freeBytes);
    EXPECT_GE(s.freeBytes, s.freeToCaller);
    // The space free to the caller is the free cluster count times the cluster size, compared as
    // doubles.
    EXPECT_DOUBLE_EQ(double(s.freeClusters) * double(s.clusterSize), s.freeToCaller);
    EXPECT_EQ(P.driveKind(QLatin1Char('T')), onTmpfs(T.native()) ? DriveKind::RamDisk : DriveKind::Fixed);
    // An unmapped letter reports NoRoot and no disk space.
    EXPECT_EQ(P.driveKind(QLatin1Char('Q')), DriveKind::NoRoot);
    EXPECT_FALSE(P.diskSpace(QLatin1Char('Q'), s));
    P.mapDrive(QLatin1Char('Q'), T.native("not-there"));
    // A letter mapped onto a folder that does not exist also reports NoRoot.
    EXPECT_EQ(P.driveKind(QLatin1Char('Q')), DriveKind::NoRoot);
    P.unmapDrive(QLatin1Char('Q'));
    // Mapping T again with a label replaces the earlier mapping and sets the label that
    // volumeLabel reads.
    P.mapDrive(QLatin1Char('T'), T.native(), QStringLiteral("Scratch"));
    EXPECT_EQ(P.volumeLabel(QLatin1Char('T')), QStringLiteral("Scratch"));
    EXPECT_TRUE(P.volumeLabel(QLatin1Char('Q')).isEmpty());
}

// Read-only media, mount points and a volume's own trash, on tmpfs mounts.
TEST_F(PlatformTest, MountedVolumes) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: mounts tmpfs, ramfs and an image on a loop device";
    if (!CanMount()) GTEST_SKIP() << "cannot mount file systems here";
    {
        Mount ro(T.native("ro"), QStringLiteral("tmpfs"), QStringLiteral("ro,size=64k"));
        ASSERT_TRUE(ro.ok());
        int err = 0;
        // A read-only mount refuses the write with EROFS, whose text is the system's own wording.
        EXPECT_FALSE(P.writeTextFile(T.path("ro\\x.txt"), "x", err));
        EXPECT_EQ(err, EROFS);
        EXPECT_EQ(P.errorText(err), QStringLiteral("Read-only file system"));
        P.mapDrive(QLatin1Char('M'), T.native("ro"));
        // A read-only tmpfs still reports as RamDisk.
        EXPECT_EQ(P.driveKind(QLatin1Char('M')), DriveKind::RamDisk);
        P.unmapDrive(QLatin1Char('M'));
    }
    {
        // A mount inside a tree is listed (tmpfs is real storage) but never
        // crossed when the tree is removed.
        Mount inner(T.native("tree/mnt"), QStringLiteral("tmpfs"), QStringLiteral("size=64k"));
        ASSERT_TRUE(inner.ok());
        T.makeFile(QStringLiteral("tree/mnt/keep.txt"), 2);
        T.makeFile(QStringLiteral("tree/a.txt"), 2);
        Listing l;
        int err = 0;
        ASSERT_TRUE(P.listFolder(T.path("tree"), l, err));
        // A tmpfs mounted inside the tree is listed as an ordinary folder.
        EXPECT_EQ(names(l.folders), QStringList({"mnt"}));
        // Removing the tree deletes what it can, stops at the mount point with EBUSY, and leaves
        // the mounted volume's files alone.
        EXPECT_FALSE(P.removeFolderTree(T.path("tree"), err));
        EXPECT_EQ(err, EBUSY);
        EXPECT_TRUE(QFileInfo::exists(T.native("tree/mnt/keep.txt")));
        EXPECT_FALSE(QFileInfo::exists(T.native("tree/a.txt")));
    }
    {
        // Where a file system keeps no extended attributes (ramfs), hidden
        // cannot be set and reads as unset.
        Mount ram(T.native("ram"), QStringLiteral("ramfs"), QStringLiteral("mode=755"));
        ASSERT_TRUE(ram.ok());
        const QString f = T.makeFile(QStringLiteral("ram/f.txt"), 1);
        // The probe shows whether this mount keeps user extended attributes at all; setting hidden
        // can only succeed when it does.
        const bool xattrs = ::lsetxattr(N(T.native("ram/f.txt")), "user.probe", "1", 1, 0) == 0;
        EXPECT_EQ(P.setAttributes(f, AttrHidden), xattrs);
        EXPECT_TRUE(P.setAttributes(f, AttrReadOnly));
        // Read-only still works through the mode bits, so only hidden depends on extended
        // attribute support.
        EXPECT_EQ(P.attributes(f), xattrs ? AttrReadOnly | AttrHidden : AttrReadOnly);
        EXPECT_TRUE(P.setAttributes(f, AttrNormal));
    }
    {
        Mount vol(T.native("vol"), QStringLiteral("tmpfs"), QStringLiteral("size=64k"));
        ASSERT_TRUE(vol.ok());
        // XDG_DATA_HOME points away so that the home trash cannot count as this volume's bin.
        EnvVar xdg("XDG_DATA_HOME", N(T.native("elsewhere")));
        P.mapDrive(QLatin1Char('M'), T.native("vol"));
        // Without a ".Trash-<uid>" folder, the volume has no bin for this user.
        EXPECT_TRUE(P.recycleBinFolder(QLatin1Char('M')).isEmpty());
        const QString trash = QStringLiteral(".Trash-") + QString::number(::getuid());
        T.makeFolder("vol/" + trash + "/files");
        // Once "files" exists under ".Trash-<uid>", the bin is reported as a drive path with a
        // trailing backslash.
        EXPECT_EQ(P.recycleBinFolder(QLatin1Char('M')), "M:\\" + trash + "\\");
        EXPECT_TRUE(P.isInRecycleBin("M:\\" + trash + "\\files\\a.txt"));
        // A "files" folder at the top of the volume is not inside the bin.
        EXPECT_FALSE(P.isInRecycleBin(QStringLiteral("M:\\files")));
        P.unmapDrive(QLatin1Char('M'));
    }
    {
        // A block-device volume gets a letter of its own; a tmpfs does not.
        Mount tmp(T.native("tmp"), QStringLiteral("tmpfs"), QStringLiteral("size=64k"));
        const QString image = T.native("disk.img");
        T.makeFile(QStringLiteral("disk.img"), 0);
        // 8 << 20 makes an 8 MiB image, enough for mkfs.ext4 to build a file system in.
        ASSERT_EQ(::truncate(N(image), 8 << 20), 0);
        if (QProcess::execute(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}) != 0)
            GTEST_SKIP() << "no mkfs.ext4";
        Mount disk(T.native("disk"), QStringLiteral("ext4"), QStringLiteral("loop"), image);
        if (!disk.ok()) GTEST_SKIP() << "no loop device";
        // A private HOME keeps the user's own drive map file out of the way, so
        // loadDefaultDriveMap falls back to the mount table.
        QTemporaryDir home; // keeps a drives.ini of the user out of the way
        EnvVar h("HOME", N(home.path()));
        PosixPlatform p;
        p.loadDefaultDriveMap();
        QChar letter;
        for (const DriveInfo& d : p.drives()) {
            if (d.root == T.native("disk")) letter = d.letter;
            // A tmpfs never gets a letter from the mount table; the loop-mounted ext4 volume does.
            EXPECT_NE(d.root, T.native("tmp"));
        }
        // A letter for the volume at least D shows it was found; C is kept for "/".
        ASSERT_GE(letter, QLatin1Char('D'));
        EXPECT_EQ(p.driveKind(letter), DriveKind::Fixed);
        // Paths on the disk image translate to the volume's own letter rather than to C.
        EXPECT_EQ(p.toDrivePath(T.native("disk/x")), QString(letter) + QStringLiteral(":\\x"));
    }
}

// ---- Recycle Bin ------------------------------------------------------------------------------

TEST_F(PlatformTest, RecycleBinFolderOfADrive) {
    // The data home points to a folder that does not exist, so no home trash is found on T.
    EnvVar xdg("XDG_DATA_HOME", N(T.native("nowhere")));
    EXPECT_TRUE(P.recycleBinFolder(QLatin1Char('T')).isEmpty());
    EXPECT_TRUE(P.recycleBinFolder(QLatin1Char('Q')).isEmpty());
    T.makeFile(QStringLiteral("$Recycle.Bin/S-1-5-21/$R1.txt"), 3);
    // A "$Recycle.Bin" folder at the root counts as the drive's bin.
    EXPECT_EQ(P.recycleBinFolder(QLatin1Char('t')), QStringLiteral("T:\\$Recycle.Bin\\"));
    const struct {
        QString path;
        bool inBin;
    } cases[] = {
        {"T:\\$Recycle.Bin\\S-1-5-21\\$R1.txt", true},
        {"t:\\$recycle.bin", true},
        {"T:\\Recycle.Bin", false},
        {"T:\\folder\\file.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(P.isInRecycleBin(c.path), c.inBin) << c.path.toStdString();
}

// A volume's shared ".Trash" serves as this user's Recycle Bin only when it
// is sticky: without the bit anyone may put a folder of theirs in its place.
TEST_F(PlatformTest, ASharedTrashCountsOnlyWhenSticky) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: mounts a tmpfs as a volume of its own";
    if (!CanMount()) GTEST_SKIP() << "cannot mount file systems here";
    Mount vol(T.native("vol"), QStringLiteral("tmpfs"), QStringLiteral("size=64k"));
    ASSERT_TRUE(vol.ok());
    EnvVar xdg("XDG_DATA_HOME", N(T.native("elsewhere")));
    const QString uid = QString::number(::getuid());
    // The per-user folder and its files and info folders all exist, so only the mode of ".Trash"
    // changes between the two rounds.
    T.makeFolder("vol/.Trash/" + uid + "/files");
    T.makeFolder("vol/.Trash/" + uid + "/info");
    P.mapDrive(QLatin1Char('M'), T.native("vol"));
    const QString mine = "M:\\.Trash\\" + uid;
    // The identities are taken once, so both rounds compare against the same inodes.
    const FileId ids[] = {P.fileId(mine), P.fileId(mine + "\\files"), P.fileId(mine + "\\info")};
    const auto has = [](const QList<FileId>& list, const FileId& id) {
        for (const FileId& i : list)
            if (i.valid && id.valid && i.dev == id.dev && i.ino == id.ino) return true;
        return false;
    };
    for (const bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "sticky" : "not sticky");
        // 01777 adds the sticky bit to full access; 0777 has no sticky bit.
        ASSERT_EQ(::chmod(N(T.native("vol/.Trash")), sticky ? 01777 : 0777), 0);
        EXPECT_EQ(P.recycleBinFolder(QLatin1Char('M')), sticky ? mine + "\\" : QString());
        const RecycleBins bins = P.recycleBins(QLatin1Char('M'));
        // A non-sticky ".Trash" gives no bin and keeps none of its folders. A sticky one gives the
        // per-user folder as a bin and keeps all three folders.
        EXPECT_EQ(has(bins.bins, ids[0]), sticky);
        for (const FileId& id : ids) EXPECT_EQ(has(bins.kept, id), sticky);
    }
    P.unmapDrive(QLatin1Char('M'));
}

TEST_F(PlatformTest, HomeTrashIsTheBinOfTheHomeVolume) {
    T.makeFile(QStringLiteral("home/.local/share/Trash/files/old.txt"), 3);
    T.makeFile(QStringLiteral("home/.local/share/Trash/info/old.txt.trashinfo"), 3);
    EnvVar home("HOME", N(T.native("home")));
    {
        // XDG_DATA_HOME is set to an empty value, which makes the home trash fall back to
        // HOME/.local/share/Trash.
        EnvVar noXdg("XDG_DATA_HOME", QByteArray());
        EXPECT_EQ(P.recycleBinFolder(QLatin1Char('T')), QStringLiteral("T:\\home\\.local\\share\\Trash\\"));
        // The check is case-blind, and the Trash folder itself counts as inside.
        EXPECT_TRUE(P.isInRecycleBin(QStringLiteral("t:\\HOME\\.local\\share\\Trash\\files\\old.txt")));
        EXPECT_TRUE(P.isInRecycleBin(QStringLiteral("T:\\home\\.local\\share\\Trash")));
        // "Trashy" only begins like "Trash", so it is not inside it.
        EXPECT_FALSE(P.isInRecycleBin(QStringLiteral("T:\\home\\.local\\share\\Trashy")));
        EXPECT_FALSE(P.isInRecycleBin(QStringLiteral("T:\\home\\notes.txt")));
    }
    T.makeFolder(QStringLiteral("data/Trash"));
    // Once XDG_DATA_HOME points to "data", that folder's Trash replaces the one under HOME; the
    // old home trash no longer counts.
    EnvVar xdg("XDG_DATA_HOME", N(T.native("data")));
    EXPECT_EQ(P.recycleBinFolder(QLatin1Char('T')), QStringLiteral("T:\\data\\Trash\\"));
    EXPECT_TRUE(P.isInRecycleBin(QStringLiteral("T:\\data\\Trash\\files")));
    EXPECT_FALSE(P.isInRecycleBin(QStringLiteral("T:\\home\\.local\\share\\Trash\\files")));
}

// ---- Host folders -------------------------------------------------------------------------

// The host's own folders, and everything below them, whatever letter maps
// them; a folder whose name only begins like one is none of them.
TEST_F(PlatformTest, EverythingBelowTheHostsOwnFoldersIsASystemFolder) {
    P.mapDrive(QLatin1Char('X'), QStringLiteral("/"));
    // The same host folder is reached through two letters: X maps "/" and U maps "/usr".
    P.mapDrive(QLatin1Char('U'), QStringLiteral("/usr"));
    T.makeFolder(QStringLiteral("usr/share"));
    const struct {
        const char* path;
        HostFolder kind;
    } cases[] = {
        {"X:\\", HostFolder::System},
        {"X:\\usr", HostFolder::System},
        {"X:\\usr\\share", HostFolder::System},
        {"X:\\USR\\Share\\", HostFolder::System},
        {"X:\\etc\\ssl", HostFolder::System},
        {"X:\\etc\\ssl\\not-there", HostFolder::System},
        {"X:\\var\\lib", HostFolder::System},
        {"U:\\", HostFolder::System},
        {"U:\\share", HostFolder::System},
        {"X:\\usrx", HostFolder::None},
        {"X:\\etcetera\\ssl", HostFolder::None},
        {"T:\\usr\\share", HostFolder::None},
    };
    for (const auto& c : cases) EXPECT_EQ(P.hostFolder(QString::fromLatin1(c.path)), c.kind) << c.path;
    P.unmapDrive(QLatin1Char('U'));
    P.unmapDrive(QLatin1Char('X'));
}

// ---- Per-user values, folders, clock -------------------------------------------------------------

TEST_F(PlatformTest, UserValuesAndFolders) {
    // The test environment must name a settings folder, so that writing user values never touches
    // the real settings.
    const QString settings = QFile::decodeName(qgetenv("VELDRANE_TEST_SETTINGS"));
    ASSERT_FALSE(settings.isEmpty());
    EXPECT_TRUE(QSettings(QStringLiteral("Quorlane Works"), QStringLiteral("Veldrane")).fileName().startsWith(settings))
        << "the test program's own values keep the real settings untouched";
    P.setUserValue(QStringLiteral("Speed/T"), 12.5);
    EXPECT_DOUBLE_EQ(P.userValue(QStringLiteral("Speed/T")).toDouble(), 12.5);
    EXPECT_EQ(P.userValue(QStringLiteral("Speed/none"), 7).toInt(), 7);
    // The test value is written back as an empty QVariant.
    P.setUserValue(QStringLiteral("Speed/T"), QVariant());

    const QString data = P.appDataFolder();
    // appDataFolder returns a drive path ending in a backslash, and it translates to Qt's generic
    // data location.
    ASSERT_TRUE(data.endsWith(QLatin1Char('\\'))) << data.toStdString();
    EXPECT_EQ(QFile::decodeName(P.toNative(data)),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));

    const QString app = QCoreApplication::applicationDirPath();
    const QString prog = P.programFolder();
    // programFolder is required to equal the program's own folder only when vq.dat lies beside the
    // program; otherwise it must merely be an existing folder.
    if (QFileInfo::exists(app + "/vq.dat")) {
        EXPECT_EQ(prog, app);
    }
    EXPECT_TRUE(QFileInfo(prog).isDir());
}

TEST(PlatformClock, ClockCanBeSetBySubclass) {
    struct FixedClock : PosixPlatform {
        // Overriding now() changes what secondsSinceMidnight sees, which shows that it reads the
        // clock through that virtual call.
        QDateTime now() const override { return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 30, 500)); }
    } p;
    // 10:00:30.500 gives 10 × 3600 + 30 + 0.5 = 36030.5 seconds.
    EXPECT_DOUBLE_EQ(p.secondsSinceMidnight(), 36030.5);
    PosixPlatform real;
    const double s = real.secondsSinceMidnight();
    EXPECT_TRUE(s >= 0 && s < 86400);
    // The real clock must stay within two seconds of Qt's current time.
    EXPECT_LE(qAbs(real.now().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(PlatformErrors, SystemWording) {
    PosixPlatform p;
    EXPECT_EQ(p.errorText(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(p.errorText(EROFS), QStringLiteral("Read-only file system"));
    // A negative code gives the same wording as its positive value.
    EXPECT_EQ(p.errorText(-ENOSPC), QStringLiteral("No space left on device"));
}
