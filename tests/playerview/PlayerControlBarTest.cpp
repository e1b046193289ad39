// The control bar alone: each control tells its own request and no other, and the time it
// shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "PlayerControlBar.h"

namespace {

// Each click must raise its own button's signal and none of the other six.
TEST(PlayerControlBar, EachButtonTellsItsOwnRequest) {
    PlayerControlBar bar;
    // Sized and shown before any click, so each button has real geometry for the click to land on.
    bar.resize(800, 84);
    bar.show();
    const struct {
        const char* button;
        void (PlayerControlBar::*request)();
    } cases[] = {{"btnPlayPause", &PlayerControlBar::playPauseRequested},
                 {"btnStop", &PlayerControlBar::stopRequested},
                 {"btnPrevious", &PlayerControlBar::previousRequested},
                 {"btnNext", &PlayerControlBar::nextRequested},
                 {"btnOnceLoop", &PlayerControlBar::loopToggleRequested},
                 {"btnSnapshot", &PlayerControlBar::snapshotRequested},
                 {"btnVolume", &PlayerControlBar::muteToggleRequested}};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // All seven spies are made first, so a click that also raises another button's signal is
    // counted against that button.
    for (const auto& c : cases) spies.push_back(std::make_unique<QSignalSpy>(&bar, c.request));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].button);
        auto* button = bar.findChild<QPushButton*>(cases[i].button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Only the spy at the clicked index may read 1; every other spy must still read 0.
        for (size_t j = 0; j < std::size(cases); ++j)
            EXPECT_EQ(spies[j]->count(), j == i ? 1 : 0) << cases[j].button;
        // Cleared so that the next button starts again from zero counts.
        for (auto& spy : spies) spy->clear();
    }
}

TEST(PlayerControlBar, SlidersTellPressDragAndRelease) {
    PlayerControlBar bar;
    // A range of 60000 keeps the moved-to value of 30000 inside the slider, so it is not clamped.
    bar.setSeekRange(60000);
    QSignalSpy started(&bar, &PlayerControlBar::seekStarted);
    QSignalSpy moved(&bar, &PlayerControlBar::seekMoved);
    QSignalSpy finished(&bar, &PlayerControlBar::seekFinished);
    QSignalSpy volumePressed(&bar, &PlayerControlBar::volumePressed);
    QSignalSpy volumeMoved(&bar, &PlayerControlBar::volumeMoved);
    auto* progress = bar.findChild<QSlider*>("progressSlider");
    auto* volume = bar.findChild<QSlider*>("volumeSlider");
    // Down, move, up acts as a drag: pressing raises seekStarted, the move raises one seekMoved
    // carrying 30000, and releasing raises seekFinished.
    progress->setSliderDown(true);
    progress->setSliderPosition(30000);
    progress->setSliderDown(false);
    // The volume handle stays pressed, because only the press and the move are checked.
    volume->setSliderDown(true);
    volume->setSliderPosition(40);
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].toInt(), 30000);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(bar.seekValue(), 30000);
    EXPECT_EQ(volumePressed.count(), 1);
    ASSERT_EQ(volumeMoved.count(), 1);
    EXPECT_EQ(volumeMoved[0][0].toInt(), 40);
    EXPECT_EQ(bar.volumeValue(), 40);
}

// Minutes go on past 59; showing a time leaves the slider where it is.
TEST(PlayerControlBar, TimeText) {
    PlayerControlBar bar;
    // 5000000 ms leaves room for the largest case, so no position is clamped.
    bar.setSeekRange(5000000);
    auto* time = bar.findChild<QLabel*>("lblCurTime");
    auto* progress = bar.findChild<QSlider*>("progressSlider");
    const struct {
        long ms;
        const char* text;
    } cases[] = {{0, "00:00"}, {59999, "00:59"}, {754000, "12:34"}, {3723000, "62:03"}};
    for (const auto& c : cases) {
        bar.showPosition(c.ms);
        EXPECT_EQ(time->text(), c.text);
        EXPECT_EQ(progress->value(), int(c.ms));
    }
    // showTime changes only the label, so the slider keeps the last position, 3723000.
    bar.showTime(61000);
    EXPECT_EQ(time->text(), "01:01");
    EXPECT_EQ(progress->value(), 3723000);
}

}  // namespace
