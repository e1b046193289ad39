/*
 * Builds the control bar from its form, styles every picture button through resource style sheets,
 * and forwards the sliders' and buttons' signals as the bar's own request signals. The owner
 * drives the pictures with the show methods and reads the sliders back. The bar keeps no playback
 * state of its own, only what its widgets hold.
 */
#include "PlayerControlBar.h"

#include <QLocale>

#include "EmbeddedResource.h"
#include "FontStyle.h"
#include "QPyStyle.h"
#include "ui_PlayerControlBar.h"

static void initPlayerViewResources() { RV_INIT_RESOURCE_ONCE(playerView); }

namespace {

// A control of the bar: its grey picture while disabled, last so that it wins over hover.
QString barButtonStyle(const QString& name) {
    // Example: "icon_stop" gives rules for :/image/playerView/icon_stop_white.png,
    // icon_stop_red.png and icon_stop_disabled.png.
    return PlayerControlBar::pictureStyle(name) +
           QString(
               "QPushButton:disabled{background-image: url(:/image/playerView/%1_disabled.png);}")
               .arg(name);
}

}  // namespace

PlayerControlBar::PlayerControlBar(QWidget* parent)
    : QWidget(parent), ui(new Ui::PlayerControlBar) {
    // Registered before setupUi and the style sheets, which refer to these pictures.
    initPlayerViewResources();
    ui->setupUi(this);
    QFont timeFont(FontStyle::getFontFamily());
    // The Japanese system locale gets a smaller time font, 13 pixels against 16.
    timeFont.setPixelSize(QLocale::system().name() == "ja_JP" ? 13 : 16);
    ui->lblCurTime->setFont(timeFont);
    for (QSlider* slider : {ui->progressSlider, ui->volumeSlider}) {
        // Each slider gets its own proxy over its current style, parented to the slider so it is
        // deleted with it; setStyle does not take ownership.
        auto* style = new QPyStyle(slider->style());
        style->setParent(slider);
        slider->setStyle(style);
    }
    ui->btnStop->setStyleSheet(barButtonStyle("icon_stop"));
    ui->btnPrevious->setStyleSheet(barButtonStyle("icon_previous"));
    ui->btnNext->setStyleSheet(barButtonStyle("icon_next"));
    ui->btnSnapshot->setStyleSheet(barButtonStyle("icon_snapshot"));
    // Starting pictures: play once, play and volume on; the owner changes them as its state
    // changes.
    showLoopPicture(false);
    showPlayPicture(true);
    showVolumePicture(true);
    connectControls();
}

PlayerControlBar::~PlayerControlBar() { delete ui; }

QString PlayerControlBar::pictureStyle(const QString& name, const QString& extra) {
    const QString base = ":/image/playerView/" + name;
    // %1 is the picture path without its suffix, and %2 the extra declarations inside the plain
    // rule.
    return QString(
               "QPushButton{background-image: url(%1_white.png);%2}"
               "QPushButton:pressed{background-image: url(%1_red.png);}"
               "QPushButton:hover{background-image: url(%1_red.png);}")
        .arg(base, extra);
}

void PlayerControlBar::connectControls() {
    // Signals are connected to signals, so each user action reaches the owner unchanged, with the
    // slider's value where there is one.
    connect(ui->progressSlider, &QSlider::sliderPressed, this, &PlayerControlBar::seekStarted);
    connect(ui->progressSlider, &QSlider::sliderMoved, this, &PlayerControlBar::seekMoved);
    connect(ui->progressSlider, &QSlider::sliderReleased, this, &PlayerControlBar::seekFinished);
    connect(ui->volumeSlider, &QSlider::sliderPressed, this, &PlayerControlBar::volumePressed);
    connect(ui->volumeSlider, &QSlider::sliderMoved, this, &PlayerControlBar::volumeMoved);
    connect(ui->btnOnceLoop, &QPushButton::clicked, this, &PlayerControlBar::loopToggleRequested);
    connect(ui->btnStop, &QPushButton::clicked, this, &PlayerControlBar::stopRequested);
    connect(ui->btnPrevious, &QPushButton::clicked, this, &PlayerControlBar::previousRequested);
    connect(ui->btnPlayPause, &QPushButton::clicked, this, &PlayerControlBar::playPauseRequested);
    connect(ui->btnNext, &QPushButton::clicked, this, &PlayerControlBar::nextRequested);
    connect(ui->btnSnapshot, &QPushButton::clicked, this, &PlayerControlBar::snapshotRequested);
    connect(ui->btnVolume, &QPushButton::clicked, this, &PlayerControlBar::muteToggleRequested);
}

QWidget* PlayerControlBar::resetButtonHolder() const { return ui->angleViewHolder; }

QVBoxLayout* PlayerControlBar::resetButtonLayout() const { return ui->angleViewLayout; }

void PlayerControlBar::showPlayPicture(bool playPicture) {
    ui->btnPlayPause->setStyleSheet(barButtonStyle(playPicture ? "icon_play" : "icon_pause"));
}

void PlayerControlBar::showVolumePicture(bool on) {
    ui->btnVolume->setStyleSheet(barButtonStyle(on ? "icon_volume_on" : "icon_volume_off"));
}

void PlayerControlBar::showLoopPicture(bool loop) {
    ui->btnOnceLoop->setStyleSheet(barButtonStyle(loop ? "icon_loop" : "icon_play_once"));
}

void PlayerControlBar::setSeekRange(int maximum) { ui->progressSlider->setRange(0, maximum); }

void PlayerControlBar::showPosition(long ms) {
    // Narrowed to the slider's int; the slider itself clamps values outside the range set by
    // setSeekRange.
    ui->progressSlider->setValue(int(ms));
    showTime(ms);
}

// Minutes are not wrapped at 60.
void PlayerControlBar::showTime(long ms) {
    // Example: 3725000 ms is 3725 s and reads 62:05.
    const long seconds = ms / 1000;
    ui->lblCurTime->setText(QString::asprintf("%02ld:%02ld", seconds / 60, seconds % 60));
}

int PlayerControlBar::seekValue() const { return ui->progressSlider->value(); }

int PlayerControlBar::volumeValue() const { return ui->volumeSlider->value(); }

void PlayerControlBar::setVolumeValue(int value) { ui->volumeSlider->setValue(value); }
