/*
 * Tests the main window as a whole: its size and title, the About and waiting overlays, full
 * screen and back, key stepping through the listed recordings, the signal-slot wiring, folder
 * changes, broken-file warnings, the folder chooser's placement, worker threads on close, page
 * requests and the Japanese texts. Each fixture test starts from a window built after a card
 * folder of three generated recordings was stored as the last folder in the settings file. A
 * message handler collects QObject::connect warnings for the whole test, and TearDown expects
 * none. Dialogs are answered through DialogHook, which TearDown resets, and waits poll through
 * EventWait.
 */
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "DialogHook.h"
#include "EventWait.h"
#include "FileDialog.h"
#include "FileListItemView.h"
#include "FileListView.h"
#include "FontStyle.h"
#include "InfoView.h"
#include "InformationDialog.h"
#include "MainWindow.h"
#include "ModeView.h"
#include "PlayerView.h"
#include "RavlixPlayer.h"
#include "RecordingFiles.h"
#include "RecordingWriter.h"
#include "RequestLog.h"
#include "SignalSpyHooks.h"
#include "TestEnv.h"
#include "ThreadWatch.h"
#include "Translations.h"
#include "WaitingView.h"

namespace {

// Filled by recordWarnings while the fixture's handler is installed; TearDown checks it and then
// clears it, so one test's warnings never count against the next.
QStringList connectWarnings;

// Keeps only messages that mention QObject::connect, which Qt prints when a connection cannot be
// made; every other message is dropped rather than passed on to the previous handler.
void recordWarnings(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains("QObject::connect")) connectWarnings << message;
}

// Waits up to 5 s for `done`, running deleteLater() of the overlays on the way: the test's
// event loop does not reach them by itself.
bool waitWithDeletes(const std::function<bool()>& done) {
    return EventWait::waitFor(
        [&] {
            // Runs before each check, so an overlay deleted since the last poll is already gone
            // when done() looks for it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        5000);
}

// A folder of short recordings with trip data, made once per name.
QString recordingsFolder(const std::string& name, const std::vector<std::string>& files) {
    const std::string made = TestEnv::makeDir(name);
    for (const std::string& file : files) {
        const std::string path = made + "/" + file;
        // Files already there are kept, so the card folder, asked for by every fixture SetUp and
        // by the connection test, is written only once.
        if (QFile::exists(QString::fromStdString(path))) continue;
        recording::ClipOptions options;
        options.seconds = 1;
        // EXPECT rather than ASSERT because the function returns a value; a failed write is
        // reported and the folder path is still returned.
        EXPECT_TRUE(recording::writeRecording(path, options));
    }
    return QString::fromStdString(made);
}

// Three short recordings.
QString cardFolder() { return recordingsFolder("card", {"A.MOV", "B.MOV", "C.MOV"}); }

// The card folder remembered as the last folder, so the window lists it at start.
void rememberCardFolder() {
    // The data location depends on the application name, so SetUp must set that name before
    // calling this, or the setting lands in another folder than the window reads.
    QString data = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    QDir().mkpath(data);
    QSettings(data + "/setting.ini", QSettings::IniFormat).setValue("LAST_DIR_PATH", cardFolder());
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before rememberCardFolder and before the window is built: both use the data
        // location this name selects.
        QCoreApplication::setApplicationName("QUENDRA TRELLIQ");
        rememberCardFolder();
        // Set before the window creates its web view, which needs it at start.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        FontStyle::init();
        // The handler it replaces is kept in previous so TearDown can put it back.
        previous = qInstallMessageHandler(recordWarnings);
        window = std::make_unique<MainWindow>();
        // Connected before any event is handled: the map page may load within the settling.
        QObject::connect(window->findChild<QWebEngineView*>(), &QWebEngineView::loadFinished,
                         [this] { mapLoaded = true; });
        window->show();
        // Lets the window's start-up events run for 200 ms before the test body begins.
        EventWait::settle(200);
    }
    void TearDown() override {
        // The window goes before the old handler returns, so connect warnings raised while it is
        // destroyed are still recorded.
        window.reset();
        // Some answerers capture a test's locals by reference; clearing it keeps a later dialog
        // from calling into a finished test.
        DialogHook::setAnswerer(nullptr);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(connectWarnings.isEmpty()) << connectWarnings.join("\n").toStdString();
        connectWarnings.clear();
    }
    InformationDialog* about() { return window->findChild<InformationDialog*>(); }
    FileListView* fileList() { return window->findChild<FileListView*>(); }
    QList<FileListItemView*> rows() { return window->findChildren<FileListItemView*>(); }
    QString shownName() { return window->findChild<QLabel*>("lblFileName")->text(); }
    // Waits for the listing of `count` rows to end its lens-circle search.
    void waitForRows(int count) {
        // The 15 s limit covers the lens-circle search over every listed file; the WaitingView
        // check makes the row count be read only after that search ends.
        ASSERT_TRUE(EventWait::waitFor(
            [&] { return !window->findChild<WaitingView*>() && rows().size() == count; }, 15000));
    }
    void listFolder(const QString& folder) {
        // Calls changeDir by name through the meta-object, so it must stay a slot or invokable
        // method; on the GUI thread it runs at once.
        QMetaObject::invokeMethod(fileList(), "changeDir", Q_ARG(QString, folder));
    }

    QtMessageHandler previous = nullptr;
    std::unique_ptr<MainWindow> window;
    // Set by the loadFinished connection made in SetUp; nothing resets it during a test.
    bool mapLoaded = false;
};

TEST_F(MainWindowTest, FormSizesAndTitle) {
    EXPECT_EQ(window->minimumSize(), QSize(1280, 720));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    EXPECT_EQ(window->windowTitle(), "QUENDRA TRELLIQ");
}

TEST_F(MainWindowTest, AboutOverlayCentresItsBoxAndFollowsResizing) {
    window->findChild<QPushButton*>("btnInfo")->click();
    ASSERT_TRUE(EventWait::waitFor([&] { return about() != nullptr; }, 5000));
    EXPECT_EQ(about()->geometry(), QRect(0, 0, 1280, 720));
    // Worked numbers: at 1280×720 the box at (415, 200) leaves 415 on each side and 200 above and
    // below, so it is 450×320; at 1400×800 it must then sit at ((1400−450)/2, (800−320)/2) = (475,
    // 240).
    EXPECT_EQ(about()->findChild<QWidget*>("widget")->pos(), QPoint(415, 200));
    window->resize(1400, 800);
    // The wait's result is not asserted; the EXPECT below reports the geometry actually reached if
    // it never matched.
    EventWait::waitFor([&] { return about()->geometry() == QRect(0, 0, 1400, 800); }, 5000);
    EXPECT_EQ(about()->geometry(), QRect(0, 0, 1400, 800));
    EXPECT_EQ(about()->findChild<QWidget*>("widget")->pos(), QPoint(475, 240));
}

TEST_F(MainWindowTest, OpeningAboutAgainReplacesTheOpenOne) {
    auto* button = window->findChild<QPushButton*>("btnInfo");
    button->click();
    ASSERT_TRUE(EventWait::waitFor([&] { return about() != nullptr; }, 5000));
    // Turns null when the first overlay is deleted, which only happens once deferred deletes run.
    QPointer<InformationDialog> watch(about());
    button->click();
    EXPECT_TRUE(waitWithDeletes([&] { return watch.isNull(); }));
    ASSERT_EQ(window->findChildren<InformationDialog*>().size(), 1);
    // Closing the one remaining overlay through OK must delete it too.
    about()->findChild<QPushButton*>("btnOk")->click();
    EXPECT_TRUE(waitWithDeletes([&] { return about() == nullptr; }));
}

TEST_F(MainWindowTest, WaitingOverlayShowsOnceAndHides) {
    // The start-up listing's own waiting overlay must be gone first, or the count below could
    // include it.
    ASSERT_TRUE(EventWait::waitFor([&] { return !window->findChild<WaitingView*>(); }, 15000));
    QMetaObject::invokeMethod(window.get(), "showWaitingView");
    // Showing twice in a row must still leave exactly one overlay.
    QMetaObject::invokeMethod(window.get(), "showWaitingView");
    ASSERT_TRUE(EventWait::waitFor([&] { return window->findChild<WaitingView*>(); }, 5000));
    ASSERT_EQ(window->findChildren<WaitingView*>().size(), 1);
    WaitingView* waiting = window->findChild<WaitingView*>();
    window->resize(1500, 900);
    EventWait::waitFor([&] { return waiting->geometry() == QRect(0, 0, 1500, 900); }, 5000);
    EXPECT_EQ(waiting->geometry(), QRect(0, 0, 1500, 900));
    QMetaObject::invokeMethod(window.get(), "hideWaitingView");
    // Hiding twice in a row must be harmless and leave none.
    QMetaObject::invokeMethod(window.get(), "hideWaitingView");
    EXPECT_TRUE(waitWithDeletes([&] { return !window->findChild<WaitingView*>(); }));
}

TEST_F(MainWindowTest, FullScreenAndBackRestoresTheState) {
    auto* stack = window->findChild<QStackedWidget*>("stackedWidget");
    auto* info = window->findChild<QPushButton*>("btnInfo");
    // Normal first, then maximised; once maximised the window stays so, and toNormalScreen must
    // bring that state back rather than a plain normal window.
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "from maximised" : "from normal");
        if (maximised) window->showMaximized();
        ASSERT_TRUE(EventWait::waitFor([&] { return window->isMaximized() == maximised; }, 5000));
        QMetaObject::invokeMethod(window.get(), "toFullScreen");
        EXPECT_TRUE(EventWait::waitFor(
            [&] {
                // Full screen shows stack page 1 and hides the info button; both come back on the
                // way out.
                return window->isFullScreen() && stack->currentIndex() == 1 && !info->isVisible();
            },
            5000));
        QMetaObject::invokeMethod(window.get(), "toNormalScreen");
        EXPECT_TRUE(EventWait::waitFor(
            [&] {
                return !window->isFullScreen() && window->isMaximized() == maximised &&
                       stack->currentIndex() == 0 && info->isVisible();
            },
            5000));
    }
}

TEST_F(MainWindowTest, UpAndDownStepTheRecordingsOnlyWithoutOverlay) {
    auto* name = window->findChild<QLabel*>("lblFileName");
    ASSERT_TRUE(EventWait::waitFor([&] { return !window->findChild<WaitingView*>(); }, 15000));
    ASSERT_TRUE(EventWait::waitFor(
        [&] { return window->findChildren<FileListItemView*>().size() == 3; }, 15000));
    // Clicking the first row opens its recording, so lblFileName fills in.
    QTest::mouseClick(window->findChildren<FileListItemView*>().first(), Qt::LeftButton);
    ASSERT_TRUE(EventWait::waitFor([&] { return !name->text().isEmpty(); }, 5000));
    QString first = name->text();
    // Keys go to the window handle, where the window's key filter sees them; Down then Up must
    // come back to the same file.
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EXPECT_TRUE(EventWait::waitFor([&] { return name->text() != first; }, 5000));
    QTest::keyClick(window->windowHandle(), Qt::Key_Up);
    EXPECT_TRUE(EventWait::waitFor([&] { return name->text() == first; }, 5000));

    window->findChild<QPushButton*>("btnInfo")->click();
    ASSERT_TRUE(EventWait::waitFor([&] { return about() != nullptr; }, 5000));
    // Nothing may follow the key: the wait only gives a wrong step the time to show.
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EventWait::settle(100);
    EXPECT_EQ(name->text(), first) << "the About overlay stops the key filter";
}

// Slots run while the hooks are on.
QList<QPair<QObject*, int>> slotCalls;

// A slot-begin callback: it records the receiver and slot index of every slot started while the
// hooks are registered, whether by the emission or by anything it triggers.
void recordSlot(QObject* receiver, int index, void**) { slotCalls.append({receiver, index}); }

// Each connection of the window, driven by emitting its signal once, runs its slot once.
TEST_F(MainWindowTest, EachConnectionRunsItsSlotOnce) {
    ASSERT_TRUE(EventWait::waitFor([&] { return !window->findChild<WaitingView*>(); }, 15000));
    QObject* files = window->findChild<FileListView*>();
    QObject* player = window->findChild<PlayerView*>();
    QObject* modes = window->findChild<ModeView*>();
    QObject* info = window->findChild<QPushButton*>("btnInfo");
    QObject* win = window.get();
    // Static because Q_ARG keeps a pointer to its value, which must outlive the invoke calls
    // below.
    static const QString clip = cardFolder() + "/A.MOV";
    static const int found = 0, x = 160, y = 160, radius = 150;
    static const PLAYBACK_MODE panorama = MODE_PANORAMA;
    // Arguments for sigCircleChecked, the only signal here with four parameters.
    const QGenericArgument circle[4] = {Q_ARG(int, found), Q_ARG(int, x), Q_ARG(int, y),
                                        Q_ARG(int, radius)};
    const struct {
        QObject* sender;
        const char* signal;
        QObject* receiver;
        const char* slot;
        const QGenericArgument* args;  // four, or null for none
    } rows[] = {
        {files, "sigChangeDir()", win, "changeDir()", nullptr},
        {files, "sigChangeFile(QString)", win, "changeFile(QString)", nullptr},
        {files, "sigCircleChecked(int,int,int,int)", player, "setCircleInfo(int,int,int,int)",
         circle},
        {files, "sigCheckError()", player, "checkFileError()", nullptr},
        {files, "sigPlayFile()", player, "play()", nullptr},
        {files, "sigPauseFile()", player, "pause()", nullptr},
        {files, "sigSaveFile()", win, "showConversionDlg()", nullptr},
        {files, "sigUploadFile()", win, "showUploadDlg()", nullptr},
        {files, "sigShowWaitingView()", win, "showWaitingView()", nullptr},
        {files, "sigHideWaitingView()", win, "hideWaitingView()", nullptr},
        {modes, "sigModeChange(PLAYBACK_MODE)", player, "setPlaybackMode(PLAYBACK_MODE)", nullptr},
        {player, "sigPrevFile()", files, "changePrevFile()", nullptr},
        {player, "sigNextFile()", files, "changeNextFile()", nullptr},
        {player, "sigPlayNextFile()", files, "playNextFile()", nullptr},
        {player, "sigShowFullScreen()", win, "toFullScreen()", nullptr},
        {player, "sigShowNormalScreen()", win, "toNormalScreen()", nullptr},
        {info, "clicked()", win, "btnInfoClicked()", nullptr},
    };
    // A refusal of the probe answers itself instead of blocking.
    DialogHook::setAnswerer([](const DialogHook::Request&) { return DialogHook::Answer(); });
    // Only the slot-begin hook is set; the signal and slot-end hooks stay empty.
    QSignalSpyCallbackSet hooks = {nullptr, recordSlot, nullptr, nullptr};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signal);
        const QMetaObject* meta = row.sender->metaObject();
        // An unknown signature gives index −1 and an invalid QMetaMethod, so the ASSERT below
        // catches a renamed signal.
        const QMetaMethod signal = meta->method(meta->indexOfSignal(row.signal));
        const int slot = row.receiver->metaObject()->indexOfSlot(row.slot);
        ASSERT_TRUE(signal.isValid());
        ASSERT_GE(slot, 0);
        const QByteArray name = row.signal;
        QGenericArgument first;
        // The one argument follows the signal's parameter type; signals without one keep the
        // default QGenericArgument.
        if (name.contains("QString"))
            first = Q_ARG(QString, clip);
        else if (name.contains("PLAYBACK"))
            first = Q_ARG(PLAYBACK_MODE, panorama);
        slotCalls.clear();
        // Hooks are on only around the emission, so slots run later by queued events are not
        // counted.
        qt_register_signal_spy_callbacks(&hooks);
        // A direct invocation calls the signal in this thread, so the directly called slots have
        // run before invoke returns.
        const bool sent = row.args ? signal.invoke(row.sender, Qt::DirectConnection, row.args[0],
                                                   row.args[1], row.args[2], row.args[3])
                                   : signal.invoke(row.sender, Qt::DirectConnection, first);
        qt_register_signal_spy_callbacks(nullptr);
        ASSERT_TRUE(sent);
        // Exactly one call: none means the signal is not connected to this slot, two means the
        // connection exists twice.
        EXPECT_EQ(slotCalls.count({row.receiver, slot}), 1);
        // Lets events posted by the slot run before the next row is emitted.
        EventWait::settle(50);
    }
}

QImage picture(QWidget* widget) {
    // RGB32 drops alpha, so grabs compare by colour alone.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The trip-data panel as it looks before any file, at the size of `like`.
QImage infoWithoutFile(const QWidget* like) {
    InfoView fresh;
    // Cut off from the player's signals, the fresh panel keeps the look it has before any file.
    QObject::disconnect(RavlixPlayer::currentPlayer(), nullptr, &fresh, nullptr);
    fresh.resize(like->size());
    fresh.show();
    EXPECT_TRUE(EventWait::waitFor([&] { return fresh.windowHandle()->isExposed(); }, 5000));
    return picture(&fresh);
}

QVariant pageValue(QWebEngineView* web, const QString& script) {
    QVariant value;
    bool done = false;
    // The result arrives later through the callback; the wait below spins the event loop until it
    // comes or 10 s pass, and then an invalid QVariant is returned, whose toBool is false.
    web->page()->runJavaScript(script, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    EventWait::waitFor([&] { return done; }, 10000);
    return value;
}

TEST_F(MainWindowTest, FolderChangeLeavesEveryPanelWithoutAFile) {
    auto* info = window->findChild<InfoView*>();
    auto* web = window->findChild<QWebEngineView*>();
    waitForRows(3);
    ASSERT_TRUE(EventWait::waitFor([&] { return mapLoaded; }, 15000));
    QTest::mouseClick(rows().first(), Qt::LeftButton);
    ASSERT_TRUE(EventWait::waitFor(
        [] { return !RavlixPlayer::currentPlayer()->getAllGyroInfo().isEmpty(); }, 10000));
    auto record = std::make_shared<GyroInfo>();
    record->speed = 64;
    record->direction = 120;
    // A record fed straight in makes the panel differ from its no-file picture whatever the file's
    // own data are.
    info->gyroInfoUpdated(0, record);
    const QImage none = infoWithoutFile(info);
    ASSERT_NE(picture(info), none);
    // The map page's pendingMarkers turns non-null once the clicked file's route has reached it.
    ASSERT_TRUE(EventWait::waitFor(
        [&] { return pageValue(web, "pendingMarkers !== null").toBool(); }, 10000));

    // A second folder, so the change empties the file shown rather than relisting the same rows.
    listFolder(recordingsFolder("otherCard", {"D.MOV", "E.MOV"}));
    waitForRows(2);
    EXPECT_TRUE(shownName().isEmpty());
    EXPECT_EQ(picture(info), none);
    EXPECT_TRUE(EventWait::waitFor(
        [&] { return pageValue(web, "pendingMarkers === null").toBool(); }, 10000))
        << "the route of the old folder's file is cleared";
    // With no file shown there is nothing to save.
    EXPECT_FALSE(window->findChild<QPushButton*>("btnSave")->isEnabled());
}

// While the broken-file warning is open, Up and Down open no further file and no further box.
TEST_F(MainWindowTest, BrokenFilesShowOneWarningAtATime) {
    const std::string made = TestEnv::makeDir("brokenCard");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(recording::writeRandom(made + "/BROKEN" + std::to_string(i) + ".MOV", 4000,
                                           unsigned(i + 1)));
    listFolder(QString::fromStdString(made));
    waitForRows(4);
    int open = 0, most = 0, shown = 0;
    QStringList namesWhileOpen;
    DialogHook::setAnswerer([&](const DialogHook::Request& request) {
        // Other kinds of dialog get a default answer and are not counted.
        if (request.kind != DialogHook::Message) return DialogHook::Answer();
        ++shown;
        // open counts answers still in progress, so most records the deepest nesting; a second
        // warning during the first would make it 2.
        most = std::max(most, ++open);
        // Only the outermost answer shows a real box; nested calls just answer Ok.
        if (open == 1) {
            // The warning as the user sees it: a modal box that takes the key presses.
            QMessageBox box(request.icon, request.title, request.text, request.buttons);
            box.open();
            EXPECT_TRUE(EventWait::waitFor([&] { return box.windowHandle()->isExposed(); }, 5000));
            for (int step = 0; step < 3; ++step) {
                // Each Down goes to the modal box; after 400 ms the shown name is read to see
                // whether the window stepped anyway.
                QTest::keyClick(box.windowHandle(), Qt::Key_Down);
                EventWait::settle(400);
                namesWhileOpen << shownName();
            }
            box.close();
        }
        --open;
        DialogHook::Answer answer;
        answer.result = QMessageBox::Ok;
        return answer;
    });
    QTest::mouseClick(rows().first(), Qt::LeftButton);
    // Read at once after the click, this is the name the broken file left behind; while the box is
    // open it must not change.
    const QString first = shownName();
    // shown > 0 means a warning came, open == 0 that its answer finished.
    ASSERT_TRUE(EventWait::waitFor([&] { return shown > 0 && open == 0; }, 15000));
    EventWait::settle(500);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(namesWhileOpen, QStringList({first, first, first}));
}

TEST_F(MainWindowTest, FolderChooserOpensCentredOnTheWindow) {
    // Away from the screen's origin, a chooser placed at a fixed spot would not be centred on the
    // window.
    window->move(300, 200);
    waitForRows(3);
    window->findChild<QPushButton*>("btnFile")->click();
    FileDialog* chooser = nullptr;
    ASSERT_TRUE(EventWait::waitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if ((chooser = qobject_cast<FileDialog*>(top)) && chooser->isVisible()) return true;
            return false;
        },
        5000));
    const QPoint offset = chooser->frameGeometry().center() - window->frameGeometry().center();
    // Up to 4 px of Manhattan distance between the two frame centres is allowed.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    chooser->close();
}

// The lens-circle search and the encoder probe's trial are joined when the window goes: each
// window goes while the thread it waits for runs (the probe's trials may be over before the
// search starts). Joined means finished when the window is gone; the system thread then
// leaves a moment later, since Qt's threads are detached.
TEST_F(MainWindowTest, ClosingTheWindowJoinsItsWorkerThreads) {
    window.reset();
    const std::string big = TestEnv::makeDir("bigCard");
    recording::ClipOptions options;
    // A 1920×1920 clip, so the lens-circle search still runs when the window is destroyed.
    options.width = options.height = 1920;
    options.seconds = 1;
    ASSERT_TRUE(recording::writeRecording(big + "/BIG.MOV", options));
    QSettings(QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/setting.ini",
              QSettings::IniFormat)
        .setValue("LAST_DIR_PATH", QString::fromStdString(big));
    for (const char* name : {"VideoEncodeTask", "CircleCheckTask"}) {
        // A new watch for each thread name, so each pass sees only the threads of its own window.
        ThreadWatch watch;
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(EventWait::waitFor([&] { return watch.running().contains(name); }, 15000))
            << name;
        window.reset();
        // An empty list means no watched thread still runs once the window's destructor has
        // returned.
        EXPECT_EQ(watch.running().join(",").toStdString(), "") << name;
        EXPECT_TRUE(watch.waitUntilGone(5000)) << name;
    }
}

// With a maps key the window's pages ask only the test environment's 127.0.0.1 for anything:
// the maps script, the sign-in page.
TEST_F(MainWindowTest, NoPageRequestLeavesForAnotherHost) {
    window.reset();
    RequestLog::instance()->clear();
    // Set before the window is built; unset after the checks so later tests run without a key.
    qputenv("RV_MAPS_API_KEY", "test-key");
    window = std::make_unique<MainWindow>();
    window->show();
    const auto scriptAsked = [] {
        for (const QUrl& url : RequestLog::instance()->requests())
            if (url.path().endsWith("/maps/api/js")) return true;
        return false;
    };
    EXPECT_TRUE(EventWait::waitFor(scriptAsked, 20000));
    EventWait::settle(500);
    qunsetenv("RV_MAPS_API_KEY");
    QStringList elsewhere;
    for (const QUrl& url : RequestLog::instance()->elsewhere()) elsewhere << url.toString();
    EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.join("\n").toStdString();
}

// Run under LANG=ja_JP.UTF-8 (see CMakeLists.txt): the window in Japanese, with the Japanese
// font, as the program installs its translations.
TEST(JapaneseMainWindowTest, ShowsTranslatedTextsInTheJapaneseFont) {
    if (QLocale::system().name() != "ja_JP") GTEST_SKIP() << "needs the locale ja_JP";
    std::unique_ptr<QTranslator> translators[3];
    // Three translators must be installed for ja_JP.
    ASSERT_EQ(Translations::install(RV_LANGUAGES_DIR, "ja_JP", translators).size(), 3);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    FontStyle::init();
    MainWindow window;
    window.show();
    ASSERT_TRUE(EventWait::waitFor([&] { return window.windowHandle()->isExposed(); }, 5000));
    auto* list = window.findChild<FileListView*>();
    const struct {
        const char* name;
        QString text;
    } labels[] = {{"label", QString::fromUtf8("ファイル名")},
                  {"label_2", QString::fromUtf8("長さ")},
                  {"label_3", QString::fromUtf8("日時")}};
    for (const auto& l : labels) {
        auto* label = list->findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.text);
        // The face the Japanese family resolves to (its name may come localised).
        EXPECT_EQ(QFontInfo(label->font()).family(), QFontInfo(QFont(FontStyle::jaFont)).family());
        const QImage shown = label->grab().toImage();
        int light = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) light += qGray(shown.pixel(x, y)) > 180;
        EXPECT_GT(light, 20) << l.name << " draws its text";
    }
    // Removes the translators before their unique_ptrs free them at the end of the test.
    for (auto& t : translators)
        if (t) QCoreApplication::removeTranslator(t.get());
}

}  // namespace
