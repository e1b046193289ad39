/*
 * Runs the built program as separate processes and checks its single-instance start-up end to end.
 * A first launch must write log serial 1 and store a braced device id. A second launch beside it
 * must exit with code 0 after writing log 2. SIGTERM must end the primary with 143, and a new
 * launch must write log 3, become primary and run the encoder probe. Log serials follow launch
 * order, so the steps cannot be reordered.
 */
#include <signal.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "EventWait.h"

namespace {

const QString kTitle = "QUENDRA TRELLIQ";
const QString kMainLine = "INFO  MAIN: QUENDRA TRELLIQ, ver. 3.0.0";

QString dataFolder() { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/" + kTitle; }

// Serial 2 gives "<title>-<today>-002.log" in the log folder, since the number is padded to three
// digits with zeros.
QString logFile(int serial) {
    return QString("%1/log/%2-%3-%4.log")
        .arg(dataFolder(), kTitle, QDate::currentDate().toString("yyyy-MM-dd"))
        .arg(serial, 3, 10, QChar('0'));
}

QString deviceIdStored() {
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QDir dir(config);
    // Returns deviceId from the first subfolder holding "<title>.ini", or an empty string when
    // none does.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QString path = dir.filePath(sub + "/" + kTitle + ".ini");
        if (QFile::exists(path))
            return QSettings(path, QSettings::IniFormat).value("deviceId").toString();
    }
    return QString();
}

bool waitForFile(const QString& path, int ms) {
    return EventWait::waitWithoutEvents([&] { return QFile::exists(path); }, ms);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void startProgram(QProcess* process) {
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(RV_PROGRAM_PATH, QStringList());
    ASSERT_TRUE(process->waitForStarted(5000));
}

// One run through: the primary, a secondary beside it, the primary ended by SIGTERM, a
// new primary; each with its own log file of the day.
TEST(ProgramStartTest, PrimarySecondaryAndRestartInIsolatedFolders) {
    // Set before any start so every child process inherits it.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QProcess primary;
    startProgram(&primary);
    ASSERT_TRUE(waitForFile(logFile(1), 20000));
    QString id = deviceIdStored();
    // 38 is a 36-character id plus its two braces.
    EXPECT_EQ(id.size(), 38);
    EXPECT_TRUE(id.startsWith('{') && id.endsWith('}')) << id.toStdString();

    QProcess secondary;
    startProgram(&secondary);
    ASSERT_TRUE(secondary.waitForFinished(20000));
    EXPECT_EQ(secondary.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondary.exitCode(), 0);
    EXPECT_TRUE(contents(logFile(2)).contains(kMainLine.toUtf8()));
    EXPECT_EQ(deviceIdStored(), id);
    EXPECT_EQ(primary.state(), QProcess::Running);

    ::kill(primary.processId(), SIGTERM);
    ASSERT_TRUE(primary.waitForFinished(20000));
    // 143 is 128 plus SIGTERM's number 15.
    EXPECT_EQ(primary.exitCode(), 143);
    EXPECT_TRUE(contents(logFile(1)).contains(kMainLine.toUtf8()));

    // Only a primary builds the window, whose encoder probe writes its trial file.
    const QString trial = dataFolder() + "/testEncode.mov";
    // Without this, a trial file left by an earlier run would satisfy the wait below.
    QFile::remove(trial);
    QProcess next;
    startProgram(&next);
    ASSERT_TRUE(waitForFile(logFile(3), 20000));
    EXPECT_TRUE(waitForFile(trial, 60000)) << "the launch after SIGTERM is primary";
    EXPECT_EQ(next.state(), QProcess::Running);
    ::kill(next.processId(), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 143);
    EXPECT_EQ(deviceIdStored(), id);
}

}  // namespace
