/*
 * Hosts the five panels in their holder layouts and wires their signals to each other and to the
 * window. It also opens overlays on demand: the information, conversion and upload dialogs and a
 * waiting view. Each overlay pointer is null while closed, and each hide slot drops its widget and
 * nulls the pointer; anyOverlayOpen, resizeEvent and the key filter all rely on this. The
 * conversions object is shared by the conversion and upload dialogs.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>

#include "ConversionDialog.h"
#include "DialogHook.h"
#include "EncodeManager.h"
#include "FileListView.h"
#include "FontStyle.h"
#include "InfoView.h"
#include "InformationDialog.h"
#include "MainWindowResources.h"
#include "MapView.h"
#include "ModeView.h"
#include "PlayerView.h"
#include "RavlixPlayer.h"
#include "ScreenPicture.h"
#include "UploadDialog.h"
#include "WaitingView.h"
#include "YoutubeUploadManager.h"

namespace {

// Hidden at once but deleted later on the event loop, because the overlay may still be inside its
// own signal, such as sigOk from its OK button, when it is dropped.
void dropOverlay(QWidget* overlay) {
    if (!overlay) return;
    overlay->hide();
    overlay->deleteLater();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    MainWindowResources::init();
    setupUi(this);
    setupTitlePictures();
    setupFileNameFont();
    // Created here with the window as parent, so RavlixPlayer::currentPlayer(), which changeFile
    // calls, returns this player from now on.
    RavlixPlayer::newPlayer(this);
    // What conversions killed with an earlier run left goes before any new one starts.
    conversions.removeLeftovers();
    EncodeManager::instance()->init();
    YoutubeUploadManager::instance();
    createViews();
    connectViews();
    // Sees the events of every object in the application, for the Up/Down file stepping; the
    // destructor removes it again.
    qApp->installEventFilter(this);
    // Runs after connectViews, so whatever the list emits while it initialises already reaches its
    // receivers.
    fileListView->init();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    EncodeManager::instance()->stopTrials();
}

void MainWindow::setupTitlePictures() {
    label->setPixmap(ScreenPicture::pixmap(":/image/title/QUENDRA LOGO_White.png"));
    label_2->setPixmap(ScreenPicture::pixmap(":/image/title/bg_file_name.png"));
}

void MainWindow::setupFileNameFont() {
    lblFileName->setFont(FontStyle::font(lblFileName->font(), 18, 15));
}

void MainWindow::createViews() {
    fileListView = new FileListView(fileListHolder);
    infoView = new InfoView(infoHolder);
    mapView = new MapView(mapHolder);
    modeView = new ModeView(modeHolder);
    playerView = new PlayerView(playerHolder);
    fileListLayout->addWidget(fileListView);
    infoLayout->addWidget(infoView);
    mapLayout->addWidget(mapView);
    modeLayout->addWidget(modeView);
    playerLayout->addWidget(playerView);
}

void MainWindow::connectViews() {
    // These connections are string-based: a signature that does not match is reported only at run
    // time, as a warning, and that connection is then missing.
    connect(fileListView, SIGNAL(sigChangeDir()), this, SLOT(changeDir()));
    connect(fileListView, SIGNAL(sigChangeFile(QString)), this, SLOT(changeFile(QString)));
    connect(fileListView, SIGNAL(sigCircleChecked(int, int, int, int)), playerView,
            SLOT(setCircleInfo(int, int, int, int)));
    connect(fileListView, SIGNAL(sigCheckError()), playerView, SLOT(checkFileError()));
    connect(fileListView, SIGNAL(sigPlayFile()), playerView, SLOT(play()));
    connect(fileListView, SIGNAL(sigPauseFile()), playerView, SLOT(pause()));
    connect(fileListView, SIGNAL(sigSaveFile()), this, SLOT(showConversionDlg()));
    connect(fileListView, SIGNAL(sigUploadFile()), this, SLOT(showUploadDlg()));
    connect(fileListView, SIGNAL(sigShowWaitingView()), this, SLOT(showWaitingView()));
    connect(fileListView, SIGNAL(sigHideWaitingView()), this, SLOT(hideWaitingView()));
    connect(modeView, SIGNAL(sigModeChange(PLAYBACK_MODE)), playerView,
            SLOT(setPlaybackMode(PLAYBACK_MODE)));
    connect(playerView, SIGNAL(sigPrevFile()), fileListView, SLOT(changePrevFile()));
    connect(playerView, SIGNAL(sigNextFile()), fileListView, SLOT(changeNextFile()));
    connect(playerView, SIGNAL(sigPlayNextFile()), fileListView, SLOT(playNextFile()));
    connect(playerView, SIGNAL(sigShowFullScreen()), this, SLOT(toFullScreen()));
    connect(playerView, SIGNAL(sigShowNormalScreen()), this, SLOT(toNormalScreen()));
    connect(btnInfo, SIGNAL(clicked()), this, SLOT(btnInfoClicked()));
}

void MainWindow::btnInfoClicked() {
    // Playback is paused before the About box covers the player.
    playerView->pause();
    showInformationDlg();
}

void MainWindow::changeDir() {
    lblFileName->clear();
    playerView->resetPlayer();
    infoView->resetTripData();
    mapView->resetRoute();
}

void MainWindow::changeFile(QString path) {
    RavlixPlayer::currentPlayer()->open(path);
    // open returns before the file is loaded, so the name shows even for a file that fails later.
    lblFileName->setText(QFileInfo(path).fileName());
}

void MainWindow::toFullScreen() {
    stackedWidget->setCurrentIndex(1);
    playerLayout->removeWidget(playerView);
    fullPlayerLayout->addWidget(playerView);
    // Saved before showFullScreen, because the state change that call causes makes changeEvent
    // overwrite windowStateBits with the full-screen bits.
    savedWindowState = windowStateBits;
    showFullScreen();
    btnInfo->hide();
}

void MainWindow::toNormalScreen() {
    stackedWidget->setCurrentIndex(0);
    fullPlayerLayout->removeWidget(playerView);
    playerLayout->addWidget(playerView);
    // Compared as whole values: a saved maximized state (0x02) comes back maximized, while a mix
    // such as maximized with minimized matches neither value and comes back as a normal window.
    if (savedWindowState == Qt::WindowMaximized)
        showMaximized();
    else if (savedWindowState == Qt::WindowFullScreen)
        showFullScreen();
    else
        showNormal();
    btnInfo->show();
}

void MainWindow::showInformationDlg() {
    // Any open copy is dropped first, so at most one information box exists at a time.
    dropOverlay(informationDlg);
    informationDlg = new InformationDialog(this);
    connect(informationDlg, SIGNAL(sigOk()), this, SLOT(hideInformationDlg()));
    placeOverlay(informationDlg);
}

void MainWindow::hideInformationDlg() {
    dropOverlay(informationDlg);
    informationDlg = nullptr;
}

void MainWindow::placeOverlay(QWidget* overlay) {
    // Covers the whole window at its current size; resizeEvent keeps it covered afterwards.
    overlay->setGeometry(0, 0, width(), height());
    overlay->show();
}

bool MainWindow::conversionSupported() {
    if (EncodeManager::instance()->getIs2160x1080Enable()) return true;
    // The warning has no parent and is a modal box rather than an overlay; saving and uploading
    // both stop here when the check fails.
    DialogHook::message(nullptr, QMessageBox::Warning, QString(),
                        tr("This computer can't support the min 2160x1080 resolution 360 video "
                           "format conversion."),
                        QMessageBox::Ok);
    return false;
}

void MainWindow::showConversionDlg() {
    if (!conversionSupported()) return;
    dropOverlay(conversionDlg);
    conversionDlg = new ConversionDialog(this, &conversions);
    connect(conversionDlg, SIGNAL(sigCancel()), this, SLOT(hideConversionDlg()));
    placeOverlay(conversionDlg);
}

void MainWindow::hideConversionDlg() {
    dropOverlay(conversionDlg);
    conversionDlg = nullptr;
}

void MainWindow::showWaitingView() {
    // An existing waiting view is shown again rather than rebuilt, unlike the dialogs.
    if (!waitingView) waitingView = new WaitingView(this);
    waitingView->show();
}

void MainWindow::hideWaitingView() {
    dropOverlay(waitingView);
    waitingView = nullptr;
}

void MainWindow::showUploadDlg() {
    if (!conversionSupported()) return;
    dropOverlay(uploadDlg);
    uploadDlg = new UploadDialog(&conversions, this);
    connect(uploadDlg, SIGNAL(sigCancel()), this, SLOT(hideUploadDlg()));
    placeOverlay(uploadDlg);
}

void MainWindow::hideUploadDlg() {
    dropOverlay(uploadDlg);
    uploadDlg = nullptr;
}

bool MainWindow::anyOverlayOpen() const {
    return informationDlg || conversionDlg || waitingView || uploadDlg;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    for (QWidget* overlay : {(QWidget*)informationDlg, (QWidget*)conversionDlg,
                             (QWidget*)waitingView, (QWidget*)uploadDlg}) {
        if (overlay) overlay->setGeometry(0, 0, width(), height());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    // Recorded on every state change, so toFullScreen can save the state the window had before it.
    if (event->type() == QEvent::WindowStateChange) windowStateBits = int(windowState());
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // While a message box is open (a broken file's warning) no key changes the file, so a
    // step through broken files cannot stack one warning on another.
    if (!anyOverlayOpen() && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) &&
        event->type() == QEvent::KeyPress && watched->qt_metacast("QWidgetWindow")) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down)
            fileListView->changeNextFile();
        else if (key == Qt::Key_Up)
            fileListView->changePrevFile();
    }
    // The key is not consumed, so the focused widget still receives Up and Down.
    return QMainWindow::eventFilter(watched, event);
}
