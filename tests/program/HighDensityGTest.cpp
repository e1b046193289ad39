// Pictures on a screen of double density (the test runs with QT_SCALE_FACTOR=2): what the
// panels and overlays show of the drawn pictures comes from their "@2x" variants pixel for
// pixel, not from the plain picture enlarged.
#include <functional>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "EventWait.h"
#include "FileListView.h"
#include "GyroInfo.h"
#include "InfoView.h"
#include "InformationDialog.h"
#include "MainWindow.h"
#include "ModeView.h"
#include "PictureDifference.h"
#include "RavlixPlayer.h"
#include "ScreenPicture.h"

namespace {

const QImage::Format kPremultiplied = QImage::Format_ARGB32_Premultiplied;

// The trip-data panel on the page of the speed and the compass, as with a located record.
QWidget* withCompassShown(InfoView* panel) {
    panel->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(0);
    return panel;
}

// `picture` over a backdrop of `colour`, pixel for pixel.
QImage over(QImage picture, const QColor& colour) {
    QImage backdrop(picture.size(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(colour);
    picture.setDevicePixelRatio(1);
    QPainter(&backdrop).drawImage(0, 0, picture);
    return backdrop;
}

struct Shown {
    const char* name;
    std::function<QWidget*()> make;  // the caller owns the panel
    const char* child;               // the widget showing the picture
    const char* picture;             // under resources/
};

// The panel's picture on screen against the committed "@2x" file.
void expectShownDense(const Shown& shown) {
    const std::unique_ptr<QWidget> panel(shown.make());
    panel->show();
    QWidget* child = panel->findChild<QWidget*>(shown.child);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(EventWait::waitFor([&] { return child->isVisible(); }, 5000));
    const QImage picture(QString(RV_SOURCE_DIR "/resources/") + shown.picture);
    ASSERT_EQ(picture.devicePixelRatio(), 2);
    const QImage grabbed = child->grab().toImage();
    ASSERT_EQ(grabbed.size(), picture.size());
    // The corner shows the backdrop: every picture here is transparent there. The plain
    // picture enlarged differs by far more at every edge.
    EXPECT_LE(largestDifference(grabbed, over(picture, grabbed.pixelColor(0, 0)), kPremultiplied),
              2);
}

TEST(HighDensity, ScreenIsDoubleDensity) { ASSERT_EQ(qApp->devicePixelRatio(), 2); }

TEST(HighDensity, DrawnPicturesShowFromTheirDenseVariants) {
    RavlixPlayer::newPlayer(nullptr);
    const Shown cases[] = {
        {"About's OK", [] { return new InformationDialog(nullptr); }, "btnOk",
         "image/title/icon_ok_white@2x.png"},
        {"mode label", [] { return new ModeView(nullptr); }, "btnPanorama",
         "image/modeView/icon_panorama_white_en@2x.png"},
        {"compass letters", [] { return withCompassShown(new InfoView(nullptr)); }, "lblCompass",
         "image/infoView/icon_compass@2x.png"},
        {"folder icon", [] { return new FileListView(nullptr); }, "btnFile",
         "image/fileListView/icon_file_white@2x.png"},
        {"title logo", [] { return new MainWindow(); }, "label",
         "image/title/QUENDRA LOGO_White@2x.png"},
    };
    for (const Shown& shown : cases) {
        SCOPED_TRACE(shown.name);
        expectShownDense(shown);
    }
}

// A turned rose keeps the dense picture: a quarter turn moves its pixels without resampling.
TEST(HighDensity, TurnedCompassStaysDense) {
    RavlixPlayer::newPlayer(nullptr);
    InfoView view(nullptr);
    auto record = std::make_shared<GyroInfo>();
    record->direction = 90;
    view.gyroInfoUpdated(0, record);
    const QPixmap shown = view.findChild<QLabel*>("lblCompass")->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(shown.devicePixelRatio(), 2);
    const QImage rose(RV_SOURCE_DIR "/resources/image/infoView/icon_compass@2x.png");
    const QImage turned = rose.transformed(QTransform().rotate(270));
    ASSERT_EQ(shown.size(), turned.size());
    EXPECT_EQ(largestDifference(shown.toImage(), turned, kPremultiplied), 0);
}

// The loader's choice by density, for a picture with and without a dense variant.
TEST(HighDensity, LoaderTakesTheDenseVariantOnlyAboveOne) {
    const struct {
        const char* path;
        qreal ratio;
        QSize size;
        qreal pictureRatio;
    } cases[] = {
        {":/image/infoView/icon_compass.png", 1, {110, 110}, 1},
        {":/image/infoView/icon_compass.png", 2, {220, 220}, 2},
        {":/image/infoView/icon_compass.png", 1.5, {220, 220}, 2},
        {":/image/waiting.gif", 2, {50, 50}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.ratio));
        const QImage image = ScreenPicture::load(c.path, c.ratio);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.devicePixelRatio(), c.pictureRatio);
    }
}

}  // namespace
