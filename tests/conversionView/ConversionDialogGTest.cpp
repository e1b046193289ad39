/*
 * Drives ConversionDialog on its own, with no main window, against one player shared by the suite
 * and a ConversionQueue owned by each test. Every test gets a fresh 1280x720 dialog. Its sigCancel
 * goes into script.events, as do the message and save requests that DialogScript answers, so a
 * test reads what the user would see as one ordered list. Some tests run a real conversion through
 * convert(), which opens a recording, presses START and waits on the stacked pages. Others jump
 * straight to the finished state with finishedWith() and then call saveVideo().
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ConversionDialog.h"
#include "ConversionFixtures.h"
#include "ConversionQueue.h"
#include "ConvertTestMedia.h"
#include "EncodeManager.h"
#include "EventWait.h"
#include "FontStyle.h"
#include "RavlixPlayer.h"
#include "RecordingFiles.h"
#include "TestEnv.h"

using namespace ConversionFixtures;

namespace {

// Folder holding setting.ini, into which the suggested-name test writes EXPORT_DIR_PATH.
QString dataLocation() { return QStandardPaths::writableLocation(QStandardPaths::DataLocation); }

// One real conversion of a short recording, kept for the save tests.
class ConversionDialogTest : public ::testing::Test {
  protected:
    // TMPDIR is redirected before the player or any job can make temporary files; the one player
    // serves every test until TearDownTestSuite.
    static void SetUpTestSuite() {
        isolateTemp();
        FontStyle::init();
        player = RavlixPlayer::newPlayer(nullptr);
    }
    static void TearDownTestSuite() { RavlixPlayer::deletePlayer(player); }
    void SetUp() override {
        dialog = std::make_unique<ConversionDialog>(nullptr, &conversions);
        dialog->resize(1280, 720);
        // Cancel is logged in the same list as the messages, so tests can check that a warning
        // came before it.
        QObject::connect(dialog.get(), &ConversionDialog::sigCancel,
                         [this] { script.events << "cancel"; });
    }
    template <typename T>
    T* child(const char* name) {
        // Looks a widget up by object name; gives null when no child has that name and type.
        return dialog->findChild<T*>(name);
    }
    // Page indices as the tests use them: 1 while converting after START, 2 the SAVE page.
    int page() { return child<QStackedWidget>("stackedWidget")->currentIndex(); }

    // Plays `path`, presses START and waits for page SAVE or the dialog's end.
    void convert(const QString& path) {
        player->open(path);
        child<QPushButton>("btnStart")->click();
        EXPECT_EQ(page(), 1);
        // A failed conversion never reaches page 2 but ends in sigCancel, so either one ends the
        // wait of up to 120 s; callers then check which one happened.
        EventWait::waitFor([this] { return page() == 2 || script.events.contains("cancel"); },
                           120000);
    }
    // A finished conversion without running one: `bytes` as the converted file.
    void finishedWith(const QByteArray& bytes) {
        // The player still needs an open recording, because the suggested save name is built from
        // its name, Trip_0001.
        player->open(makeRecording("Trip_0001.MOV", 1));
        QFile file(ConversionQueue::temporaryTarget());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Reported as if the queue had produced the file, so the dialog moves to page 2 without
        // any job having run.
        dialog->onVideoGenerationFinished(ConversionQueue::temporaryTarget());
    }

    static RavlixPlayer* player;
    // Declared first, so it is destroyed last and its answerer stays installed until the dialog
    // and the queue are gone.
    DialogScript script;
    // Declared before dialog, so it is destroyed after the dialog that holds a pointer to it.
    ConversionQueue conversions;
    std::unique_ptr<ConversionDialog> dialog;
};

RavlixPlayer* ConversionDialogTest::player = nullptr;

}  // namespace

// The expected widths fit 10 + 400 × progress cut to a whole number, with height fixed at 46. For
// example, 0.999 gives 409.6 → 409 and "99%", so only exactly 1.0 shows 100%.
TEST_F(ConversionDialogTest, ProgressGivesBarWidthAndPercent) {
    const struct {
        float progress;
        int width;
        const char* text;
    } cases[] = {{0.0f, 10, "0%"}, {0.5f, 210, "50%"}, {0.999f, 409, "99%"}, {1.0f, 410, "100%"}};
    for (const auto& c : cases) {
        dialog->onVideoGenProgressUpdate(c.progress, 0, 0, 1);
        EXPECT_EQ(child<QLabel>("lblProgress")->width(), c.width) << c.progress;
        EXPECT_EQ(child<QLabel>("lblProgress")->height(), 46);
        EXPECT_EQ(child<QLabel>("lblProgressText")->text(), c.text);
    }
}

TEST_F(ConversionDialogTest, PanelCentredAndCloseButtonOnIt) {
    dialog->show();
    QWidget* panel = child<QWidget>("widget");
    // Layout settles through queued events after show, so the geometry is polled for up to 5 s.
    // The expected origin is (1280 − 450) / 2 = 415 and (720 − 250) / 2 = 235.
    EventWait::waitFor([&] { return panel->geometry() == QRect(415, 235, 450, 250); }, 5000);
    EXPECT_EQ(panel->geometry(), QRect(415, 235, 450, 250));
    EXPECT_TRUE(panel->geometry().contains(child<QPushButton>("btnCancel")->geometry()));
    EXPECT_EQ(child<QWidget>("bgView")->geometry(), dialog->rect());
    EXPECT_TRUE(child<QPushButton>("btn2160")->isChecked());
    // The checked size shows its red picture, the others white: look at the button row.
    const QImage shot = dialog->grab().toImage();
    // Button geometry is relative to widget_3, so it is shifted by that container's offset in the
    // dialog before it indexes the grabbed image.
    auto redPixels = [&](const char* name) {
        const QRect r = child<QPushButton>(name)->geometry().translated(
            child<QWidget>("widget_3")->mapTo(dialog.get(), QPoint(0, 0)));
        int red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 60;
            }
        return red;
    };
    // More than 300 strongly red pixels show that the checked button's red picture is drawn; the
    // unchecked 2880 button must show none.
    EXPECT_GT(redPixels("btn2160"), 300);
    EXPECT_EQ(redPixels("btn2880"), 0);
}

TEST_F(ConversionDialogTest, OnlyTheSmallestSizeAllowedConvertsAtIt) {
    EncodeManager::instance()->disableSize(2880);
    EncodeManager::instance()->disableSize(3840);
    // A new dialog is built after the sizes are disabled, and its cancel is connected again; the
    // dialog from SetUp was made before the change.
    dialog = std::make_unique<ConversionDialog>(nullptr, &conversions);
    QObject::connect(dialog.get(), &ConversionDialog::sigCancel,
                     [this] { script.events << "cancel"; });
    EXPECT_TRUE(child<QPushButton>("btn2160")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn2880")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn3840")->isEnabled());
    convert(makeRecording("Trip_0001.MOV", 1));
    ASSERT_EQ(page(), 2) << script.events.join(",").toStdString();
    // The converted file is read back with the probe tool: width, then height, one per line.
    EXPECT_EQ(ConvertTestMedia::probe(ConversionQueue::temporaryTarget(), "stream=width,height"),
              "2160\n1080");
    EXPECT_EQ(child<QLabel>("lblProgressText")->text(), "99%");
}

TEST_F(ConversionDialogTest, FailureWarnsThenCancels) {
    const std::string junk = TestEnv::makeDir("junk") + "/Broken.MOV";
    // A file of random bytes with a recording's name makes the conversion fail.
    ASSERT_TRUE(recording::writeRandom(junk, 20000, 3));
    convert(QString::fromStdString(junk));
    EXPECT_EQ(script.events, (QStringList{"message:Conversion fail!", "cancel"}));
    EXPECT_EQ(script.requests.first().icon, QMessageBox::Warning);
    EXPECT_TRUE(script.requests.first().title.isEmpty());
}

TEST_F(ConversionDialogTest, FailureWarnsInTheUsersLanguage) {
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(RV_LANGUAGES_DIR "Ravlix360Player_ja_JP.qm"));
    // The translator is installed only around the failure call, which raises the warning, and
    // therefore its text, while the call runs.
    QCoreApplication::installTranslator(&japanese);
    dialog->onVideoGenerationFailed(-12);
    QCoreApplication::removeTranslator(&japanese);
    EXPECT_EQ(script.events.join(",").toStdString(), "message:変換に失敗しました。,cancel");
}

TEST_F(ConversionDialogTest, CancelledSaveKeepsPageAndFile) {
    // No save path is queued, so the answerer gives an empty path, as if the user closed the file
    // dialog.
    finishedWith("converted");
    EXPECT_EQ(page(), 2);
    dialog->saveVideo();
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(QFile::exists(ConversionQueue::temporaryTarget()));
    EXPECT_FALSE(script.events.contains("cancel"));
    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_EQ(script.requests[0].title, "Save to file");
    EXPECT_EQ(script.requests[0].filter, "360 Video (*.mp4)");
    // The dialog adds the suffix, so it asks before a file of that name is replaced.
    EXPECT_EQ(script.requests[0].defaultSuffix, "mp4");
}

TEST_F(ConversionDialogTest, SuggestedNameFromExportFolderOrDocuments) {
    const QString exportDir = QString::fromStdString(TestEnv::makeDir("exports"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString& stored : {QString(), exportDir}) {
        // The temporary QSettings writes the value when it is destroyed at the end of the
        // statement, before the dialog reads it.
        QSettings(dataLocation() + "/setting.ini", QSettings::IniFormat)
            .setValue("EXPORT_DIR_PATH", stored);
        // Clears the previous round's requests so that index 0 is this round's save request.
        script.requests.clear();
        finishedWith("converted");
        dialog->saveVideo();
        ASSERT_EQ(script.requests.size(), 1);
        EXPECT_EQ(script.requests[0].dir,
                  (stored.isEmpty() ? documents : stored) + "/Trip_0001_export");
    }
    // Removed so that the stored folder does not reach later tests.
    QSettings(dataLocation() + "/setting.ini", QSettings::IniFormat).remove("EXPORT_DIR_PATH");
}

TEST_F(ConversionDialogTest, SaveAddsSuffixReplacesAndASecondSaveChangesNothing) {
    const QString dir = QString::fromStdString(TestEnv::makeDir("saved"));
    ASSERT_TRUE(recording::writeFile((dir + "/clip.mp4").toStdString(), "older"));
    finishedWith("converted");
    // The fixture turns the first answer, typed without a suffix, into clip.mp4, which replaces
    // the older file. The second answer would only be taken if the dialog asked again.
    script.savePaths = QStringList{dir + "/clip", dir + "/clip.mp4"};
    dialog->saveVideo();
    EXPECT_EQ(ConvertTestMedia::readAll(dir + "/clip.mp4"), "converted");
    EXPECT_FALSE(QFile::exists(dir + "/clip"));
    EXPECT_FALSE(QFile::exists(ConversionQueue::temporaryTarget()));
    EXPECT_EQ(script.events.last(), "cancel");
    // A second press before the overlay is gone neither asks nor touches the saved file.
    dialog->saveVideo();
    EXPECT_EQ(script.requests.size(), 1);
    EXPECT_EQ(ConvertTestMedia::readAll(dir + "/clip.mp4"), "converted");
}

TEST_F(ConversionDialogTest, FailedCopyOrTheTemporaryFileItselfKeepTheConvertedFile) {
    const std::string dir = TestEnv::makeDir("blocked");
    ASSERT_TRUE(recording::writeFile(dir + "/file", "x"));
    // dir/file is a plain file, so nothing can be created beneath it as if it were a folder.
    const QString unwritable = QString::fromStdString(dir + "/file/out.mp4");
    const struct {
        QString target;
        QStringList events;
    } cases[] = {{unwritable, {"save:", "message:Save to file failed!"}},
                 {ConversionQueue::temporaryTarget(), {"save:"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        script.events.clear();
        finishedWith("converted");
        script.savePaths = QStringList{c.target};
        dialog->saveVideo();
        QStringList events = script.events;
        // The save event carries the suggested folder, which the cases do not fix, so it is
        // blanked before comparing.
        events[0] = "save:";
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(page(), 2);
        EXPECT_EQ(ConvertTestMedia::readAll(ConversionQueue::temporaryTarget()), "converted");
    }
}

TEST_F(ConversionDialogTest, ClosingDuringTheConversionCancelsTheJob) {
    QFile::remove(ConversionQueue::temporaryTarget());
    player->open(makeRecording("Trip_0005.MOV", 5));
    child<QPushButton>("btnStart")->click();
    QDir shared(QDir::tempPath());
    // Counts the job folders named UQO Studio-* in the temporary folder that already hold
    // pureVideo.mp4.
    const auto pureVideos = [&] {
        int found = 0;
        for (const QString& job : shared.entryList({"UQO Studio-*"}, QDir::Dirs))
            found += QFile::exists(shared.filePath(job + "/pureVideo.mp4"));
        return found;
    };
    ASSERT_TRUE(EventWait::waitFor(
        [this] { return child<QLabel>("lblProgressText")->text() != "0%"; }, 60000));
    ASSERT_EQ(pureVideos(), 1);
    // Destroying the dialog must end the job it started.
    dialog.reset();
    // The job ends (its private folder goes) without writing the target.
    EXPECT_TRUE(EventWait::waitFor(
        [&] { return shared.entryList({"UQO Studio-*"}, QDir::Dirs).isEmpty(); }, 120000));
    // Gives the ending job's last events time to be handled before the target is checked.
    EventWait::settle(200);
    EXPECT_FALSE(QFile::exists(ConversionQueue::temporaryTarget()));
}

TEST_F(ConversionDialogTest, ANewJobWaitsForTheJobOfAClosedOverlay) {
    // Closed once every frame is handed out, the first job stops; the next one waits for it.
    player->open(makeRecording("Trip_0002.MOV", 2));
    child<QPushButton>("btnStart")->click();
    // The percent text without its % sign, read as a number.
    ASSERT_TRUE(EventWait::waitFor(
        [this] { return child<QLabel>("lblProgressText")->text().chopped(1).toInt() >= 96; },
        60000));
    // Replacing the dialog destroys the first one while its job is still ending.
    dialog = std::make_unique<ConversionDialog>(nullptr, &conversions);
    QObject::connect(dialog.get(), &ConversionDialog::sigCancel,
                     [this] { script.events << "cancel"; });
    convert(makeRecording("Trip_0001.MOV", 1));
    ASSERT_EQ(page(), 2) << script.events.join(",").toStdString();
    // 27 frames matches the one-second recording, not the two-second first job, so the output came
    // from the second job.
    EXPECT_EQ(ConvertTestMedia::probe(ConversionQueue::temporaryTarget(), "stream=nb_frames"),
              "27");
}
