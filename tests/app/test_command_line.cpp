// The command line through start-up: what it selects, what it refuses (in
// one message, with nothing selected and nothing purged); a second start
// handing its paths to the running copy, two processes over a socket in a
// runtime folder of the test's own.
#include "run/RunFixture.h"

#include "app/CommandLine.h"
#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstring>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using CommandLine::Request;

// The title that every message box expected by these tests carries.
const QString kTitle = QStringLiteral("Purge with Veldrane");

// Gives a native path as bytes in the file-system encoding, the form in which command-line
// arguments arrive.
QByteArray N(const QString& native) { return QFile::encodeName(native); }

class CommandLineTest : public RunTest {
  protected:
    // What start-up does with the paths given.
    void Start(const QList<QByteArray>& paths, const QByteArray& workingFolder = {}) {
        // Relative paths are resolved against workingFolder, as the "tree" case shows.
        form->TakePaths(paths, workingFolder);
    }
    // All three selection fields are empty, and the files label shows the form's "not specified"
    // text.
    void ExpectNothingSelected() {
        EXPECT_TRUE(form->strDirPath.isEmpty());
        EXPECT_TRUE(form->strFilespec.isEmpty());
        EXPECT_TRUE(form->strTheseFiles.isEmpty());
        EXPECT_EQ(form->lblFiles->text(), form->strNotSpecified);
    }
};

} // namespace

// Each case gives argument bytes and the expected request, paths and offending option. The first
// unknown option decides the request even when --help follows it, and paths before it are kept.
// "-h a" asks for help yet still keeps "a". A name with a byte outside ASCII comes back as the
// same bytes.
TEST(CommandLineParse, OptionsAndPaths) {
    struct Case {
        QList<QByteArray> args;
        Request request;
        QList<QByteArray> paths;
        QByteArray option;
    } cases[] = {
        {{}, Request::Run, {}, {}},
        {{"a.txt", "/x/y"}, Request::Run, {"a.txt", "/x/y"}, {}},
        {{"--help"}, Request::Help, {}, {}},
        {{"-h", "a"}, Request::Help, {"a"}, {}},
        {{"--version"}, Request::Version, {}, {}},
        {{"a", "--frobnicate", "--help"}, Request::UnknownOption, {"a"}, "--frobnicate"},
        {{"-x"}, Request::UnknownOption, {}, "-x"},
        // After "--" and as "-" alone, a dash is part of a name.
        {{"--", "--help", "-x"}, Request::Run, {"--help", "-x"}, {}},
        {{"-"}, Request::Run, {"-"}, {}},
        {{QByteArray("caf\xe9")}, Request::Run, {QByteArray("caf\xe9")}, {}},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed p = CommandLine::Parse(c.args);
        // The enums are compared as int so that a failure prints their values; the joined
        // arguments name the failing case.
        EXPECT_EQ(int(p.request), int(c.request)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.paths, c.paths) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.option, c.option);
    }
    // The exact line for an unknown option, ending in a newline.
    EXPECT_EQ(CommandLine::UnknownOptionLine("--frobnicate"),
              QStringLiteral("veldrane: unknown option --frobnicate (veldrane --help lists the options)\n"));
}

TEST_F(CommandLineTest, OneFileIsTheSingleFileSelection) {
    drive.makeFile(QStringLiteral("docs/Report.DOC"), 3000);
    Start({N(drive.native(QStringLiteral("docs/Report.DOC")))});
    EXPECT_EQ(form->strDirPath, drive.path(QStringLiteral("docs\\")));
    EXPECT_EQ(form->strFilespec, QStringLiteral("report.doc"));
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("report.doc"));
    // 3000 bytes are 3000 / 1024 = 2.93 Kb when rounded to two places.
    EXPECT_TRUE(form->lblFiles2[0]->text().startsWith(QStringLiteral("2.93 Kb"))) << form->lblFiles2[0]->text().toStdString();
    EXPECT_TRUE(form->strTheseFiles.isEmpty());
    // Selecting a file leaves its bytes untouched; nothing is purged.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("docs/Report.DOC"))), QByteArray(3000, 'x'));
}

TEST_F(CommandLineTest, OneFolderTakesAllItsFilesAndTheSetupsSubfolderChoice) {
    drive.makeFile(QStringLiteral("tree/a.txt"), 10);
    drive.makeFile(QStringLiteral("tree/sub/b.txt"), 10);
    drive.makeFile(QStringLiteral("flat/c.txt"), 10);
    // A relative path starts in the folder the start was made in.
    form->blnSubdirectories = true;
    // "tree" has a subfolder, so the setup's Yes for subfolders stays on, and the whole folder is
    // taken as "*.*".
    Start({"tree"}, N(drive.native()));
    EXPECT_EQ(form->strDirPath, drive.path(QStringLiteral("tree\\")));
    EXPECT_EQ(form->strFilespec, QStringLiteral("*.*"));
    EXPECT_TRUE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories->text(), QStringLiteral("Yes"));
    EXPECT_EQ(form->lblFiles2[0]->text(), QStringLiteral("(All files.)"));

    // Without subfolders the switch goes off, as "Subfolders?" would say.
    Start({N(drive.native(QStringLiteral("flat")))});
    EXPECT_EQ(form->strDirPath, drive.path(QStringLiteral("flat\\")));
    EXPECT_FALSE(form->blnSubdirectories);
    EXPECT_EQ(form->lblSubdirectories2->text(), QStringLiteral("(The folder has no subfolders.)"));
}

// Several paths become the strTheseFiles list rather than a folder and specification.
TEST_F(CommandLineTest, SeveralAreTheseFilesAndNoneChangesNothing) {
    drive.makeFile(QStringLiteral("d/a.txt"), 1);
    drive.makeFile(QStringLiteral("d/b.txt"), 1);
    drive.makeFile(QStringLiteral("d/e/c.txt"), 1);
    Start({});
    ExpectNothingSelected();
    // Repeats and what lies in a chosen folder count once.
    Start({N(drive.native(QStringLiteral("d/a.txt"))), N(drive.native(QStringLiteral("d/b.txt"))),
           N(drive.native(QStringLiteral("d/e"))), N(drive.native(QStringLiteral("d/e/c.txt"))),
           N(drive.native(QStringLiteral("d/./a.txt")))});
    // Folders end with a backslash. c.txt is dropped because its folder d\e is chosen, and
    // d/./a.txt is the same file as a.txt. The remaining entries keep the order they were given
    // in.
    EXPECT_EQ(form->strTheseFiles, QStringList({drive.path(QStringLiteral("d\\a.txt")), drive.path(QStringLiteral("d\\b.txt")),
                                                drive.path(QStringLiteral("d\\e\\"))}));
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("2 files and 1 folder chosen"));
    EXPECT_EQ(form->lblDirectory->text(), drive.path(QStringLiteral("d\\")));
    // A name that a specification cannot single out is still one chosen file.
    drive.makeFile(QStringLiteral("d/twin.txt"), 1);
    drive.makeFile(QStringLiteral("d/TWIN.txt"), 1);
    // twin.txt and TWIN.txt differ only in case, and specifications are stored in lower case, as
    // report.doc shows. So this one file is kept as a chosen-files list of one.
    Start({N(drive.native(QStringLiteral("d/twin.txt")))});
    EXPECT_EQ(form->strTheseFiles, QStringList({drive.path(QStringLiteral("d\\twin.txt"))}));
    EXPECT_EQ(form->lblFiles->text(), QStringLiteral("1 file chosen"));
    EXPECT_EQ(form->lblSubdirectories2->text(), QStringLiteral("(Only the chosen files.)"));
    // Any other choice of files ends them.
    Start({N(drive.native(QStringLiteral("d/a.txt")))});
    EXPECT_TRUE(form->strTheseFiles.isEmpty());
    EXPECT_EQ(form->strFilespec, QStringLiteral("a.txt"));
}

TEST_F(CommandLineTest, WhatCannotBeTakenIsNamedInOneMessageAndNothingIsSelected) {
    drive.makeFile(QStringLiteral("ok.txt"), 5);
    drive.makeFile(QStringLiteral("real/inside.txt"), 5);
    ASSERT_EQ(::symlink(QFile::encodeName(drive.native(QStringLiteral("ok.txt"))).constData(),
                        N(drive.native(QStringLiteral("link.txt"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(drive.native(QStringLiteral("real"))).constData(),
                        N(drive.native(QStringLiteral("linked"))).constData()), 0);
    ASSERT_EQ(::mkfifo(N(drive.native(QStringLiteral("pipe"))).constData(), 0600), 0);
    // A 300-character component, for which the platform reports ENAMETOOLONG; its error text ends
    // the expected line with a full stop.
    const QString longName = QString(300, QLatin1Char('n'));
    struct Case {
        QByteArray path;
        QString said;
    } cases[] = {
        {N(drive.native(QStringLiteral("gone.txt"))), drive.native(QStringLiteral("gone.txt")) + QStringLiteral("\r\ndoes not exist.")},
        {N(drive.native(QStringLiteral("link.txt"))),
         drive.native(QStringLiteral("link.txt")) + QStringLiteral("\r\nis a link. Veldrane never follows links.")},
        {N(drive.native(QStringLiteral("linked/inside.txt"))),
         drive.native(QStringLiteral("linked/inside.txt")) + QStringLiteral("\r\nlies through the link ") +
             drive.native(QStringLiteral("linked")) + QStringLiteral(". Veldrane never follows links.")},
        {N(drive.native(QStringLiteral("pipe"))),
         drive.native(QStringLiteral("pipe")) +
             QStringLiteral("\r\nis neither a file nor a folder (a device, a pipe or a socket).")},
        {"/proc/version", QStringLiteral("/proc/version\r\nlies on a virtual file system, outside every drive.")},
        {N(drive.native(longName)),
         drive.native(longName) + QStringLiteral("\r\ncannot be examined: ") + platform::current().errorText(ENAMETOOLONG) +
             QLatin1Char('.')},
    };
    for (const Case& c : cases) {
        // A fresh script for each case expects exactly one box, answered with OK, with OK-only and
        // exclamation flags.
        ScriptedMsgBox boxes;
        // Good paths beside a bad one: still nothing is taken.
        boxes.expect(kTitle, c.said + QStringLiteral("\r\n\r\nNothing has been selected."), vbOK, vbOKOnly | vbExclamation);
        // The bad path sits between two good ones, yet nothing is taken.
        Start({N(drive.native(QStringLiteral("ok.txt"))), c.path, N(drive.native(QStringLiteral("real")))});
        EXPECT_TRUE(boxes.allShown()) << c.path.toStdString();
        ExpectNothingSelected();
    }
    // After all the refusals, the good file still holds its original bytes.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("ok.txt"))), QByteArray(5, 'x'));

    // A path no drive reaches: C: is the root unless unmapped.
    os.unmapDrive(QLatin1Char('C'));
    {
        ScriptedMsgBox boxes;
        // With C: unmapped, /etc gets the plain "outside every drive" text. /proc/version above
        // gets its own virtual file system text.
        boxes.expect(kTitle, QStringLiteral("/etc\r\nlies outside every drive.\r\n\r\nNothing has been selected."));
        Start({"/etc"});
    }
    // C: is mapped back to the root so the rest of the test sees it again.
    os.mapDrive(QLatin1Char('C'), QStringLiteral("/"));
    // Many refusals: the first eight are named, the rest counted.
    QList<QByteArray> many;
    // Twenty missing names: eight are named and 20 − 8 = 12 are counted in the closing line.
    for (int i = 0; i < 20; ++i) many << N(drive.native(QStringLiteral("no%1").arg(i)));
    const QString text = CommandLine::RefusalText(CommandLine::Resolve(many, {}).refused);
    EXPECT_EQ(text.count(QStringLiteral("does not exist.")), 8);
    EXPECT_TRUE(text.endsWith(QStringLiteral("... and 12 more that cannot be taken.\r\n\r\nNothing has been selected.")));
}

TEST_F(CommandLineTest, ARunOrAnOpenQuestionSaysSoAndIgnoresThem) {
    drive.makeFile(QStringLiteral("a.txt"), 1);
    const SingleInstance::Handover h{N(drive.native()), {"a.txt", "b.txt"}};
    form->blnBusy = true;
    EXPECT_TRUE(form->BusyForHandover());
    {
        ScriptedMsgBox boxes;
        boxes.expect(kTitle, QStringLiteral("A run is going on, so these files and folders from the file manager have "
                                            "been ignored:\r\n\r\na.txt\r\nb.txt\r\n\r\nChoose them again when the run "
                                            "has ended."),
                     vbOK, vbOKOnly | vbInformation);
        // true means busy: the handed names are listed in an information box and nothing is taken.
        form->HandedOver(h, true);
    }
    form->blnBusy = false;
    ExpectNothingSelected();
    // The setup frame open: a question of its own is waiting.
    QTest::mouseClick(form->cmdSetup, Qt::LeftButton);
    EXPECT_TRUE(form->BusyForHandover());
    QTest::mouseClick(form->cmdKeepSetup, Qt::LeftButton);
    EXPECT_FALSE(form->BusyForHandover());
    // When not busy, the handed relative name is resolved against the working folder and selected.
    form->HandedOver({h.workingFolder, {"a.txt"}}, false);
    EXPECT_EQ(form->strFilespec, QStringLiteral("a.txt"));
}

// ---- Two processes ---------------------------------------------------------------------

namespace {

class SecondStartTest : public CommandLineTest {
  protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        // The runtime folder is made private. A folder that others may enter gives no socket path
        // at all, as the last test checks.
        ASSERT_TRUE(runtime.isValid());
        ::chmod(N(runtime.path()).constData(), 0700);
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", N(runtime.path()));
        socket = SingleInstance::SocketPath();
        ASSERT_FALSE(socket.isEmpty());
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/veldrane");
        // The test is skipped when no program binary lies beside the test binary.
        if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "no program at " << program.toStdString();
    }
    void TearDown() override {
        // The listener goes before the runtime folder variable is restored.
        instance.reset();
        qputenv("XDG_RUNTIME_DIR", saved);
        CommandLineTest::TearDown();
    }
    void Listen() {
        instance = std::make_unique<SingleInstance>();
        ASSERT_TRUE(instance->Listen(socket));
        instance->isBusy = [this]() { return form->BusyForHandover(); };
        // The listener asks the form whether it is busy and hands paths to HandedOver, the same
        // route the in-process tests take.
        instance->received = [this](const SingleInstance::Handover& h, bool busy) { form->HandedOver(h, busy); };
    }
    // Starts the program as a file manager would, and waits for it to end
    // while this copy answers.
    int SecondStart(const QStringList& args, const QString& folder) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The offscreen platform lets the child start with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start();
        if (!p.waitForStarted(10000)) return -1;
        QElapsedTimer t;
        t.start();
        // Events are processed in 20 ms slices so that this process's listener can answer the
        // child while the test waits for it. The wait gives up after 60 seconds.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
        errors = p.readAllStandardError();
        // Returns -1 when the child failed to start, was still running at the timeout or did not
        // exit normally.
        return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir runtime;
    QByteArray saved;
    QString socket, program;
    QByteArray errors;
    std::unique_ptr<SingleInstance> instance;
};

// A socket file nobody listens on, as a copy that was killed leaves it.
bool MakeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The path must fit in sun_path with room left for the terminating NUL, hence the
    // greater-or-equal test.
    if (fd < 0 || size_t(p.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // Binding creates the socket file. Closing without listening leaves a file that no one
    // answers.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST_F(SecondStartTest, HandsItsPathsToTheRunningCopyAndEnds) {
    drive.makeFile(QStringLiteral("fm/one.txt"), 4);
    drive.makeFile(QStringLiteral("fm/two.txt"), 4);
    Listen();
    // Relative names, from the folder the file manager shows.
    EXPECT_EQ(SecondStart({QStringLiteral("--"), QStringLiteral("one.txt"), QStringLiteral("two.txt")},
                          drive.native(QStringLiteral("fm"))),
              0)
        << errors.toStdString();
    EXPECT_EQ(form->strTheseFiles,
              QStringList({drive.path(QStringLiteral("fm\\one.txt")), drive.path(QStringLiteral("fm\\two.txt"))}));
    // The handover only selects; the file is unchanged.
    EXPECT_EQ(ReadNative(drive.native(QStringLiteral("fm/one.txt"))), QByteArray(4, 'x'));

    // While a run goes on it says so, and this start ends with 1.
    form->blnBusy = true;
    ScriptedMsgBox boxes;
    boxes.expect(kTitle, {}, vbOK, vbOKOnly | vbInformation);
    // A busy copy makes the second start exit with 1, and its standard error mentions "busy".
    EXPECT_EQ(SecondStart({drive.native(QStringLiteral("fm/one.txt"))}, drive.native()), 1);
    EXPECT_TRUE(errors.contains("busy")) << errors.toStdString();
    form->blnBusy = false;
    // The earlier selection of two files is still in place.
    EXPECT_EQ(form->strTheseFiles.size(), 2);
}

TEST_F(SecondStartTest, AStaleSocketIsReplacedAndAForeignOneLeftAlone) {
    ASSERT_TRUE(MakeStaleSocket(socket));
    // Nobody answers on a stale socket, so it counts as no copy running, and Listen then takes its
    // place.
    EXPECT_EQ(SingleInstance::HandOver(socket, {"/", {}}), SingleInstance::Handed::NoneRunning);
    Listen();
    EXPECT_TRUE(instance->IsListening());
    instance.reset();

    // Something that is no socket of this user's is never touched.
    QFile other(socket);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not ours");
    other.close();
    SingleInstance s;
    // A regular file at the socket path makes Listen fail. Its contents are checked below to be
    // unchanged.
    EXPECT_FALSE(s.Listen(socket));
    EXPECT_EQ(SingleInstance::HandOver(socket, {"/", {}}), SingleInstance::Handed::NoneRunning);
    EXPECT_EQ(ReadNative(socket), QByteArray("not ours"));
    QFile::remove(socket);
    // Changing a file's owner to another user needs root, so this part runs only as root.
    if (IsRoot()) {
        // A socket of another user's copy.
        ASSERT_TRUE(MakeStaleSocket(socket));
        ASSERT_EQ(::chown(N(socket).constData(), 65534, 65534), 0);
        EXPECT_EQ(platform::current().socketPlace(N(socket)), platform::SocketPlace::Foreign);
        EXPECT_FALSE(s.Listen(socket));
        EXPECT_TRUE(QFileInfo::exists(socket));
    }
    // A runtime folder others may enter is not used at all.
    ::chmod(N(runtime.path()).constData(), 0755);
    EXPECT_TRUE(SingleInstance::SocketPath().isEmpty());
    ::chmod(N(runtime.path()).constData(), 0700);
}

TEST(NautilusScript, StartsTheProgramWithTheChosenFilesFromTheirFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A program path with a quote and a blank in it survives the shell.
    const QByteArray folder = N(home.path()) + "/it's here";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray program = folder + "/echo";
    // Linking to echo makes the output show exactly the arguments the script passes on.
    ASSERT_EQ(::symlink("/bin/echo", program.constData()), 0);
    const QByteArray script = N(home.path()) + "/.local/share/nautilus/scripts/Purge with Veldrane...";
    int error = 0;
    ASSERT_TRUE(platform::current().writeUserScript(script, frmMain::NautilusScript(program), error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(script.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    QProcess p;
    p.setWorkingDirectory(home.path());
    p.start(QFile::decodeName(script), {QStringLiteral("-n"), QStringLiteral("a b.txt")});
    ASSERT_TRUE(p.waitForFinished(10000));
    // The script puts "--" before the chosen names, so "-n" reaches the program as a name. "a
    // b.txt" arrives as one argument.
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("-- -n a b.txt\n"));
    // Written again over the old one; a folder in its place is refused.
    EXPECT_TRUE(platform::current().writeUserScript(script, "#!/bin/sh\n", error));
    EXPECT_EQ(ReadNative(QFile::decodeName(script)), QByteArray("#!/bin/sh\n"));
    // A path to an existing folder is refused, with EISDIR as the error.
    EXPECT_FALSE(platform::current().writeUserScript(N(home.path()) + "/.local", "x", error));
    EXPECT_EQ(error, EISDIR);
}
