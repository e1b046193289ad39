#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Ui {
class PlayerControlBar;
}

// The player panel's control bar: play and pause, stop, once or loop, previous and next file,
// snapshot, the position slider with the elapsed time, and volume. It shows what it is told and
// tells what the user asks for; what a request does is up to its owner. Main thread.
class PlayerControlBar : public QWidget {
    Q_OBJECT

  public:
    explicit PlayerControlBar(QWidget* parent = nullptr);
    ~PlayerControlBar() override;

    // The style sheet of a picture button: the "_white" picture, "_red" when pressed or hovered;
    // `extra` is added to the plain state's declarations.
    static QString pictureStyle(const QString& name, const QString& extra = QString());

    // The holder of the angle view's reset button, and its layout (owned by the bar).
    QWidget* resetButtonHolder() const;
    QVBoxLayout* resetButtonLayout() const;

    void showPlayPicture(bool playPicture);
    void showVolumePicture(bool on);
    void showLoopPicture(bool loop);
    // The position slider runs 0 to `maximum` ms.
    void setSeekRange(int maximum);
    // Moves the position slider to `ms` and shows its time.
    void showPosition(long ms);
    // Shows the time of `ms` without moving the slider.
    void showTime(long ms);
    // The position slider's value, in ms.
    int seekValue() const;
    // The volume slider's value, 0 to 100.
    int volumeValue() const;
    void setVolumeValue(int value);

  signals:
    void playPauseRequested();
    void stopRequested();
    void previousRequested();
    void nextRequested();
    void loopToggleRequested();
    void snapshotRequested();
    void muteToggleRequested();
    // The position slider pressed (a click on the groove has moved it there), dragged to `ms`,
    // and released.
    void seekStarted();
    void seekMoved(int ms);
    void seekFinished();
    // The volume slider pressed, and dragged to `value`.
    void volumePressed();
    void volumeMoved(int value);

  private:
    void connectControls();

    Ui::PlayerControlBar* ui;
};
