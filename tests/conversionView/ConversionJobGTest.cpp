// The conversion job on its own: a cancel at any point of the job, up to after its last frame,
// ends it without a report and without a file; a job that goes with the program leaves a file
// only when it has reported it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

#include "ConversionFixtures.h"
#include "ConversionJob.h"
#include "ConversionQueue.h"
#include "EventWait.h"
#include "LogCapture.h"
#include "TestEnv.h"

using namespace ConversionFixtures;

namespace {

class ConversionJobTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { isolateTemp(); }
};

}  // namespace

// A job cancelled once every frame is handed out (96 % on), and at 99 % while it saves its
// file, may still end on a saved file: the file goes all the same, and nothing is reported.
TEST_F(ConversionJobTest, CancelledAnywhereReportsNothingAndLeavesNoFile) {
    const QString recording = makeRecording("Trip_0002.MOV", 2);
    ASSERT_FALSE(recording.isEmpty());
    const QString target = QString::fromStdString(TestEnv::makeDir("out")) + "/converted.mp4";
    const struct {
        const char* when;
        float progress;  // cancelled at the first report of at least this; negative: at once
    } cases[] = {{"before it starts", -1},
                 {"among the frames", 0.1f},
                 {"after the last frame", 0.96f},
                 {"at 99 %, with the file being saved", 0.99f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ConversionQueue conversions;
        ConversionJob* job = conversions.add(recording, target, QSize(2160, 1080));
        QStringList reports;
        QObject::connect(job, &ConversionJob::progressUpdated, [&, job](float progress) {
            if (progress >= c.progress && !reports.contains("cancel")) {
                reports << "cancel";
                job->cancel();
            }
        });
        QObject::connect(job, &ConversionJob::finished, [&] { reports << "finished"; });
        QObject::connect(job, &ConversionJob::failed,
                         [&](int code) { reports << QString("failed %1").arg(code); });
        if (c.progress < 0) {
            reports << "cancel";
            job->cancel();
        }
        ASSERT_TRUE(EventWait::waitFor([&] { return conversions.isIdle(); }, 120000));
        EXPECT_EQ(reports.join(",").toStdString(), "cancel");
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A cancel after the job's thread has saved the file and told its result, before the job got
// that result: the file goes and nothing is reported.
TEST_F(ConversionJobTest, CancelledAfterItsFileIsSavedReportsNothingAndLeavesNoFile) {
    LogCapture& log = LogCapture::install();
    log.clear();
    const QString recording = makeRecording("Trip_0002.MOV", 2);
    ASSERT_FALSE(recording.isEmpty());
    const QString target = QString::fromStdString(TestEnv::makeDir("out")) + "/converted.mp4";
    ConversionQueue conversions;
    ConversionJob* job = conversions.add(recording, target, QSize(2160, 1080));
    QStringList reports;
    QObject::connect(job, &ConversionJob::progressUpdated, [&](float progress) {
        if (progress < 0.99f || reports.contains("cancel")) return;
        // The thread logs its times right before it tells its result, which then waits in this
        // thread's queue behind the progress handled here.
        ASSERT_TRUE(EventWait::waitWithoutEvents(
            [&] { return log.contains("V360DispatchThread", "job 0:"); }, 60000));
        reports << "cancel";
        job->cancel();
    });
    QObject::connect(job, &ConversionJob::finished, [&] { reports << "finished"; });
    QObject::connect(job, &ConversionJob::failed,
                     [&](int code) { reports << QString("failed %1").arg(code); });
    ASSERT_TRUE(EventWait::waitFor([&] { return conversions.isIdle(); }, 120000));
    EXPECT_EQ(reports.join(",").toStdString(), "cancel");
    EXPECT_FALSE(QFile::exists(target));
}

// The program quits while the job saves its file: the file stays only when the job reported it
// finished before it went; a file saved for nobody goes with the job.
TEST_F(ConversionJobTest, QuittingWhileTheFileIsSavedLeavesItOnlyWhenReported) {
    const QString recording = makeRecording("Trip_0002.MOV", 2);
    ASSERT_FALSE(recording.isEmpty());
    const QString target = QString::fromStdString(TestEnv::makeDir("out")) + "/converted.mp4";
    auto conversions = std::make_unique<ConversionQueue>();
    ConversionJob* job = conversions->add(recording, target, QSize(2160, 1080));
    bool saving = false, finished = false;
    QObject::connect(job, &ConversionJob::progressUpdated,
                     [&](float progress) { saving = progress >= 0.99f; });
    QObject::connect(job, &ConversionJob::finished, [&] { finished = true; });
    ASSERT_TRUE(EventWait::waitFor([&] { return saving || finished; }, 120000));
    conversions.reset();
    EXPECT_EQ(QFile::exists(target), finished);
}

// Run only by the test below, in a process of its own that it kills mid-job: converts into
// RV_JOB_TARGET with its temporary files in RV_JOB_TMPDIR and prints "converting" at its first
// progress.
TEST(ConversionLeftovers, DISABLED_ConvertInAChild) {
    qputenv("TMPDIR", qgetenv("RV_JOB_TMPDIR"));
    ConversionQueue conversions;
    ConversionJob* job =
        conversions.add(makeRecording("Trip_0003.MOV", 4),
                        QString::fromUtf8(qgetenv("RV_JOB_TARGET")), QSize(2160, 1080));
    bool told = false;
    QObject::connect(job, &ConversionJob::progressUpdated, [&] {
        if (told) return;
        told = true;
        std::printf("converting\n");
        std::fflush(stdout);
    });
    EventWait::waitFor([&] { return conversions.isIdle(); }, 300000);
}

// A conversion killed with its process (a crash, a logout, SIGKILL) leaves its job folder and
// a partial converted file; the next start removes both, but not while the job still runs.
TEST_F(ConversionJobTest, AJobKilledWithItsProcessLeavesNothingOnceTheProgramStartsAgain) {
    const QString temp = QDir::tempPath();
    const QString target = ConversionQueue::temporaryTarget();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    {
        QFile partial(target);
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write("partial");
    }
    const auto jobFolders = [&] {
        return QDir(temp).entryList({"UQO Studio-*"}, QDir::Dirs | QDir::Hidden);
    };
    const auto startAgain = [] {
        ConversionQueue conversions;
        conversions.removeLeftovers();
        return EventWait::waitFor([&] { return conversions.isIdle(); }, 30000);
    };
    ASSERT_TRUE(jobFolders().isEmpty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RV_JOB_TMPDIR", temp);
    env.insert("RV_JOB_TARGET", target);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=ConversionLeftovers.DISABLED_ConvertInAChild"});
    QByteArray printed;
    ASSERT_TRUE(EventWait::waitFor(
        [&] { return (printed += child.readAllStandardOutput()).contains("converting"); }, 120000))
        << printed.toStdString();
    ASSERT_EQ(jobFolders().size(), 1);

    // Another instance starting meanwhile keeps what the live job holds.
    ASSERT_TRUE(startAgain());
    EXPECT_EQ(jobFolders().size(), 1);
    EXPECT_TRUE(QFile::exists(target));

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(jobFolders().size(), 1);
    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    // Nor anything else the job made (the sound taken ahead lay in the job's folder); only the
    // killed child's own test folder stays.
    const QStringList left =
        QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(left.filter(QRegularExpression("^(?!rvtest-)")), QStringList());
}
