/*
 * Lists one folder's video files as rows under a header with resizable columns. A scan runs on the
 * global pool and its names arrive in setFiles through a queued signal; setFiles stores the folder
 * in the settings, builds the first 48 rows and starts the lens-circle search on up to five files.
 * When the search ends the waiting view closes and the remaining rows are built 24 per event-loop
 * turn. rows and listing stay paired by index, and dropRow removes a vanished file from both.
 * Selection, stepping and play, save and upload requests all leave as signals.
 */
#include "FileListView.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include "DialogHook.h"
#include "EmbeddedResource.h"
#include "FileDialog.h"
#include "FileListHeader.h"
#include "FileListItemView.h"
#include "FirstFrameReader.h"
#include "FontStyle.h"
#include "RavlixPlayer.h"
#include "ScanDirTask.h"
#include "StandardDpiStyle.h"

static void initFileListResources() { RV_INIT_RESOURCE_ONCE(fileListView); }

namespace {
const char* const kLastDirKey = "LAST_DIR_PATH";
const int kHeaderHeight = 28;
const int kRowHeight = 24;
const int kMinContentWidth = 455;
// The lens circle is searched in the first frames of the first five files at most.
const int kCircleCandidates = 5;
// Rows built at once for a listing (more than any window shows); the rest are built once the
// circle search has ended, kRowBatch per event-loop turn.
const int kFirstRows = 48;
const int kRowBatch = 24;
}  // namespace

FileListView::FileListView(QWidget* parent)
    : QWidget(parent),
      rowTimer(new QTimer(this)),
      circleSearch([this](const QString& path, std::shared_ptr<const std::atomic<bool>>) {
          // The shared atomic flag the search passes is not looked at; the reading goes to
          // getVideoImage, which a subclass may override.
          return getVideoImage(path);
      }) {
    initFileListResources();
    ui.setupUi(this);
    // Single-shot with no interval: each start runs addRowBatch once on the next event-loop turn,
    // and addRowBatch starts it again while rows are still missing.
    rowTimer->setSingleShot(true);
    rowTimer->setInterval(0);
    const QFont font = FontStyle::font(ui.label->font(), 14, 13);
    for (QLabel* label : {ui.label, ui.label_2, ui.label_3}) label->setFont(font);
    trackMouse();
    ui.headerWidget->attach(this, ui.scrollArea, {ui.widget_2, ui.widget_3, ui.widget_4},
                            {ui.line, ui.line_2, ui.line_3});
    for (QScrollBar* bar :
         {ui.scrollArea->verticalScrollBar(), ui.scrollArea->horizontalScrollBar()}) {
        // One style per bar, parented to it, so each is deleted with its bar.
        auto* style = new StandardDpiStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
    connectAll();
    // Hidden, yet still enabled and disabled along with the save button.
    ui.btnYouTube->hide();
}

FileListView::~FileListView() {
    // Rows are deleted explicitly; the file dialog was made without a parent, so it has to be
    // deleted here too.
    rows.deleteAllObjsAndReset();
    delete fileDialog;
}

QString FileListView::settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/setting.ini";
}

void FileListView::trackMouse() {
    const QList<QWidget*> tracked = {this,
                                     ui.contentWidget,
                                     ui.scrollArea,
                                     ui.scrollAreaContents,
                                     ui.headerWidget,
                                     ui.widget_2,
                                     ui.widget_3,
                                     ui.widget_4,
                                     ui.label,
                                     ui.label_2,
                                     ui.label_3,
                                     ui.widget,
                                     ui.btnFile,
                                     ui.btnSave,
                                     ui.btnYouTube};
    for (QWidget* widget : tracked) widget->setMouseTracking(true);
}

void FileListView::connectAll() {
    // A vertical scroll carries the header and background with it so the header stays at the
    // visible top; a horizontal scroll moves only the background.
    connect(ui.scrollArea->verticalScrollBar(), SIGNAL(valueChanged(int)), this,
            SLOT(relayoutContent(int)));
    connect(ui.scrollArea->horizontalScrollBar(), SIGNAL(valueChanged(int)), this,
            SLOT(relayoutBackground(int)));
    connect(ui.btnFile, SIGNAL(clicked()), this, SLOT(btnFileClicked()));
    connect(ui.btnSave, SIGNAL(clicked()), this, SLOT(btnSaveClicked()));
    connect(ui.btnYouTube, SIGNAL(clicked()), this, SLOT(btnYouTubeClicked()));
    // Only a player existing at construction time is followed; without one, the save and upload
    // buttons are never enabled by videoChanged.
    if (RavlixPlayer* player = RavlixPlayer::currentPlayer()) {
        connect(player, SIGNAL(sigVideoChanged()), this, SLOT(videoChanged()));
        connect(player, SIGNAL(sigOpenFailed(int)), this, SLOT(videoError(int)));
    }
    connect(this, SIGNAL(sigScanDirFinish(QString, QStringList)), this,
            SLOT(setFiles(QString, QStringList)), Qt::QueuedConnection);
    connect(rowTimer, SIGNAL(timeout()), this, SLOT(addRowBatch()));
    connect(&circleSearch, &LensCircleSearch::finished, this, &FileListView::endCircleChain);
    connect(ui.headerWidget, &FileListHeader::columnsResized, this, &FileListView::resizeContent);
}

void FileListView::init() {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    currentDir = settings.value(kLastDirKey, QString()).toString();
    // No stored folder means no scan and an empty list at start.
    if (!currentDir.isEmpty()) startScan(currentDir);
}

void FileListView::changeDir(QString dirPath) {
    if (!dirPath.isEmpty()) startScan(dirPath);
}

void FileListView::startScan(const QString& dirPath) {
    emit sigShowWaitingView();
    QThreadPool::globalInstance()->start(new ScanDirTask(this, dirPath));
}

void FileListView::setFiles(QString dirPath, QStringList videos) {
    // A folder gone since the scan (a card pulled) counts as holding nothing.
    if (videos.isEmpty() || !QDir(dirPath).exists()) {
        // The previous listing and its rows stay as they were; only the waiting view goes.
        showNoVideos();
        return;
    }
    // The settings are written only when the folder changes, after creating the folder that holds
    // the settings file.
    if (dirPath != currentDir) {
        currentDir = dirPath;
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(kLastDirKey, dirPath);
    }
    emit sigChangeDir();
    // The background and header go back to the content's top left for the new rows.
    ui.bgWidget->move(0, 0);
    ui.headerWidget->setGeometry(0, 0, ui.headerWidget->totalWidth(), ui.headerWidget->height());
    ui.headerWidget->raise();
    rebuildRows(videos);
    sizeContent();
    // Both stay disabled until the player reports a loaded video through videoChanged.
    ui.btnSave->setEnabled(false);
    ui.btnYouTube->setEnabled(false);
    QStringList candidates;
    // At most the first five names: a listing of three gives three candidates.
    for (const QString& name : videos.mid(0, kCircleCandidates))
        candidates << currentDir + "/" + name;
    circleSearch.start(candidates);
}

void FileListView::showNoVideos() {
    emit sigHideWaitingView();
    DialogHook::message(nullptr, QMessageBox::Warning, QString(), tr("No Valid Video files."),
                        QMessageBox::Ok);
}

void FileListView::rebuildRows(const QStringList& videos) {
    rows.deleteAllObjsAndReset();
    // Its row has just been deleted.
    selected = nullptr;
    listing = videos;
    addRows(kFirstRows);
}

void FileListView::addRowBatch() {
    addRows(kRowBatch);
    // Example: with 100 names and 72 rows built, the timer runs once more for rows 72 to 95, then
    // once for the last four.
    if (int(rows.size()) < listing.size()) rowTimer->start();
}

void FileListView::addRows(int count) {
    // With 100 names, 48 rows built and a count of 24, rows 48 to 71 are built.
    const int end = std::min(int(listing.size()), int(rows.size()) + count);
    for (int i = int(rows.size()); i < end; ++i) {
        auto* row = new FileListItemView(ui.scrollAreaContents);
        row->setMouseTracking(true);
        connect(row, SIGNAL(sigViewSelect(FileListItemView*)), this,
                SLOT(changeSelectFile(FileListItemView*)));
        connect(row, SIGNAL(sigViewPlay()), this, SLOT(playSelectFile()));
        row->init(currentDir + "/" + listing[i]);
        sizeRow(row);
        // Row i sits at 28 + 24 * i, so row 0 starts right under the 28-pixel header.
        row->setGeometry(0, kHeaderHeight + kRowHeight * i, ui.headerWidget->totalWidth(),
                         kRowHeight);
        row->show();
        rows.append(row);
    }
}

QImage FileListView::getVideoImage(QString path) { return FirstFrameReader::halfSize(path); }

void FileListView::endCircleChain(int result, int centerX, int centerY, int radius) {
    emit sigCircleChecked(result, centerX, centerY, radius);
    emit sigHideWaitingView();
    // If the first 48 rows already cover the listing, the batch adds nothing and the timer stops
    // there.
    rowTimer->start();
}

void FileListView::changeSelectFile(FileListItemView* view) {
    // Pressing the row already selected reloads nothing and sends sigCheckError instead.
    if (view == selected) {
        emit sigCheckError();
        return;
    }
    if (!QFileInfo::exists(view->getPath())) {
        // A vanished file loses its row and no file change is sent.
        dropRow(view);
        return;
    }
    selected = view;
    for (FileListItemView* row : rows) {
        // The pressed row marks itself red after this returns; stepSelection marks its row before
        // calling.
        if (row != view && row->isViewSelected()) row->setViewSelect(false);
    }
    scrollToRow(view);
    emit sigChangeFile(view->getPath());
}

void FileListView::scrollToRow(FileListItemView* row) {
    QScrollBar* vertical = ui.scrollArea->verticalScrollBar();
    const QScrollBar* horizontal = ui.scrollArea->horizontalScrollBar();
    const int v = vertical->value(), area = ui.scrollArea->height();
    const int hb = horizontal->minimum() < horizontal->maximum() ? horizontal->height() : 0;
    const int y = row->y();
    // A row above the visible area, or under the header, scrolls to sit right under the header.
    if (y < v + kHeaderHeight) {
        vertical->setValue(std::max(0, y - kHeaderHeight));
    } else if (v + area - hb < y + kRowHeight) {
        // Whole rows: the first row shown starts right under the header.
        const int value = y + kRowHeight - area + hb;
        vertical->setValue(value < 1 ? 0 : (value + kRowHeight - 1) / kRowHeight * kRowHeight);
    }
}

void FileListView::changeNextFile() { stepSelection(1); }

void FileListView::changePrevFile() { stepSelection(-1); }

// Steps with wrap-around over the built rows only: with 5 rows, stepping forward from the last
// gives the first. Each row met whose file has vanished is dropped and the index found again,
// since dropRow shifts the rows. The loop stops at the selected row when no other remains, and
// changeSelectFile then sends sigCheckError.
void FileListView::stepSelection(int step) {
    if (rows.empty() || !selected) return;
    FileListItemView* next = nullptr;
    do {
        if (next) dropRow(next);
        const int count = int(rows.size());
        const int at = int(std::find(rows.begin(), rows.end(), selected) - rows.begin());
        next = rows[(at + step + count) % count];
    } while (next != selected && !QFileInfo::exists(next->getPath()));
    next->setViewSelect(true);
    changeSelectFile(next);
}

void FileListView::dropRow(FileListItemView* row) {
    const auto at = std::find(rows.begin(), rows.end(), row);
    // rows are built in listing order, so a row's index is also its name's index in listing.
    const int index = int(at - rows.begin());
    rows.erase(at);
    listing.removeAt(index);
    row->hide();
    row->deleteLater();  // it may be pressed: its press handler runs on after the selection
    // Every row below moves up by one row height to close the gap.
    for (int i = index; i < int(rows.size()); ++i) rows[i]->move(0, kHeaderHeight + kRowHeight * i);
    sizeContent();
}

void FileListView::playNextFile() {
    changeNextFile();
    emit sigPlayFile();
}

void FileListView::playSelectFile() { emit sigPlayFile(); }

void FileListView::btnFileClicked() {
    emit sigPauseFile();
    // The previous dialog may still be handling its own signal, so it is deleted later.
    if (fileDialog) fileDialog->deleteLater();
    fileDialog = new FileDialog(currentDir, nullptr);
    connect(fileDialog, SIGNAL(sigChangeDir(QString)), this, SLOT(changeDir(QString)));
    connect(fileDialog, SIGNAL(sigCancel()), this, SLOT(hideFileDialog()));
    fileDialog->setWindowFlags(fileDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    fileDialog->setWindowModality(Qt::ApplicationModal);
    fileDialog->show();
    // Centred on the main window, not at the screen's corner.
    const QRect around = window()->frameGeometry();
    fileDialog->move(around.center() - fileDialog->rect().center());
}

void FileListView::hideFileDialog() {
    if (!fileDialog) return;
    fileDialog->hide();
    // Cleared so that the destructor and the next click do not touch it.
    fileDialog->deleteLater();
    fileDialog = nullptr;
}

void FileListView::btnSaveClicked() {
    emit sigPauseFile();
    RavlixPlayer* player = RavlixPlayer::currentPlayer();
    // Playback is paused in any case; a save is asked for only when the player has a file.
    if (player && !player->getFilePath().isEmpty()) emit sigSaveFile();
}

void FileListView::btnYouTubeClicked() {
    emit sigPauseFile();
    RavlixPlayer* player = RavlixPlayer::currentPlayer();
    if (player && !player->getFilePath().isEmpty()) emit sigUploadFile();
}

void FileListView::videoChanged() {
    ui.btnSave->setEnabled(true);
    ui.btnYouTube->setEnabled(true);
}

void FileListView::videoError(int error) {
    Q_UNUSED(error);  // any failure disables both: the code does not matter here
    ui.btnSave->setEnabled(false);
    ui.btnYouTube->setEnabled(false);
}

void FileListView::relayoutContent(int value) {
    ui.bgWidget->move(ui.bgWidget->x(), value);
    // The header and background follow the vertical scroll value so they stay at the visible top;
    // raising them keeps them over the rows, with the column markers over the header.
    ui.headerWidget->setGeometry(0, value, ui.headerWidget->totalWidth(),
                                 ui.headerWidget->height());
    ui.bgWidget->raise();
    ui.headerWidget->raise();
    for (QLabel* line : {ui.line, ui.line_2, ui.line_3}) line->raise();
}

void FileListView::relayoutBackground(int value) { ui.bgWidget->move(value, ui.bgWidget->y()); }

void FileListView::resizeContent() {
    ui.headerWidget->applyWidths();
    for (FileListItemView* row : rows) sizeRow(row);
    sizeContent();
    if (selected) scrollToRow(selected);
}

// Example: viewport 200 high and 20 rows give rowsBottom 508, 308 beyond the viewport; 308 % 24 is
// 20, so 4 px of padding make the height 512 and the scroll maximum 312, exactly 13 rows. Content
// that fits in the viewport gets no padding.
void FileListView::sizeContent() {
    const int width = std::max(ui.headerWidget->totalWidth(), kMinContentWidth);
    // The width first: it decides whether the horizontal scroll bar takes height from the view.
    ui.scrollAreaContents->resize(width, ui.scrollAreaContents->height());
    const int rowsBottom = kHeaderHeight + kRowHeight * int(listing.size());
    const int beyond = rowsBottom - ui.scrollArea->viewport()->height();
    const int padding = beyond > 0 ? (kRowHeight - beyond % kRowHeight) % kRowHeight : 0;
    ui.scrollAreaContents->resize(width, rowsBottom + padding);
    ui.headerWidget->placeMarkers();
}

void FileListView::sizeRow(FileListItemView* row) {
    // Every row is as wide as all the columns together, and its cells follow the header's three
    // widths.
    row->setFixedWidth(ui.headerWidget->totalWidth());
    row->resizeContent(ui.headerWidget->nameWidth(), ui.headerWidget->durationWidth(),
                       ui.headerWidget->dateWidth());
}
