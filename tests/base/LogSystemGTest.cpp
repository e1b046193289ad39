// Log dispatch and the serial file logger: line bytes, dropping, flushing, serials, retention,
// exclusive creation and concurrent writers.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AutoSerialFileLogger.h"
#include "LogSystem.h"
#include "LogTestSupport.h"
#include "QDebugLogger.h"
#include "TestEnv.h"

using namespace LogTest;

namespace {

// Prefix of every file name this suite expects by default.
const char* const kPrefix = "QUENDRA TRELLIQ";
// The file a logger with kPrefix opens first on the fake clock's day.
const char* const kFirstFile = "QUENDRA TRELLIQ-2026-12-09-001.log";

// Receives the text that the base SysLogger formatted.
class CaptureLogger : public SysLogger {
  public:
    using SysLogger::log;
    // Keeps each formatted text; the using-declaration keeps the other log overloads visible.
    void log(const char*, LogLevel, const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class LogSystemTest : public testing::Test {
  protected:
    // A new folder for each test; the expected file names and line times below follow from this
    // UTC instant.
    void SetUp() override {
        dir = TestEnv::makeDir("log");
        now = utc(2026, 12, 9, 13, 5, 9);
    }
    void TearDown() override {
        // The log system is a process-wide singleton: each test leaves it stopped, with no logger
        // and level INFO.
        LogSystem* system = LogSystem::getSysLogSystem();
        system->stopLog();
        system->setLogger(nullptr);
        system->setLogLevel(LogLevel::INFO);
    }
    // A file logger on `dir` with the fake clock, installed and started.
    AutoSerialFileLogger& startFileLogger(const char* prefix = kPrefix, int keepDays = 30) {
        logger.reset(new AutoSerialFileLogger(dir.c_str(), prefix, keepDays, 0));
        logger->setClock(&fakeClock);
        LogSystem::getSysLogSystem()->setLogger(logger.get());
        LogSystem::getSysLogSystem()->startLog();
        return *logger;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The names in `dir` (listed ones) that are not in `before`.
    std::vector<std::string> added(const std::vector<std::string>& before) const {
        std::vector<std::string> names;
        for (const std::string& name : listDir(dir))
            if (std::find(before.begin(), before.end(), name) == before.end())
                names.push_back(name);
        return names;
    }
    // A file exists here when it opens for reading.
    bool exists(const std::string& name) const { return std::ifstream(path(name)).is_open(); }

    std::string dir;
    std::unique_ptr<AutoSerialFileLogger> logger;
};

}  // namespace

TEST_F(LogSystemTest, LineBytesPerLevel) {
    startFileLogger();
    LogSystem::getSysLogSystem()->setLogLevel(LogLevel::DBG);
    // Each line is local time, the level padded to five letters and a space, the tag, a colon and
    // the message.
    LogSystem::i("MAIN", "%s, ver. %s", "QUENDRA TRELLIQ", "3.0.0");
    LogSystem::e("GpsDataParser", "%s", "Can not open file?");
    LogSystem::w("T", "%d%%", 50);
    LogSystem::d("T", "%s", "debug!");
    LogSystem::l("THD", LogLevel::FATAL, "%s", "hang");
    // An empty message still writes a line.
    LogSystem::l("THD", LogLevel::CRIT, "%s", "");
    LogSystem::flush();
    // All six lines go to one file.
    ASSERT_EQ(listDir(dir), std::vector<std::string>{kFirstFile});
    EXPECT_EQ(readFile(path(kFirstFile)),
              "13:05:09: INFO  MAIN: QUENDRA TRELLIQ, ver. 3.0.0\n"
              "13:05:09: ERROR GpsDataParser: Can not open file?\n"
              "13:05:09: WARN  T: 50%\n"
              "13:05:09: DBG   T: debug!\n"
              "13:05:09: FATAL THD: hang\n"
              "13:05:09: CRIT  THD: \n");
}

TEST_F(LogSystemTest, LocalTimeInLines) {
    // Tokyo is UTC+9, so 13:05:09 UTC reads 22:05:09.
    TestEnv::setTimeZone("Asia/Tokyo");
    startFileLogger();
    LogSystem::i("MAIN", "%s", "x");
    LogSystem::flush();
    const std::string written = readFile(path(kFirstFile));
    // Restored before the check, so a failure does not leave the zone set.
    TestEnv::setTimeZone("");
    EXPECT_EQ(written, "22:05:09: INFO  MAIN: x\n");
}

TEST_F(LogSystemTest, DroppedLines) {
    LogSystem* system = LogSystem::getSysLogSystem();
    logger.reset(new AutoSerialFileLogger(dir.c_str(), kPrefix, 30, 0));
    logger->setClock(&fakeClock);
    system->setLogger(logger.get());
    // Dropped: the log is not started yet.
    LogSystem::i("T", "%s", "before start");
    system->startLog();
    // Out-of-range levels must leave the filter so that the debug line below is still dropped.
    system->setLogLevel(static_cast<LogLevel>(6));
    system->setLogLevel(static_cast<LogLevel>(-1));
    LogSystem::d("T", "%s", "above the level");
    // A negative level, a null tag and a null format are each dropped.
    LogSystem::l("T", static_cast<LogLevel>(-1), "%s", "negative level");
    LogSystem::i(nullptr, "%s", "no tag");
    LogSystem::i("T", nullptr);
    LogSystem::i("T", "%s", "kept");
    // While started the logger cannot change.
    CaptureLogger other;
    // Ignored while started: lines keep going to the file.
    system->setLogger(&other);
    LogSystem::i("T", "%s", "still the file");
    system->stopLog();
    LogSystem::i("T", "%s", "after stop");
    EXPECT_TRUE(other.texts.empty());
    // No flush here: stopping writes out buffered lines.
    const std::string written = readFile(path(kFirstFile));
    EXPECT_EQ(written, "13:05:09: INFO  T: kept\n13:05:09: INFO  T: still the file\n");
}

TEST_F(LogSystemTest, BaseLoggerCutsLongMessagesFileLoggerDoesNot) {
    const std::string longText(5000, 'x');
    CaptureLogger capture;
    LogSystem* system = LogSystem::getSysLogSystem();
    system->setLogger(&capture);
    system->startLog();
    LogSystem::i("T", "%s", longText.c_str());
    system->stopLog();
    ASSERT_EQ(capture.texts.size(), 1u);
    // The base logger keeps 4095 of the 5000 characters.
    EXPECT_EQ(capture.texts[0], longText.substr(0, 4095));

    // Only checks that a long message passes through this logger without failing.
    QDebugLogger quiet;
    system->setLogger(&quiet);
    system->startLog();
    LogSystem::i("T", "%s", longText.c_str());
    system->stopLog();

    startFileLogger();
    LogSystem::i("T", "%s", longText.c_str());
    LogSystem::flush();
    EXPECT_EQ(readFile(path(kFirstFile)), "13:05:09: INFO  T: " + longText + "\n");
}

TEST_F(LogSystemTest, LinesReachDiskOnFlush) {
    startFileLogger();
    LogSystem::i("MAIN", "%s", "buffered");
    ASSERT_TRUE(exists(kFirstFile));
    // Starting creates the file, but lines stay buffered until flush.
    EXPECT_EQ(readFile(path(kFirstFile)), "");
    LogSystem::flush();
    EXPECT_EQ(readFile(path(kFirstFile)), "13:05:09: INFO  MAIN: buffered\n");
}

TEST_F(LogSystemTest, LinesReachDiskAtNormalExit) {
    const std::string exitDir = TestEnv::makeDir("exit");
    // The child never deletes its logger; exit(0) alone must get the buffered line to disk, which
    // the parent reads afterwards.
    EXPECT_EXIT(
        {
            AutoSerialFileLogger* atExit = new AutoSerialFileLogger(exitDir.c_str(), "P", 30, 0);
            atExit->setClock(&fakeClock);
            LogSystem::getSysLogSystem()->setLogger(atExit);
            LogSystem::getSysLogSystem()->startLog();
            LogSystem::i("MAIN", "%s", "at exit");
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::vector<std::string> names = listDir(exitDir);
    ASSERT_EQ(names, std::vector<std::string>{"P-2026-12-09-001.log"});
    EXPECT_EQ(readFile(exitDir + "/" + names[0]), "13:05:09: INFO  MAIN: at exit\n");
}

TEST_F(LogSystemTest, SerialRule) {
    startFileLogger("P");
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"P-2026-12-09-001.log"});
    LogSystem::getSysLogSystem()->stopLog();
    std::remove(path("P-2026-12-09-001.log").c_str());

    // Touched files hold the line old, which the checks below read back.
    touch(path("P-2026-12-09-001.log"));
    touch(path("P-2026-12-09-007.log"));
    touch(path("P-2026-12-08-050.log"));  // another day: not counted
    touch(path("P-2026-12-09-01.log"));   // two-digit serial
    touch(path("P-2026-13-09-900.log"));  // month 13
    touch(path("P-2026-12-09-901.log.bak"));
    touch(path("Q-2026-12-09-902.log"));
    touch(path("P-2026-12-09-9x3.log"));
    // Snapshot, so only the file that the next start makes is counted.
    const std::vector<std::string> touched = listDir(dir);
    startFileLogger("P");
    // The highest valid serial for today is 007, so 008 follows; the other names are off the
    // pattern or on another day.
    EXPECT_EQ(added(touched), std::vector<std::string>{"P-2026-12-09-008.log"});
    EXPECT_EQ(readFile(path("P-2026-12-09-007.log")), "old\n");
}

TEST_F(LogSystemTest, WideSerials) {
    // Past 999 the serial widens to four digits.
    touch(path("P-2026-12-09-999.log"));
    startFileLogger("P");
    EXPECT_EQ(added({"P-2026-12-09-999.log"}), std::vector<std::string>{"P-2026-12-09-1000.log"});
}

TEST_F(LogSystemTest, Retention) {
    struct Case {
        const char* name;
        bool kept;
    };
    // Files of this pattern older than 30 days are deleted; tomorrow's and names off the pattern
    // stay, however old.
    const Case cases[] = {
        {"P-2026-11-09-001.log", true},                                      // 30 days before today
        {"P-2026-11-08-003.log", false},                                     // 31 days
        {"P-2025-01-01-001.log", false},    {"P-2026-12-10-001.log", true},  // tomorrow
        {"P-2025-01-01-01.log", true},  // off the pattern, whatever the age
        {"P-2025-01-01-001.log.bak", true}, {"P-2025-00-01-001.log", true},
        {"P-2025-01-32-001.log", true},     {"Q-2025-01-01-001.log", true},
        {"P_2025-01-01-001.log", true},     {"P-2025-01-01-001.txt", true},
    };
    for (const Case& c : cases) touch(path(c.name));
    const std::vector<std::string> touched = listDir(dir);
    startFileLogger("P");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A deleted file reads empty; a kept one still holds its line.
        EXPECT_EQ(!readFile(path(c.name)).empty(), c.kept);
    }
    EXPECT_EQ(added(touched), std::vector<std::string>{"P-2026-12-09-001.log"});
}

// Names that the folder listing does not count (a prefix holding ".log", a hidden prefix)
// collide with the file of an earlier start, as two processes starting in one second do: the
// file is created exclusively, so the earlier file is kept and the next serial taken.
TEST_F(LogSystemTest, CollidingNamesTakeTheNextSerial) {
    for (const char* prefix : {"app.log", ".hidden"}) {
        SCOPED_TRACE(prefix);
        const std::string p(prefix);
        std::vector<std::unique_ptr<AutoSerialFileLogger>> loggers;
        for (int run = 1; run <= 3; ++run) {
            // Runs 1 to 3 give serials 001 to 003.
            const std::string name = p + "-2026-12-09-00" + std::to_string(run) + ".log";
            ASSERT_FALSE(exists(name));
            loggers.emplace_back(new AutoSerialFileLogger(dir.c_str(), prefix, 30, 0));
            loggers.back()->setClock(&fakeClock);
            // Started directly, without the log system; each start creates its own file.
            loggers.back()->start();
            EXPECT_TRUE(exists(name));
        }
        for (size_t k = 0; k < loggers.size(); ++k) {
            LogSystem* system = LogSystem::getSysLogSystem();
            system->setLogger(loggers[k].get());
            system->startLog();
            // Each logger in turn writes its own run number.
            LogSystem::i("RUN", "%zu", k + 1);
            system->stopLog();
            system->setLogger(nullptr);
        }
        for (int run = 1; run <= 3; ++run)
            EXPECT_EQ(readFile(path(p + "-2026-12-09-00" + std::to_string(run) + ".log")),
                      "13:05:09: INFO  RUN: " + std::to_string(run) + "\n");
    }
}

TEST_F(LogSystemTest, MissingFolderDropsLines) {
    // A folder that does not exist: the logger does not create it, and lines are lost without
    // error.
    logger.reset(new AutoSerialFileLogger((dir + "/none").c_str(), kPrefix, 30, 0));
    LogSystem::getSysLogSystem()->setLogger(logger.get());
    LogSystem::getSysLogSystem()->startLog();
    LogSystem::i("T", "%s", "lost");
    // Neither a file nor the folder appears.
    EXPECT_TRUE(listDir(dir).empty());
    EXPECT_FALSE(exists("none"));
}

TEST_F(LogSystemTest, ConcurrentWritersGiveWholeLines) {
    const int kThreads = 8;
    const int kLines = 10000;
    startFileLogger();
    std::vector<std::thread> threads;
    // 8 threads of 10,000 lines: all 80,000 lines must come out whole, none interleaved.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n)
                LogSystem::i("W", "thread %d line %05d %s", t, n, "payload-payload-payload");
        });
    for (std::thread& thread : threads) thread.join();
    LogSystem::flush();
    const std::vector<std::string> written = lines(path(kFirstFile));
    ASSERT_EQ(written.size(), static_cast<size_t>(kThreads * kLines));
    // A whole-line match, so any torn or merged line fails.
    const std::regex shape(
        "13:05:09: INFO  W: thread ([0-7]) line ([0-9]{5}) payload-payload-payload");
    // Next expected line number for each thread.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : written) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[1]);
        // Each thread's lines arrive in its own order.
        EXPECT_EQ(std::stoi(m[2]), next[t]++);
    }
}
