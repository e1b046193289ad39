#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSharedMemory>

#include <gtest/gtest.h>

#include "EventWait.h"
#include "TestEnv.h"

namespace {

QString probePath() { return QCoreApplication::applicationDirPath() + "/guard_probe"; }

// A process that runs as `user` (and the group of the same number) when that is not 0.
class UserProcess : public QProcess {
  public:
    uid_t user = 0;

  protected:
    void setupChildProcess() override {
        if (user == 0) return;
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(127);
    }
};

// One launch of the probe; its first line tells primary or secondary and the instance id.
struct Launch {
    std::unique_ptr<UserProcess> process = std::make_unique<UserProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString line;

    void begin(const QStringList& arguments = QStringList()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->start(probePath(), arguments);
    }
    // The next line the probe prints, waiting up to 20 s for each piece of it.
    QString nextLine() {
        while (!process->canReadLine())
            if (!process->waitForReadyRead(20000)) return QString();
        return QString::fromLatin1(process->readLine()).trimmed();
    }
    // Lines up to and including the first that starts with `prefix`; empty at the end.
    QStringList linesUntil(const QString& prefix) {
        QStringList lines;
        do {
            lines << nextLine();
        } while (!lines.last().isEmpty() && !lines.last().startsWith(prefix));
        return lines;
    }
    void start(const QStringList& arguments = QStringList()) {
        begin(arguments);
        ASSERT_TRUE(process->waitForStarted(5000));
        line = nextLine();
    }
    int endWith(int signum) {
        ::kill(process->processId(), signum);
        process->waitForFinished(10000);
        return process->exitStatus() == QProcess::CrashExit ? -1 : process->exitCode();
    }
    int endByInput() {
        process->closeWriteChannel();
        process->waitForFinished(10000);
        return process->exitCode();
    }
};

class SingleApplicationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (auto& launch : launches) {
            if (launch->process->state() != QProcess::NotRunning) launch->endWith(SIGKILL);
        }
    }
    Launch& launch(const QStringList& arguments = QStringList()) {
        launches.push_back(std::make_unique<Launch>());
        launches.back()->start(arguments);
        return *launches.back();
    }
    std::vector<std::unique_ptr<Launch>> launches;
};

TEST_F(SingleApplicationTest, ThreeLaunchesGetIdsZeroOneTwo) {
    EXPECT_EQ(launch().line, "primary 0");
    EXPECT_EQ(launch().line, "secondary 1");
    EXPECT_EQ(launch().line, "secondary 2");
}

TEST_F(SingleApplicationTest, NormalEndOfPrimaryLetsTheNextOneBePrimary) {
    Launch& first = launch();
    ASSERT_EQ(first.line, "primary 0");
    EXPECT_EQ(first.endByInput(), 0);
    EXPECT_EQ(launch().line, "primary 0");
}

TEST_F(SingleApplicationTest, TerminatingSignalsReleaseAndExitWith128PlusSignal) {
    for (int signum : {SIGTERM, SIGINT, SIGHUP}) {
        Launch& primary = launch();
        ASSERT_EQ(primary.line, "primary 0") << signum;
        EXPECT_EQ(primary.endWith(signum), 128 + signum);
    }
    EXPECT_EQ(launch().line, "primary 0");
}

TEST_F(SingleApplicationTest, SigtermWhileASecondaryHoldsTheBlock) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    ASSERT_EQ(launch().line, "secondary 1");
    EXPECT_EQ(primary.endWith(SIGTERM), 143);
    // The count is kept while the block lives; the next launch takes over as primary.
    EXPECT_EQ(launch().line, "primary 0");
    EXPECT_EQ(launch().line, "secondary 2");
}

TEST_F(SingleApplicationTest, KilledPrimaryDoesNotLockOutLaterLaunches) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    ASSERT_EQ(launch().line, "secondary 1");  // keeps the stale block alive
    primary.endWith(SIGKILL);
    EXPECT_EQ(launch().line, "primary 0");
}

TEST_F(SingleApplicationTest, KilledLonePrimaryLeavesNoBlockBehind) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    primary.endWith(SIGKILL);
    EXPECT_EQ(launch().line, "primary 0");
}

TEST_F(SingleApplicationTest, FaultSignalClearsTheFlag) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    ASSERT_EQ(launch().line, "secondary 1");
    EXPECT_EQ(primary.endWith(SIGSEGV), 128 + SIGSEGV);
    EXPECT_EQ(launch().line, "primary 0");
}

// The server name as the guard derives it for the user whose "whoami" line is `userLine`.
QString nameFor(const QByteArray& userLine) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication");
    hash.addData("guard_probe");
    hash.addData(QFileInfo(probePath()).canonicalFilePath().toUtf8());
    hash.addData(userLine);
    return QString::fromLatin1(hash.result().toBase64()).replace('/', '_');
}

// The name for this test's own user, with the user line taken from "whoami".
QString expectedName() {
    QProcess whoami;
    whoami.start("whoami", QStringList());
    whoami.waitForFinished(5000);
    return nameFor(whoami.readLine());
}

// Where the guard keeps its server (no suffix), its block (".block") and its lock
// (".lock"): the user's runtime folder.
QString guardPath(const char* suffix) {
    return QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) + "/" + expectedName() + suffix;
}

// Name, type, instance number in host order, then the checksum text the wire rule gives:
// QByteArray::number of the framework's 16-bit CRC in base 256.
QByteArray handshake(char type, quint32 id, const QString& name = expectedName()) {
    QByteArray bytes = name.toLatin1();
    bytes.append(type);
    bytes.append((const char*)&id, 4);
    return bytes + QByteArray::number(qChecksum(bytes.constData(), (uint)bytes.size()), 256);
}

// Whether the primary still holds a connection that sent `bytes` after 400 ms.
bool connectionKept(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(guardPath(""));
    if (!socket.waitForConnected(2000)) return false;
    socket.write(bytes);
    socket.flush();
    socket.waitForDisconnected(400);
    return socket.state() == QLocalSocket::ConnectedState;
}

TEST_F(SingleApplicationTest, HandshakeWithAFlippedChecksumBitIsRefused) {
    ASSERT_EQ(launch().line, "primary 0");
    QByteArray good = handshake('S', 7);
    QByteArray flipped = good;
    flipped[flipped.size() - 1] = char(flipped[flipped.size() - 1] ^ 1);
    QByteArray badType = good;
    badType[expectedName().size()] = 'X';
    EXPECT_TRUE(connectionKept(good));
    EXPECT_FALSE(connectionKept(flipped));
    EXPECT_FALSE(connectionKept(badType));
    EXPECT_FALSE(connectionKept("garbage"));
}

// Connects to the primary's server.
bool connectToPrimary(QLocalSocket* socket) {
    socket->connectToServer(guardPath(""));
    return socket->waitForConnected(2000);
}

// Sends `bytes` and waits until the primary has read every one of them.
bool sendAndSeeRead(QLocalSocket* socket, const QByteArray& bytes) {
    socket->write(bytes);
    if (!socket->flush() || socket->bytesToWrite() > 0) return false;
    return EventWait::waitWithoutEvents(
        [&] {
            int unread = 0;
            return ioctl(socket->socketDescriptor(), SIOCOUTQ, &unread) == 0 && unread == 0;
        },
        5000);
}

TEST_F(SingleApplicationTest, HandshakeInTwoPiecesIsReadWholeAndEndsAtItsLastByte) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    const QByteArray whole = handshake('R', 9);
    const int nameSize = expectedName().size();
    const struct {
        const char* where;
        int split;
    } rows[] = {{"inside the name", 3},
                {"after the name", nameSize},
                {"after the type", nameSize + 1},
                {"inside the sender's number", nameSize + 3},
                {"before the checksum's last byte", whole.size() - 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        QLocalSocket socket;
        ASSERT_TRUE(connectToPrimary(&socket));
        ASSERT_TRUE(sendAndSeeRead(&socket, whole.left(row.split)));
        socket.write(whole.mid(row.split) + "after-split");
        socket.flush();
        EXPECT_EQ(primary.nextLine().toStdString(), "message 9 after-split");
    }
}

TEST_F(SingleApplicationTest, WellFormedHandshakeOfAnotherApplicationIsRefused) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    QLocalSocket foreign;
    ASSERT_TRUE(connectToPrimary(&foreign));
    foreign.write(handshake('R', 8, nameFor("someone-else\n")) + "from-another-application");
    foreign.flush();
    EXPECT_TRUE(foreign.waitForDisconnected(5000));
    // The primary goes on, and what the other application sent never shows.
    QLocalSocket own;
    ASSERT_TRUE(connectToPrimary(&own));
    own.write(handshake('R', 9) + "own");
    own.flush();
    EXPECT_EQ(primary.nextLine().toStdString(), "message 9 own");
}

TEST_F(SingleApplicationTest, SendMessageReachesThePrimary) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    Launch& sender = launch({"send", "hello-primary"});
    ASSERT_EQ(sender.line, "secondary 1");
    EXPECT_EQ(sender.nextLine(), "sent 1");
    EXPECT_EQ(primary.nextLine(), "message 1 hello-primary");
}

TEST_F(SingleApplicationTest, SixSimultaneousLaunchesGiveOnePrimary) {
    std::vector<std::unique_ptr<Launch>> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(std::make_unique<Launch>());
        six.back()->begin();
    }
    QStringList lines;
    for (auto& one : six) lines << one->nextLine();
    EXPECT_EQ(lines.filter(QRegularExpression("^primary 0$")).size(), 1)
        << lines.join(", ").toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^secondary [1-5]$")).size(), 5)
        << lines.join(", ").toStdString();
    for (auto& one : six) launches.push_back(std::move(one));
}

// The block as a launch leaves it: primary flag and secondary count.
struct Block {
    int primary = -1;
    quint32 secondaries = 0;
};

Block readBlock() {
    QFile file(guardPath(".block"));
    Block block;
    if (!file.open(QIODevice::ReadOnly)) return block;
    const QByteArray bytes = file.read(8);
    if (bytes.size() != 8) return block;
    block.primary = quint8(bytes[0]);
    std::memcpy(&block.secondaries, bytes.constData() + 4, 4);
    return block;
}

TEST_F(SingleApplicationTest, NormalEndOfThePrimaryClearsItsFlagInTheBlock) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    ASSERT_EQ(launch().line, "secondary 1");  // keeps the block alive
    EXPECT_EQ(readBlock().primary, 1);
    EXPECT_EQ(primary.endByInput(), 0);
    const Block block = readBlock();
    EXPECT_EQ(block.primary, 0);
    EXPECT_EQ(block.secondaries, 1u);
}

TEST_F(SingleApplicationTest, AnnouncedSecondaryStartsAnInstanceOnlyWithNotifyPrimary) {
    // The announcing secondary then sends a message on the same connection, so the primary's
    // lines up to that message hold whatever the announcement caused.
    const struct {
        QStringList primaryOptions;
        bool started;
    } rows[] = {{{}, false}, {{"notify"}, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.primaryOptions.join(" ").toStdString());
        Launch& primary = launch(row.primaryOptions);
        ASSERT_EQ(primary.line, "primary 0");
        Launch& sender = launch({"notify", "send", "after-announce"});
        ASSERT_EQ(sender.line, "secondary 1");
        EXPECT_EQ(sender.nextLine(), "sent 1");
        const QStringList lines = primary.linesUntil("message ");
        EXPECT_EQ(lines.last().toStdString(), "message 1 after-announce");
        EXPECT_EQ(lines.contains("started"), row.started) << lines.join(", ").toStdString();
        EXPECT_EQ(primary.endByInput(), 0);
        EXPECT_EQ(sender.endByInput(), 0);
    }
}

TEST_F(SingleApplicationTest, LargeMessagesArriveWholeBeforeTheSenderEnds) {
    // The sender ends as soon as sendMessage returns: what is not out by then is lost.
    Launch& primary = launch({"collect"});
    ASSERT_EQ(primary.line, "primary 0");
    const int sizes[] = {1 << 20, 16 << 20};
    quint32 id = 0;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        Launch& sender = launch({"send-pattern", QString::number(size)});
        ASSERT_EQ(sender.line, "secondary " + QString::number(++id));
        EXPECT_EQ(sender.nextLine(), "sent 1");
        EXPECT_EQ(sender.endByInput(), 0);
        const QString done = QString("received %1 %2").arg(id).arg(size);
        const QStringList lines = primary.linesUntil(done);
        EXPECT_EQ(lines.last().toStdString(), (done + " ok").toStdString())
            << "lines before: " << lines.mid(lines.size() - 3).join(", ").toStdString();
    }
}

TEST_F(SingleApplicationTest, IdleConnectionsDoNotHoldUpThePrimary) {
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(guardPath(""));
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    QLocalSocket sender;
    sender.connectToServer(guardPath(""));
    ASSERT_TRUE(sender.waitForConnected(2000));
    QElapsedTimer clock;
    clock.start();
    sender.write(handshake('R', 9) + "after-idle");
    sender.flush();
    EXPECT_EQ(primary.nextLine().toStdString(), "message 9 after-idle");
    // Read one after another with a wait of up to 100 ms each, the idle connections would hold
    // the message up for seconds.
    EXPECT_LT(clock.elapsed(), 1000);
    for (auto& socket : idle) EXPECT_TRUE(socket->waitForDisconnected(2000));
    EXPECT_EQ(sender.state(), QLocalSocket::ConnectedState);
}

TEST_F(SingleApplicationTest, LaunchThatCannotListenRunsAloneWithoutThePrimaryFlag) {
    // A folder where the server would be: it cannot be removed, so nothing can listen there.
    QLocalServer::removeServer(guardPath(""));
    ASSERT_TRUE(QDir().mkpath(guardPath("") + "/in-the-way"));
    Launch& first = launch();
    EXPECT_EQ(first.line.toStdString(), "primary 0");
    ASSERT_EQ(launch().line.toStdString(), "primary 0");  // keeps the block alive
    EXPECT_EQ(readBlock().primary, 0);
    EXPECT_EQ(first.endByInput(), 0);
    EXPECT_TRUE(QDir(guardPath("")).removeRecursively());
}

// An open file whose descriptor is closed at the end of the scope, or earlier by close().
struct OpenFile {
    int fd = -1;
    ~OpenFile() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Whether process `pid` holds `path` open.
bool holdsOpen(qint64 pid, const QString& path) {
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == path) return true;
    return false;
}

TEST_F(SingleApplicationTest, QuittingPrimaryHoldsItsFlagUntilItHasTheLaunchesLock) {
    // While this process holds the lock, as a deciding launch does, the quitting primary may
    // change nothing: the launch's decision rests on the flag and the server it saw.
    Launch& primary = launch();
    ASSERT_EQ(primary.line, "primary 0");
    ASSERT_EQ(launch().line, "secondary 1");  // keeps the block alive
    const QString lockPath = guardPath(".lock");
    OpenFile lock{::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC)};
    ASSERT_GE(lock.fd, 0);
    ASSERT_EQ(flock(lock.fd, LOCK_EX), 0);
    primary.process->closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    while (primary.process->state() == QProcess::Running &&
           !holdsOpen(primary.process->processId(), lockPath) && clock.elapsed() < 20000)
        primary.process->waitForFinished(5);
    ASSERT_EQ(primary.process->state(), QProcess::Running) << "quit without the lock";
    EXPECT_EQ(readBlock().primary, 1);
    QLocalSocket probe;
    EXPECT_TRUE(connectToPrimary(&probe));
    lock.close();
    ASSERT_TRUE(primary.process->waitForFinished(10000));
    EXPECT_EQ(primary.process->exitCode(), 0);
    EXPECT_EQ(readBlock().primary, 0);
}

TEST_F(SingleApplicationTest, LaunchWaitsForOneThatCreatedTheBlockButHasNotFlaggedIt) {
    // This process plays a launch caught between creating the block (zero-filled) and setting
    // its primary flag: it holds the launches' lock meanwhile, as every launch does.
    const QString lockPath = guardPath(".lock");
    OpenFile lock{
        ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)};
    ASSERT_GE(lock.fd, 0);
    ASSERT_EQ(flock(lock.fd, LOCK_EX), 0);
    // Held and zero-filled, as a launch creates it.
    OpenFile block{::open(QFile::encodeName(guardPath(".block")).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    ASSERT_GE(block.fd, 0);
    ASSERT_EQ(ftruncate(block.fd, 8), 0);
    ASSERT_EQ(flock(block.fd, LOCK_SH), 0);
    launches.push_back(std::make_unique<Launch>());
    Launch& other = *launches.back();
    other.begin();
    ASSERT_TRUE(other.process->waitForStarted(5000));
    // The other launch must wait for the lock; deciding now, it would take the flag as 0 and
    // become a second primary.
    QElapsedTimer clock;
    clock.start();
    while (!other.process->canReadLine() && !holdsOpen(other.process->processId(), lockPath) &&
           clock.elapsed() < 20000)
        other.process->waitForReadyRead(5);
    ASSERT_FALSE(other.process->canReadLine()) << other.nextLine().toStdString();
    QLocalServer::removeServer(guardPath(""));
    QLocalServer server;
    ASSERT_TRUE(server.listen(guardPath("")));
    const char flag = 1;
    ASSERT_EQ(pwrite(block.fd, &flag, 1, 0), 1);
    lock.close();
    EXPECT_EQ(other.nextLine().toStdString(), "secondary 1");
}

// Another user's process: it sets up its squat (plain system calls only, as it runs in a
// fork of this process) and, when it must hold something, lives until the object ends.
class Squatter {
  public:
    Squatter(uid_t user, const std::function<bool()>& squat, bool stays) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            const char done =
                setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0 && squat();
            if (write(ready[1], &done, 1) == 1 && done && stays)
                for (;;) pause();
            _exit(0);
        }
        ::close(ready[1]);
        ssize_t got = -1;
        while (pid > 0 && (got = read(ready[0], &squatted, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) squatted = 0;
        ::close(ready[0]);
    }
    ~Squatter() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;
    bool done() const { return squatted == 1; }

  private:
    pid_t pid = -1;
    char squatted = 0;
};

const uid_t victim = 65534;
const uid_t attacker = 65533;

// Where the guard used to keep its pieces, in the temporary folder all users share, and the
// folders of one attack.
struct SharedPlaces {
    std::string temp;        // the shared temporary folder, mode 1777
    std::string runtime;     // the victim's runtime folder, its own and 0700
    std::string name;        // the victim's guard name
    std::string blockKey;    // the old key file of the block
    std::string socket;      // the old server path
    std::string lock;        // the old lock file
    std::string fallback;    // the victim's folder in the shared temporary folder
    std::string foreignDir;  // a folder of the attacker's

    SharedPlaces() {
        temp = TestEnv::makeDir("shared-temp");
        chmod(temp.c_str(), 01777);
        runtime = TestEnv::makeDir("victim-runtime");
        if (chown(runtime.c_str(), victim, victim) != 0) runtime.clear();
        name = nameFor(QByteArray(getpwuid(victim)->pw_name) + '\n').toStdString();
        // The old key file is named by the framework from the temporary folder.
        const QByteArray ownTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(temp));
        QSharedMemory oldBlock;
        oldBlock.setKey(QString::fromStdString(name));
        blockKey = oldBlock.nativeKey().toStdString();
        qputenv("TMPDIR", ownTemp);
        socket = temp + "/" + name;
        lock = socket + ".lock";
        fallback = temp + "/SingleApplication-" + std::to_string(victim);
        foreignDir = temp + "/foreign";
    }
    ~SharedPlaces() {
        // A block made with plain system calls outlives its maker.
        const int id = shmget(ftok(blockKey.c_str(), 'Q'), 0, 0);
        shmid_ds status{};
        if (id >= 0 && shmctl(id, IPC_STAT, &status) == 0 && status.shm_perm.cuid == attacker)
            shmctl(id, IPC_RMID, nullptr);
    }
};

bool listenAt(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return fd >= 0 && bind(fd, (sockaddr*)&address, sizeof(address)) == 0 && listen(fd, 8) == 0;
}

bool holdLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
    return fd >= 0 && flock(fd, LOCK_EX) == 0;
}

TEST_F(SingleApplicationTest, AnotherUsersObjectsInTheSharedTemporaryFolderDoNotMatter) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as two other users needs root";
    // Victim and attacker reach the test's folders only through the names they are given.
    chmod(TestEnv::root().c_str(), 0711);
    using Squat = std::function<bool(const SharedPlaces&)>;
    const struct {
        const char* attack;
        Squat squat;
        bool stays;
        bool ownRuntime;     // the victim has a private runtime folder
        const char* second;  // what a second launch of the victim becomes
    } rows[] = {
        {"a block under the old key",
         [](const SharedPlaces& at) {
             const int fd = ::open(at.blockKey.c_str(), O_WRONLY | O_CREAT, 0600);
             return fd >= 0 &&
                    shmget(ftok(at.blockKey.c_str(), 'Q'), 8, IPC_CREAT | IPC_EXCL | 0600) >= 0;
         },
         false, true, "secondary 1"},
        {"a file at the old server path",
         [](const SharedPlaces& at) {
             return ::open(at.socket.c_str(), O_WRONLY | O_CREAT, 0644) >= 0;
         },
         false, false, "secondary 1"},
        {"a folder at the old server path",
         [](const SharedPlaces& at) { return mkdir(at.socket.c_str(), 0755) == 0; }, false, true,
         "secondary 1"},
        {"a server at the old server path",
         [](const SharedPlaces& at) { return listenAt(at.socket); }, true, false, "secondary 1"},
        {"the old lock held", [](const SharedPlaces& at) { return holdLock(at.lock); }, true, true,
         "secondary 1"},
        {"the old lock held, no runtime folder",
         [](const SharedPlaces& at) { return holdLock(at.lock); }, true, false, "secondary 1"},
        {"a runtime folder that is not the victim's",
         [](const SharedPlaces& at) { return mkdir(at.foreignDir.c_str(), 0700) == 0; }, false,
         false, "secondary 1"},
        // The victim's folder name taken by a link to a folder the attacker fills: the
        // victim cannot learn whether another launch runs, so each one opens its window.
        {"the victim's temporary folder linked to the attacker's",
         [](const SharedPlaces& at) {
             const std::string inside = at.foreignDir + "/" + at.name;
             return mkdir(at.foreignDir.c_str(), 0777) == 0 &&
                    chmod(at.foreignDir.c_str(), 0777) == 0 &&
                    symlink(at.foreignDir.c_str(), at.fallback.c_str()) == 0 &&
                    mkdir(inside.c_str(), 0755) == 0 && holdLock(inside + ".lock");
         },
         true, false, "primary 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attack);
        const SharedPlaces at;
        ASSERT_FALSE(at.runtime.empty());
        Squatter squatter(
            attacker, [&] { return row.squat(at); }, row.stays);
        ASSERT_TRUE(squatter.done());
        auto asVictim = [&](const QStringList& arguments) -> Launch& {
            launches.push_back(std::make_unique<Launch>());
            Launch& one = *launches.back();
            one.process->user = victim;
            one.env.insert("TMPDIR", QString::fromStdString(at.temp));
            one.env.insert("HOME", QString::fromStdString(at.runtime));
            one.env.insert("XDG_RUNTIME_DIR",
                           QString::fromStdString(row.ownRuntime ? at.runtime : at.foreignDir));
            one.start(arguments);
            return one;
        };
        QElapsedTimer clock;
        clock.start();
        Launch& first = asVictim({});
        EXPECT_EQ(first.line.toStdString(), "primary 0");
        // Held by another user, the old lock cost a start 4.4 s and an exit 5 s.
        EXPECT_LT(clock.elapsed(), 3000);
        Launch& second = asVictim({"send", "to-the-primary"});
        EXPECT_EQ(second.line.toStdString(), row.second);
        if (second.line == "secondary 1") {
            EXPECT_EQ(second.nextLine().toStdString(), "sent 1");
            EXPECT_EQ(first.nextLine().toStdString(), "message 1 to-the-primary");
        }
        clock.restart();
        EXPECT_EQ(first.endByInput(), 0);
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

}  // namespace
