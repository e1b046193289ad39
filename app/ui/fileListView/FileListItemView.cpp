/*
 * One row of the file list. init fills the name and date cells and queues a LoadDurationTask on
 * the global pool; its result returns through sigDurationLoaded, queued to durationLoaded, which
 * fills the duration cell. Each cell's text is elided to the cell's maximum width and redone by
 * resizeContent whenever the list's columns change. A press first emits sigViewSelect for the list
 * to handle, then turns the row red; a double click asks for playback.
 */
#include "FileListItemView.h"

#include <cmath>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include "FontStyle.h"
#include "LoadDurationTask.h"

namespace {
const int kElideMargin = 9;
const char* const kNormalStyle = "color: rgb(255, 255, 255);";
const char* const kSelectedStyle = "color: rgb(255, 0, 0);";
const QColor kBorderColour(153, 153, 153);
}  // namespace

FileListItemView::FileListItemView(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    const QFont font = FontStyle::font(ui.lblName->font(), 13, 11);
    for (QLabel* label : {ui.lblName, ui.lblDuration, ui.lblDate}) label->setFont(font);
    // Queued, so durationLoaded runs from the event loop after the emit rather than inside it.
    connect(this, SIGNAL(sigDurationLoaded(double)), this, SLOT(durationLoaded(double)),
            Qt::QueuedConnection);
}

void FileListItemView::init(QString filePath) {
    path = filePath;
    const QFileInfo info(path);
    showElided(ui.lblName, info.fileName(), ui.widget);
    // A fixed locale keeps the date text the same whatever the system locale is.
    date = QLocale(QLocale::English).toString(info.lastModified(), "yyyy/MM/dd hh:mm");
    showElided(ui.lblDate, date, ui.widget_3);
    setViewSelect(false);
    // The duration cell stays empty until the task's result arrives.
    QThreadPool::globalInstance()->start(new LoadDurationTask(this, path));
}

void FileListItemView::setViewSelect(bool select) {
    selected = select;
    const QString style = selected ? kSelectedStyle : kNormalStyle;
    for (QLabel* label : {ui.lblName, ui.lblDuration, ui.lblDate}) {
        // Setting an equal style sheet still re-polishes the label: costly over many rows.
        if (label->styleSheet() != style) label->setStyleSheet(style);
    }
}

bool FileListItemView::isViewSelected() const { return selected; }

QString FileListItemView::getPath() { return path; }

void FileListItemView::resizeContent(int nameWidth, int durationWidth, int dateWidth) {
    ui.widget->setFixedWidth(nameWidth);
    ui.widget_2->setFixedWidth(durationWidth);
    ui.widget_3->setFixedWidth(dateWidth);
    showElided(ui.lblName, QFileInfo(path).fileName(), ui.widget);
    // Before the duration has arrived the cell is left empty rather than given an elided empty
    // string.
    if (!duration.isEmpty()) showElided(ui.lblDuration, duration, ui.widget_2);
    showElided(ui.lblDate, date, ui.widget_3);
}

QString FileListItemView::durationText(double seconds) {
    // Infinite, NaN and negative values show as zero. 125.6 rounds to 126 and gives "02 : 06";
    // 3725 gives "62 : 05".
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long long s = std::llround(seconds);
    return QString::asprintf("%02lld : %02lld", s / 60, s % 60);
}

// The cells' right and bottom borders, 1 px grey. Drawn here rather than by a style sheet, which
// gives each of a row's widgets style data of its own: about a quarter of a row's memory.
void FileListItemView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(kBorderColour);
    for (const QWidget* cell : {ui.widget, ui.widget_2, ui.widget_3}) {
        const QRect r = cell->geometry();
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void FileListItemView::mousePressEvent(QMouseEvent* event) {
    // The list handles the signal first (it may clear other rows or drop this one); only then does
    // this row turn red, and a row already red is not restyled.
    emit sigViewSelect(this);
    if (!selected) setViewSelect(true);
    event->accept();
}

void FileListItemView::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    emit sigViewPlay();
}

void FileListItemView::durationLoaded(double _duration) {
    duration = durationText(_duration);
    showElided(ui.lblDuration, duration, ui.widget_2);
}

void FileListItemView::showElided(QLabel* label, const QString& text, QWidget* cell) {
    // lblName's font stands for all three labels, which share one font since the constructor.
    const QFontMetrics metrics(ui.lblName->font());
    // maximumWidth is what resizeContent fixed: a cell 200 wide elides its text to 191 px with a
    // trailing ellipsis.
    const int width = cell->maximumWidth() - kElideMargin;
    label->setText(metrics.elidedText(text, Qt::ElideRight, width));
}
