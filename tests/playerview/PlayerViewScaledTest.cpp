// The player panel on a screen scaled 1.5 times (QT_SCREEN_SCALE_FACTORS, set for this test by
// ctest), checked region by region in grabs: the views paint up to their last column and row,
// and the handle of a full slider hides the track's end.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSlider>

#include "EventWait.h"
#include "PlayerGLView.h"
#include "PlayerNormalGLView.h"
#include "PlayerView.h"
#include "RavlixPlayer.h"
#include "RecordingWriter.h"
#include "TestEnv.h"
#include "ViewEvents.h"

using EventWait::settle;
using EventWait::waitFor;

namespace {

class ScaledPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        player = RavlixPlayer::newPlayer(nullptr);
        view = std::make_unique<PlayerView>();
        view->resize(1280, 636);
        view->show();
    }
    void TearDown() override {
        view.reset();
        RavlixPlayer::deletePlayer(player);
    }
    // A 2 s clip, red everywhere.
    void openRed() {
        recording::ClipOptions red;
        red.width = red.height = 320;
        red.seconds = 2;
        red.audio = false;
        red.solidColor = "red";
        const std::string path = TestEnv::makeDir("scaled") + "/SOLID.MOV";
        ASSERT_TRUE(recording::writeRecording(path, red));
        QSignalSpy changed(player, &RavlixPlayer::sigVideoChanged);
        player->open(QString::fromStdString(path));
        ASSERT_TRUE(changed.count() > 0 || changed.wait(10000));
        ASSERT_TRUE(waitFor([this] { return glView()->getRawData().isValid(); }, 3000));
    }
    PlayerGLView* glView() { return view->findChild<PlayerGLView*>(); }
    PlayerNormalGLView* plainView() { return view->findChild<PlayerNormalGLView*>(); }

    RavlixPlayer* player = nullptr;
    std::unique_ptr<PlayerView> view;
};

bool red(QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }

// Pixels of `region` in `image` that are not red.
int notRed(const QImage& image, const QRect& region) {
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) count += !red(image.pixel(x, y));
    return count;
}

// Odd and even widths and heights: an odd side is a half pixel short at 1.5x.
TEST_F(ScaledPanelTest, ViewsPaintTheirLastColumnAndRow) {
    openRed();
    ASSERT_DOUBLE_EQ(view->devicePixelRatioF(), 1.5);
    const struct {
        PLAYBACK_MODE mode;
        bool edgeRows;  // the panorama's top and bottom rows are black by design
        int tilt;       // pixels dragged up
    } modes[] = {{MODE_ORIGINAL, true, 0}, {MODE_PANORAMA, false, 0}, {MODE_ANGLE, true, 600}};
    for (const QSize panel : {QSize(1280, 636), QSize(1281, 637), QSize(1111, 555), QSize(689, 511),
                              QSize(1001, 501)}) {
        for (const auto& m : modes) {
            SCOPED_TRACE(QString("%1x%2 mode %3")
                             .arg(panel.width())
                             .arg(panel.height())
                             .arg(m.mode)
                             .toStdString());
            view->setPlaybackMode(m.mode);
            view->resize(panel);
            QOpenGLWidget* const shownView =
                m.mode == MODE_ORIGINAL ? static_cast<QOpenGLWidget*>(plainView()) : glView();
            // The layout gives the view the size the panel fixed for it.
            ASSERT_TRUE(
                waitFor([&] { return shownView->size() == shownView->maximumSize(); }, 5000));
            // Tilted by 60 degrees, the angle view shows the picture up to all four edges.
            ViewEvents::drag(glView(), 0, -m.tilt);
            const QImage shown = shownView->grabFramebuffer();
            ASSERT_FALSE(shown.isNull());
            const int w = shown.width(), h = shown.height();
            EXPECT_EQ(notRed(shown, QRect(w / 3, h / 3, w / 3, h / 3)), 0) << "the middle";
            EXPECT_EQ(notRed(shown, QRect(w - 2, h / 3, 2, h / 3)), 0) << "the last columns";
            EXPECT_EQ(notRed(shown, QRect(0, h / 3, 2, h / 3)), 0) << "the first columns";
            if (m.edgeRows) {
                EXPECT_EQ(notRed(shown, QRect(w / 3, h - 2, w / 3, 2)), 0) << "the last rows";
                EXPECT_EQ(notRed(shown, QRect(w / 3, 0, w / 3, 2)), 0) << "the first rows";
            }
            ViewEvents::drag(glView(), 0, m.tilt);
        }
    }
}

// The right of the handle's middle of a full slider looks the same with the track and without
// it: nothing of the track shows beside the handle, however the panel places it.
TEST_F(ScaledPanelTest, FullSliderShowsNoTrackBesideTheHandle) {
    auto* volume = view->findChild<QSlider*>("volumeSlider");
    auto* progress = view->findChild<QSlider*>("progressSlider");
    progress->setRange(0, 1000);
    const char* noTrack =
        "QSlider::groove:horizontal, QSlider::sub-page:horizontal, QSlider::add-page:horizontal,"
        "QSlider::sub-page:horizontal:disabled { background: transparent; }";
    for (bool enabled : {true, false}) {
        view->findChild<QWidget*>("controlWidget")->setEnabled(enabled);
        for (QSlider* slider : {volume, progress}) {
            slider->setValue(slider->maximum());
            for (int width = 1276; width < 1280; ++width) {
                SCOPED_TRACE(slider->objectName().toStdString() + " width " +
                             std::to_string(width) + (enabled ? " enabled" : " disabled"));
                view->resize(width, 636);
                settle(20);
                const QImage shown = slider->grab().toImage();
                slider->setStyleSheet(noTrack);
                const QImage bare = slider->grab().toImage();
                slider->setStyleSheet(QString());
                ASSERT_EQ(shown.size(), bare.size());
                const int halfHandle = 8 * 3 / 2;
                const QRect beside(shown.width() - halfHandle, 0, halfHandle, shown.height());
                EXPECT_EQ(shown.copy(beside), bare.copy(beside));
                // The comparison sees the track: it shows left of the handle.
                EXPECT_NE(shown.copy(0, 0, halfHandle, shown.height()),
                          bare.copy(0, 0, halfHandle, shown.height()));
            }
        }
    }
}

}  // namespace
