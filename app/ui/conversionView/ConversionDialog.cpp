/*
 * An overlay that converts the current player's file to one chosen frame size and then lets the
 * user save the result. Its pages go start, progress, save: startConversion hands the file, a
 * temporary target and the checked size to the shared ConversionQueue, then follows the returned
 * job through its progress, finished and failed signals. The job pointer is cleared on every end
 * (finish, failure, cancel), so only a job still running is ever cancelled. sigCancel asks the
 * owner to close the overlay after a cancel, a failure or a successful save.
 */
#include "ConversionDialog.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QResizeEvent>

#include "ConversionJob.h"
#include "ConversionQueue.h"
#include "ConversionViewResources.h"
#include "ConvertedFileSaver.h"
#include "DialogHook.h"
#include "EncodeManager.h"
#include "FontStyle.h"
#include "RavlixPlayer.h"

namespace {

// Indexes of the stacked widget's pages as passed to setCurrentIndex: the size choice, the running
// job, and the save step once the job has finished.
enum Page { PageStart = 0, PageProgress = 1, PageSave = 2 };

// Close button inset from the panel's top-right corner.
const int kCloseInset = 7;

void setPixelFont(QWidget* widget, int pixelSize, int japanesePixelSize) {
    widget->setFont(FontStyle::font(widget->font(), pixelSize, japanesePixelSize));
}

}  // namespace

ConversionDialog::ConversionDialog(QWidget* parent, ConversionQueue* conversions)
    : QWidget(parent), conversions(conversions) {
    ConversionViewResources::init();
    setupUi(this);
    setupFont();
    // A zero offset with a 40 px blur spreads the shadow evenly on all four sides of the panel.
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(40);
    shadow->setColor(QColor(0, 0, 0, 255));
    shadow->setOffset(0, 0);
    widget->setGraphicsEffect(shadow);
    // Taken once per dialog; the job started from this dialog converts into it.
    tempTarget = ConversionQueue::temporaryTarget();
    EncodeManager* probe = EncodeManager::instance();
    // A size button is usable only when the encoder probe found that size encodable.
    btn3840->setEnabled(probe->getIs3840x1920Enable());
    btn2880->setEnabled(probe->getIs2880x1440Enable());
    btn2160->setEnabled(probe->getIs2160x1080Enable());
    connect(btnCancel, &QPushButton::clicked, this, &ConversionDialog::cancelClicked);
    connect(btnStart, &QPushButton::clicked, this, &ConversionDialog::startConversion);
    connect(btnSave, &QPushButton::clicked, this, &ConversionDialog::saveVideo);
}

ConversionDialog::~ConversionDialog() {
    // A job already finished, failed or cancelled was cleared before, so only a running one is
    // cancelled here.
    if (job) job->cancel();
}

void ConversionDialog::setupFont() {
    setPixelFont(label, 20, 18);
    for (QWidget* text : {(QWidget*)btnStart, (QWidget*)lblProgressText, (QWidget*)btnSave})
        setPixelFont(text, 17, 15);
}

void ConversionDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop fills the overlay, and the panel is centred in it: an overlay 1000 wide with a
    // 400-wide panel puts the panel at x 300.
    bgView->setGeometry(rect());
    widget->move((width() - widget->width()) / 2, (height() - widget->height()) / 2);
    // right() is the panel's last pixel column, hence the +1. With the panel at x 300 and width
    // 400, right() is 699; a 30-wide button lands at 663 and covers 663 to 692, leaving 7 px up to
    // the panel's edge. raise keeps the button above the panel it overlaps.
    btnCancel->move(widget->geometry().right() - btnCancel->width() - kCloseInset + 1,
                    widget->y() + kCloseInset);
    btnCancel->raise();
}

void ConversionDialog::cancelClicked() {
    // A cancelled job reports nothing more, also when it still saves its file: no SAVE page.
    if (job) job->cancel();
    job = nullptr;
    emit sigCancel();
}

void ConversionDialog::startConversion() {
    stackedWidget->setCurrentIndex(PageProgress);
    // Only the checked size stays enabled, so the choice shown cannot change while the job runs.
    for (QAbstractButton* button : buttonGroup->buttons()) button->setEnabled(button->isChecked());
    job = conversions->add(RavlixPlayer::currentPlayer()->getFilePath(), tempTarget, checkedSize());
    connect(job, &ConversionJob::progressUpdated, this,
            &ConversionDialog::onVideoGenProgressUpdate);
    connect(job, &ConversionJob::finished, this, &ConversionDialog::onVideoGenerationFinished);
    connect(job, &ConversionJob::failed, this, &ConversionDialog::onVideoGenerationFailed);
}

QSize ConversionDialog::checkedSize() const {
    // 2160 is checked first, then 2880; with neither checked the result is 3840x1920.
    if (btn2160->isChecked()) return QSize(2160, 1080);
    if (btn2880->isChecked()) return QSize(2880, 1440);
    return QSize(3840, 1920);
}

void ConversionDialog::onVideoGenProgressUpdate(float totalProgress, float, int, int) {
    const int minimum = lblProgress->minimumWidth();
    const int maximum = lblProgress->maximumWidth();
    // The bar grows from its minimum width at 0 to its maximum at 1: with minimum 10, maximum 410
    // and progress 0.25 it is 110 wide and reads "25%". The cast truncates, so 0.999 shows 99%.
    lblProgress->setGeometry(0, 0, minimum + int((maximum - minimum) * totalProgress),
                             lblProgress->height());
    lblProgressText->setText(QString::number(int(totalProgress * 100)) + "%");
}

void ConversionDialog::onVideoGenerationFinished(QString filePath) {
    // The job ended on its own: cleared so that cancel and the destructor leave it alone, and its
    // file is kept for saveVideo.
    job = nullptr;
    convertedPath = filePath;
    stackedWidget->setCurrentIndex(PageSave);
}

// The code is not shown: one message for every failure.
void ConversionDialog::onVideoGenerationFailed(int) {
    // Cleared first, then the overlay closes through the same signal as a cancel.
    job = nullptr;
    DialogHook::message(this, QMessageBox::Warning, QString(), tr("Conversion fail!"),
                        QMessageBox::Ok);
    emit sigCancel();
}

void ConversionDialog::saveVideo() {
    // Nothing converted, or already saved and removed.
    if (convertedPath.isEmpty() || !QFile::exists(convertedPath)) return;
    const QString target = DialogHook::saveFileName(
        this, tr("Save to file"),
        ConvertedFileSaver::suggestedFile(RavlixPlayer::currentPlayer()->getFilePath()),
        tr("360 Video (*.mp4)"), ConvertedFileSaver::kSuffix);
    // An empty name means the save dialog was dismissed: the SAVE page stays.
    if (target.isEmpty()) return;
    const ConvertedFileSaver::Result result = ConvertedFileSaver::save(convertedPath, target);
    if (result == ConvertedFileSaver::Failed)
        DialogHook::message(this, QMessageBox::Warning, QString(), tr("Save to file failed!"),
                            QMessageBox::Ok);
    // Any result other than Saved keeps the converted file and the page, so the user can try
    // again.
    if (result != ConvertedFileSaver::Saved) return;
    // Cleared so that a second click returns at once.
    convertedPath.clear();
    emit sigCancel();
}
