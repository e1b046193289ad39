/*
 * Ties the current RavlixPlayer to the plain view, the dewarp view and the control bar. Extracted
 * frames (open or seek) are converted to BGRA and sent to both views, and the first one sets a
 * default lens circle. Playing frames pass through a FrameMailbox to the main thread and reach
 * only the view of the current mode. convertedFrame keeps the last BGRA frame, so a mode switch
 * can show it at once. positionUpdated handles the end of a clip: it loops, or stops and asks for
 * the next file after a delay.
 */
#include "PlayerView.h"

#include <cstdlib>

#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "DialogHook.h"
#include "ExportFolder.h"
#include "PlayerControlBar.h"
#include "PlayerGLView.h"
#include "PlayerNormalGLView.h"
#include "RavlixPlayer.h"
#include "SnapshotFile.h"
#include "SnapshotGenerator.h"
#include "ui_PlayerView.h"

namespace {

// A position within 100 ms of the duration counts as the end, e.g. duration 10000 ends at 9901.
const int kEndMarginMs = 100;
// The seek range stops 500 ms short of the end: duration 10000 gives a maximum of 9500.
const int kSliderTailMs = 500;
// Delay before playNext and before resuming after a slider drag.
const int kDelayMs = 500;
const int kSnapshotWidth = 2160;
const int kSnapshotHeight = 1080;
// The split snapshot is centred on the full width: 432 + 1296 + 432 = 2160.
const int kSplitWidth = 1296;
const int kSplitLeft = 432;

void imageBufCleanup(void* buffer) { std::free(buffer); }

// A QImage (ARGB32) over a new buffer that the image frees.
QImage ownedImage(int width, int height, unsigned char** pixels) {
    *pixels = static_cast<unsigned char*>(std::calloc(size_t(width) * height, 4));
    // On allocation failure *pixels is null, which callers check, and the image is null. size_t
    // keeps width*height from overflowing int.
    if (!*pixels) return QImage();
    return QImage(*pixels, width, height, width * 4, QImage::Format_ARGB32, imageBufCleanup,
                  *pixels);
}

// The frame's pixels with rows packed, as the snapshot functions read them.
QByteArray packedPixels(const QtAV::VideoFrame& frame) {
    // bytesPerLine may exceed width*4; only each row's first width*4 bytes are copied, e.g. 7680
    // for a 1920-wide frame.
    const int rowBytes = frame.width() * 4;
    QByteArray packed(rowBytes * frame.height(), Qt::Uninitialized);
    for (int y = 0; y < frame.height(); ++y)
        memcpy(packed.data() + y * rowBytes, frame.constBits() + y * frame.bytesPerLine(),
               size_t(rowBytes));
    return packed;
}

}  // namespace

PlayerView::PlayerView(QWidget* parent)
    : QWidget(parent), ui(new Ui::PlayerView), player(RavlixPlayer::currentPlayer()) {
    ui->setupUi(this);
    controls = new PlayerControlBar(this);
    ui->mainLayout->addWidget(controls);
    // The dewarp view's reset button is built inside the control bar.
    dewarpView = new PlayerGLView(ui->dewarpViewHolder, controls->resetButtonHolder(),
                                  controls->resetButtonLayout());
    ui->dewarpViewLayout->addWidget(dewarpView, 0, Qt::AlignCenter);
    normalView = new PlayerNormalGLView(ui->normalViewHolder);
    ui->normalViewLayout->addWidget(normalView, 0, Qt::AlignCenter);
    btnZoomIn = new QPushButton(this);
    btnZoomIn->setStyleSheet(PlayerControlBar::pictureStyle("icon_zoom_in", "border: none;"));
    btnZoomIn->setFixedSize(40, 40);
    btnZoomIn->setFocusPolicy(Qt::NoFocus);
    // Top-right corner, 10 px in; resizeEvent places it again when the width changes.
    btnZoomIn->move(width() - btnZoomIn->width() - 10, 10);
    btnZoomIn->raise();
    converter = new QtAV::VideoFrameConverter();
    connect(player, &RavlixPlayer::sigVideoChanged, this, &PlayerView::videoChanged);
    connect(player, &RavlixPlayer::sigOpenFailed, this, &PlayerView::openFailed);
    // Queued, so the slot runs on this panel's thread whichever thread emits.
    connect(player, &RavlixPlayer::sigFrameExtracted, this, &PlayerView::frameExtracted,
            Qt::QueuedConnection);
    connectFrames();
    connect(player, &RavlixPlayer::sigCurrentPositionUpdated, this, &PlayerView::positionUpdated,
            Qt::QueuedConnection);
    // Controls stay disabled until videoChanged reports an opened video.
    setControlsEnabled(false);
    connectControls();
}

PlayerView::~PlayerView() {
    // The mailbox is shared with the frame connection and can outlive this panel, so it is closed
    // first.
    playingFrames->close();
    delete dewarpView;
    delete normalView;
    delete converter;
    delete ui;
}

void PlayerView::connectControls() {
    connect(controls, &PlayerControlBar::seekStarted, this, &PlayerView::seekBySliderStart);
    connect(controls, &PlayerControlBar::seekMoved, this, &PlayerView::seekBySlider);
    connect(controls, &PlayerControlBar::seekFinished, this, &PlayerView::seekBySilderFinish);
    connect(controls, &PlayerControlBar::volumePressed, this,
            QOverload<>::of(&PlayerView::volumeChanged));
    connect(controls, &PlayerControlBar::volumeMoved, this,
            QOverload<int>::of(&PlayerView::volumeChanged));
    connect(btnZoomIn, &QPushButton::clicked, this, &PlayerView::btnZoomInClicked);
    connect(controls, &PlayerControlBar::loopToggleRequested, this,
            &PlayerView::btnOnceLoopClicked);
    connect(controls, &PlayerControlBar::stopRequested, this, &PlayerView::btnStopClicked);
    connect(controls, &PlayerControlBar::previousRequested, this, &PlayerView::btnPreviousClicked);
    connect(controls, &PlayerControlBar::playPauseRequested, this,
            &PlayerView::btnPlayPauseClicked);
    connect(controls, &PlayerControlBar::nextRequested, this, &PlayerView::btnNextClicked);
    connect(controls, &PlayerControlBar::snapshotRequested, this, &PlayerView::btnSnapshotClicked);
    connect(controls, &PlayerControlBar::muteToggleRequested, this, &PlayerView::btnVolumeClicked);
}

// Playing frames come on the video thread faster than a busy main thread may take them: only the
// newest waits, with one queued hand-over, so a slow or blocked main thread holds one frame.
void PlayerView::connectFrames() {
    // A copy of the shared pointer in each lambda keeps the mailbox alive as long as the
    // connection.
    std::shared_ptr<FrameMailbox> box = playingFrames;
    auto takeNewest = [this, box] {
        const QtAV::VideoFrame frame = box->take();
        // An invalid frame means nothing was waiting, e.g. clearPicture already took it.
        if (frame.isValid()) frameUpdated(frame);
    };
    connect(
        player, &RavlixPlayer::sigFrameUpdated, this,
        [this, box, takeNewest](const QtAV::VideoFrame& frame) {
            // Runs on the emitting thread (DirectConnection); only invokeMethod crosses to the
            // main thread.
            box->put(frame, [this, takeNewest] {
                QMetaObject::invokeMethod(this, takeNewest, Qt::QueuedConnection);
            });
        },
        Qt::DirectConnection);
}

void PlayerView::setControlsEnabled(bool enabled) { controls->setEnabled(enabled); }

void PlayerView::resetPlayer() {
    reset();
    player->stop();
    setControlsEnabled(false);
    // The next file's first extracted frame sets a fresh default circle.
    circleKnown = false;
    clearPicture();
}

void PlayerView::clearPicture() {
    // A frame still on its way from the stopped session must not bring the picture back.
    playingFrames->take();
    // Cleared so a later setPlaybackMode cannot bring the old picture back.
    convertedFrame = QtAV::VideoFrame();
    normalView->clearSource();
    dewarpView->clearSource();
    normalView->update();
    dewarpView->update();
}

void PlayerView::reset() {
    playing = false;
    controls->showPlayPicture(true);
    controls->showPosition(0);
}

void PlayerView::setPlaybackMode(PLAYBACK_MODE newMode) {
    // The same mode keeps the picture as it is.
    if (newMode == mode) return;
    mode = newMode;
    if (mode == MODE_ORIGINAL) {
        // Stack page 0 holds the plain view and page 1 the dewarp view.
        ui->stackedWidget->setCurrentIndex(0);
    } else {
        dewarpView->setPlaybackMode(mode);
        sizeDewarpView(mode);
        ui->stackedWidget->setCurrentIndex(1);
    }
    dewarpView->setResetButtonVisible(mode == MODE_ANGLE);
    // Playing frames go to the shown view alone (still frames of an open or a seek reach both):
    // the hidden view lets go of its picture, and the view now shown takes the frame the panel
    // holds.
    if (mode == MODE_ORIGINAL)
        dewarpView->clearSource();
    else
        normalView->clearSource();
    if (convertedFrame.isValid()) showFrame(convertedFrame);
}

void PlayerView::sizeDewarpView(PLAYBACK_MODE forMode) {
    const int w = width();
    const int h = height() - controls->height();
    if (forMode == MODE_TWO_IN_ONE || forMode == MODE_FOUR_IN_ONE) {
        // Keeps 6:5: width 1200 and height 700 give k = min(200, 140) = 140, so 840x700. qMax
        // stops a negative size when the controls are taller than the panel.
        const int k = qMax(0, qMin(w / 6, h / 5));
        dewarpView->setFixedSize(6 * k, 5 * k);
    } else {
        // 2:1 in the angle mode too, the shape of its snapshot, on the holder's black.
        const int k = qMax(0, qMin(w / 2, h));
        // Width 1200 and height 700 give k = min(600, 700) = 600, so 1200x600.
        dewarpView->setFixedSize(2 * k, k);
    }
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    btnZoomIn->move(width() - btnZoomIn->width() - 10, 10);
    // The plain view is square: its side is the smaller of the width and the height above the
    // controls.
    const int m = qMax(0, qMin(width(), height() - controls->height()));
    normalView->setFixedSize(m, m);
    sizeDewarpView(mode);
}

void PlayerView::setCircleInfo(int result, int centerX, int centerY, int radius) {
    if (result < 0) {
        circleKnown = false;
        return;
    }
    circleX = centerX;
    circleY = centerY;
    circleRadius = radius;
    circleKnown = true;
}

QtAV::VideoFrame PlayerView::toBgra(const QtAV::VideoFrame& frame) {
    // Kept in convertedFrame, so the panel still holds the frame for a later mode switch.
    convertedFrame = converter->convert(frame, QtAV::VideoFormat::Format_BGRA32);
    return convertedFrame;
}

void PlayerView::frameExtracted(QtAV::VideoFrame frame) {
    const QtAV::VideoFrame bgra = toBgra(frame);
    normalView->setRawData(bgra);
    // An empty frame (a broken file) gives no default circle; it would stick for later files.
    if (!circleKnown && bgra.width() > 0 && bgra.height() > 0) {
        // Default circle inscribed in the width: 1920x1080 gives centre (960, 540) and radius 960.
        circleX = bgra.width() / 2;
        circleY = bgra.height() / 2;
        circleRadius = bgra.width() / 2;
        circleKnown = true;
    }
    dewarpView->setRawData(bgra, circleX, circleY, circleRadius);
}

void PlayerView::frameUpdated(QtAV::VideoFrame frame) { showFrame(toBgra(frame)); }

void PlayerView::showFrame(const QtAV::VideoFrame& bgra) {
    if (mode == MODE_ORIGINAL)
        normalView->setRawData(bgra);
    else
        dewarpView->setRawData(bgra, circleX, circleY, circleRadius);
}

void PlayerView::play() {
    if (playing) return;
    // play() starts again from the beginning; btnPlayPauseClicked resumes where the clip stands
    // instead.
    playing = true;
    player->seek(0);
    player->play();
    controls->showPlayPicture(false);
}

void PlayerView::pause() {
    if (!playing) return;
    playing = false;
    player->pause();
    controls->showPlayPicture(true);
}

void PlayerView::btnPlayPauseClicked() {
    // With no file open the button does nothing.
    if (player->getFilePath().isEmpty()) return;
    playing = !playing;
    if (playing)
        player->play();
    else
        player->pause();
    controls->showPlayPicture(!playing);
}

void PlayerView::btnStopClicked() {
    reset();
    player->stop();
    // Stop and then seek to 0, so the next play starts at the beginning.
    player->seek(0);
}

void PlayerView::btnPreviousClicked() { emit sigPrevFile(); }

void PlayerView::btnNextClicked() { emit sigNextFile(); }

void PlayerView::btnOnceLoopClicked() {
    loop = !loop;
    controls->showLoopPicture(loop);
}

void PlayerView::videoChanged() {
    // A new video clears the failure, so playNext may ask for the next file again.
    openFailedFlag = false;
    const bool wasPlaying = playing;
    reset();
    controls->setSeekRange(int(qMax(0L, player->getDurtion() - kSliderTailMs)));
    setControlsEnabled(true);
    // reset() cleared playing, so play() goes through its guard and restarts the new video from 0.
    if (wasPlaying) play();
}

void PlayerView::positionUpdated(long ms) {
    // Ignored while paused or dragging, so the handle does not jump under the user.
    if (!playing || sliderDragging) return;
    controls->showPosition(ms);
    // Duration 10000 and ms 9950: 9950 > 9900, so the clip has ended.
    if (ms <= player->getDurtion() - kEndMarginMs) return;
    if (loop) {
        player->seek(0);
        player->play();
        return;
    }
    playing = false;
    controls->showPlayPicture(true);
    player->stop();
    // Stopped first; playNext asks for the next file after the delay unless an open failure
    // happened meanwhile.
    QTimer::singleShot(kDelayMs, this, &PlayerView::playNext);
}

void PlayerView::playNext() {
    if (!openFailedFlag) emit sigPlayNextFile();
}

void PlayerView::resumePlay() {
    player->play();
    controls->showPlayPicture(false);
}

void PlayerView::seekBySliderStart() {
    if (playing) {
        // The player pauses but `playing` stays true, so seekBySilderFinish knows to resume.
        player->pause();
        controls->showPlayPicture(true);
    }
    sliderDragging = true;
    // A click on the groove moves the handle there before this; the time follows it.
    seekBySlider(controls->seekValue());
}

void PlayerView::seekBySlider(int value) {
    controls->showTime(value);
    player->seek(value);
}

void PlayerView::seekBySilderFinish() {
    sliderDragging = false;
    // Resumes only if playback was on when the drag began.
    if (playing) QTimer::singleShot(kDelayMs, this, &PlayerView::resumePlay);
}

// The no-argument form, on a press, reads the slider's value.
void PlayerView::volumeChanged() { volumeChanged(controls->volumeValue()); }

void PlayerView::volumeChanged(int value) {
    // Slider 0..100 maps to 0..1, e.g. 50 gives 0.5.
    player->setVolume(value / 100.0);
    muted = value == 0;
    // Keeps the last non-zero level for unmuting.
    if (!muted) lastVolume = value;
    controls->showVolumePicture(!muted);
}

void PlayerView::btnVolumeClicked() {
    if (muted) {
        muted = false;
        player->setVolume(lastVolume / 100.0);
        controls->setVolumeValue(lastVolume);
        controls->showVolumePicture(true);
        return;
    }
    // Read back from the player, e.g. 0.75 becomes 75.
    lastVolume = int(player->getVolume() * 100);
    muted = true;
    player->setVolume(0);
    controls->setVolumeValue(0);
    controls->showVolumePicture(false);
}

void PlayerView::btnZoomInClicked() {
    fullScreen = !fullScreen;
    if (fullScreen) {
        showFullScreen();
        emit sigShowFullScreen();
    } else {
        showNormal();
        emit sigShowNormalScreen();
    }
    btnZoomIn->setStyleSheet(PlayerControlBar::pictureStyle(
        fullScreen ? "icon_zoom_out" : "icon_zoom_in", "border: none;"));
}

void PlayerView::openFailed(int) {
    // Repeated failures show one message until videoChanged clears the flag.
    if (openFailedFlag) return;
    reset();
    player->stop();
    setControlsEnabled(false);
    clearPicture();
    openFailedFlag = true;
    checkFileError();
}

void PlayerView::checkFileError() {
    if (openFailedFlag)
        DialogHook::message(this, QMessageBox::Warning, QString(),
                            tr("This file is broken and can't be played."));
}

QImage PlayerView::snapshotImage() {
    // A deep copy, so the snapshot no longer borrows the frame's pixels.
    if (mode == MODE_ORIGINAL) return normalView->getImage().copy();
    const QtAV::VideoFrame frame = dewarpView->getRawData();
    if (!frame.isValid() || frame.pixelFormat() != QtAV::VideoFormat::Format_BGRA32)
        return QImage();
    const QByteArray src = packedPixels(frame);
    const auto* srcBits = reinterpret_cast<const unsigned char*>(src.constData());
    const int w = frame.width(), h = frame.height();
    // Uses the panel's circle, the one the dewarp view was given.
    const float cx = circleX, cy = circleY, r = circleRadius;
    unsigned char* dst = nullptr;
    if (mode == MODE_PANORAMA || mode == MODE_ANGLE) {
        QImage image = ownedImage(kSnapshotWidth, kSnapshotHeight, &dst);
        if (!dst) return QImage();
        if (mode == MODE_PANORAMA) {
            SnapshotGenerator::snapshotPanorama(srcBits, w, h, dst, kSnapshotWidth, kSnapshotHeight,
                                                cx, cy, r);
        } else {
            // Starting values, passed by pointer to the view to fill in.
            int zoom = 7;
            float angleX = 0.0f, angleY = 0.0f;
            dewarpView->getGLViewerParams(&zoom, &angleX, &angleY);
            SnapshotGenerator::snapshotAngle(srcBits, w, h, dst, kSnapshotWidth, kSnapshotHeight,
                                             cx, cy, r, zoom, angleX, angleY);
        }
        return image;
    }
    QImage split = ownedImage(kSplitWidth, kSnapshotHeight, &dst);
    if (!dst) return QImage();
    if (mode == MODE_TWO_IN_ONE)
        SnapshotGenerator::snapshotHalf(srcBits, w, h, dst, kSplitWidth, kSnapshotHeight, cx, cy,
                                        r);
    else
        SnapshotGenerator::snapshotQuarter(srcBits, w, h, dst, kSplitWidth, kSnapshotHeight, cx, cy,
                                           r);
    // Black canvas with a white band behind the split image.
    QImage canvas(kSnapshotWidth, kSnapshotHeight, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.fillRect(kSplitLeft, 0, kSplitWidth, kSnapshotHeight, Qt::white);
    painter.drawImage(kSplitLeft, 0, split);
    return canvas;
}

void PlayerView::btnSnapshotClicked() {
    // Paused first, so the picture stays put while the dialog is open.
    pause();
    const QString folder = ExportFolder::start();
    const QString path = player->getFilePath();
    if (path.isEmpty()) return;
    // Only the name the dialog returns is written: the dialog adds the suffix and asks before
    // that name replaces a file.
    const QString chosen = DialogHook::saveFileName(this, tr("Save to file"),
                                                    SnapshotFile::suggestedPath(folder, path),
                                                    tr("360 Photo (*.jpg)"), SnapshotFile::kSuffix);
    if (chosen.isEmpty()) return;
    // Any failure of save shows one warning, whatever the cause.
    if (!SnapshotFile::save(snapshotImage(), chosen)) {
        DialogHook::message(this, QMessageBox::Warning, QString(),
                            tr("The snapshot could not be saved."));
        return;
    }
    // The folder is remembered only after a successful save.
    ExportFolder::remember(QFileInfo(chosen).absolutePath());
}
