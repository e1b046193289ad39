/*
 * Builds the trip-data strip and keeps it in step with the player. A new video refills the list
 * and redraws the graph, each queued record updates the values, speed digits, compass and play
 * bar, and a failed open resets everything. The graph's y range is never kept as QCustomPlot
 * computes it: every range change passes through setRange, which widens it to whole hundreds and
 * writes the five axis labels. plot() zeroes the stored bounds first, so each new list starts from
 * a range that contains 0.
 */
#include "InfoView.h"

#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QImage>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVector>

#include "EmbeddedResource.h"
#include "FontStyle.h"
#include "RavlixPlayer.h"
#include "ScreenPicture.h"

static void initInfoViewResources() { RV_INIT_RESOURCE_ONCE(infoView); }

namespace {

const QColor kAxisColors[3] = {QColor(253, 240, 80), QColor(106, 155, 231), QColor(164, 227, 144)};
const char* const kCompass = ":/image/infoView/icon_compass.png";

// int(value / 100) x 100 moved one hundred outward, truncating toward zero.
double widenedBound(double value, int outward) {
    // Example: 234 outward 1 gives 200 + 100 = 300; -234 outward -1 gives -200 - 100 = -300; 200
    // itself also gives 300.
    return double(int(value / 100) * 100 + outward * 100);
}

}  // namespace

InfoView::InfoView(QWidget* parent) : QWidget(parent) {
    // Registers the embedded pictures before the first one below is loaded.
    initInfoViewResources();
    setupUi(this);
    setupFont();
    // Loaded once at the screen's ratio; updateDirection turns copies of it, never the stored
    // picture.
    compassRose = ScreenPicture::load(kCompass, qGuiApp->devicePixelRatio());
    lblCompass->setPixmap(QPixmap::fromImage(compassRose));
    lblPointer->setPixmap(ScreenPicture::pixmap(":/image/infoView/icon_pointer.png"));
    label_9->setPixmap(ScreenPicture::pixmap(":/image/playerView/icon_no_gps.png"));
    // Kept so that resetTripData can restore the form's labels after setRange has overwritten
    // them.
    for (const QLabel* text : axisLabels()) firstAxisLabels << text->text();

    player = RavlixPlayer::currentPlayer();
    connect(player, &RavlixPlayer::sigVideoChanged, this, &InfoView::updateAllGyroList);
    // Queued, so each record is handled from this thread's event loop after the emitting call has
    // returned.
    connect(player, &RavlixPlayer::sigGyroInfoUpdated, this, &InfoView::gyroInfoUpdated,
            Qt::QueuedConnection);
    connect(player, &RavlixPlayer::sigOpenFailed, this, &InfoView::resetTripData);

    customPlot = new QCustomPlot(plotWidget);
    customPlot->installEventFilter(this);
    // Connected before plot() so that the first drawing already fills the axis labels through
    // setRange.
    connect(customPlot->yAxis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
            &InfoView::setRange);
    plotLayout->addWidget(customPlot);
    // Taken before plot() changes the range; resetTripData restores it.
    firstValueRange = customPlot->yAxis->range();
    plot();

    playBar = new QWidget(plotWidget);
    playBar->setStyleSheet("background: rgb(141, 217, 182);");

    // Page 1, the one shown without a valid location, until a record says otherwise.
    stackedWidget->setCurrentIndex(1);
    // A unit change redraws the current speed in the chosen unit.
    connect(buttonGroup, &QButtonGroup::idClicked, this, &InfoView::updateSpeed);
}

int InfoView::wholeNumber(float value) {
    const double v = double(value);
    // The bounds lie one past the int range on each side: int(v) truncates toward zero (-3.7 gives
    // -3), and anything that would truncate outside int gives 0 instead.
    if (!std::isfinite(v) || v >= double(std::numeric_limits<int>::max()) + 1.0 ||
        v <= double(std::numeric_limits<int>::min()) - 1.0)
        return 0;
    return int(v);
}

void InfoView::setupFont() {
    const QFont font = FontStyle::font(label->font(), 14, 12);
    for (QLabel* text : {label, label_2, label_3, lblGSensorX, lblGSensorY, lblGSensorZ, label_4,
                         label_5, label_6, label_7, label_8})
        text->setFont(font);
}

// 1. arrays of keys and values, 2. fresh graphs and range, 3. one graph per
// axis (each rescale widens the stored range), 4.-5. layout and axes, 6. draw.
void InfoView::plot() {
    const int n = gyroInfoList.size();
    QVector<double> keys(n), values[3];
    for (auto& axis : values) axis.resize(n);
    for (int i = 0; i < n; ++i) {
        const GyroInfo& info = gyroInfoList[i];
        // Keys are record indexes, so the x axis counts records, 0 to n.
        keys[i] = i;
        values[0][i] = info.gSensorX;
        values[1][i] = info.gSensorY;
        values[2][i] = info.gSensorZ;
    }

    customPlot->clearGraphs();
    // Zeroed before the rescales so setRange widens from 0: the stored range always holds 0, and
    // data from -50 to 234 ends at -100..300.
    rangeMax = 0;
    rangeMin = 0;
    for (int axis = 0; axis < 3; ++axis) {
        QCPGraph* graph = customPlot->addGraph();
        graph->setPen(QPen(kAxisColors[axis], 1));
        graph->setData(keys, values[axis], true);
        // Fits the axes to this graph's data alone; setRange keeps the union of all three, since
        // it never narrows.
        graph->rescaleAxes(false);
    }

    QCPAxisRect* rect = customPlot->axisRect(0);
    rect->setAutoMargins(QCP::msNone);
    rect->setMargins(QMargins(0, 5, 0, 5));
    rect->setBackground(QBrush(QColor(51, 51, 51)));

    // Replaces the x range the rescales left, so the records fill the width from key 0 to n.
    customPlot->xAxis->setRange(0, n);
    for (QCPAxis* axis : {customPlot->xAxis, customPlot->yAxis}) {
        axis->setBasePen(QPen(Qt::white, 1));
        axis->setTicks(false);
    }
    customPlot->xAxis->grid()->setVisible(false);
    customPlot->yAxis->grid()->setPen(QPen(Qt::black, 0.5));
    customPlot->yAxis->grid()->setZeroLinePen(QPen(Qt::black, 0.5));
    customPlot->replot();
}

void InfoView::setRange(QCPRange range) {
    // If the call below emits rangeChanged again, the bounds it brings equal the stored ones, so
    // nothing widens a second time.
    if (range.lower < rangeMin) rangeMin = widenedBound(range.lower, -1);
    if (range.upper > rangeMax) rangeMax = widenedBound(range.upper, 1);
    customPlot->yAxis->setRange(rangeMin, rangeMax);

    // Top to bottom: the two bounds and three evenly spaced whole numbers between them; for
    // -300..300 they read 300, 150, 0, -150, -300.
    label_4->setText(QString::number(rangeMax, 'g', 6));
    label_5->setText(QString::number(int((3 * rangeMax + rangeMin) * 0.25)));
    label_6->setText(QString::number(int((rangeMax + rangeMin) * 0.5)));
    label_7->setText(QString::number(int((3 * rangeMin + rangeMax) * 0.25)));
    label_8->setText(QString::number(rangeMin, 'g', 6));
}

void InfoView::updateAllGyroList() {
    // Cleared so that updateSpeed draws nothing until the new file's first record.
    currentGyroInfo = nullptr;
    gyroInfoList = player->getAllGyroInfo();
    plot();
    // Page 0 while the file has records, otherwise page 1.
    stackedWidget->setCurrentIndex(gyroInfoList.isEmpty() ? 1 : 0);
}

void InfoView::resetTripData() {
    gyroInfoList = GyroInfoList();
    currentGyroInfo = nullptr;
    {
        // Blocks rangeChanged so that restoring the first range neither widens it nor rewrites the
        // labels through setRange.
        const QSignalBlocker keepLabels(customPlot->yAxis);
        customPlot->yAxis->setRange(firstValueRange);
    }
    plot();
    const QList<QLabel*> labels = axisLabels();
    // Done after plot(), so these texts are the ones left; value() gives an empty text for a label
    // without a stored one.
    for (int i = 0; i < labels.size(); ++i) labels[i]->setText(firstAxisLabels.value(i));
    for (QLabel* value : {lblGSensorX, lblGSensorY, lblGSensorZ}) value->setText("0");
    for (QLabel* digit : {lblHundredNum, lblTenNum, lblNum}) digit->setPixmap(getNumberIcon(0));
    lblCompass->setPixmap(QPixmap::fromImage(compassRose));
    playBar->hide();
    stackedWidget->setCurrentIndex(1);
}

QList<QLabel*> InfoView::axisLabels() const {
    return {label_4, label_5, label_6, label_7, label_8};
}

void InfoView::gyroInfoUpdated(int, SharedGyroInfo gyroInfo) {
    // A null record changes nothing, and the last one shown stays.
    if (!gyroInfo) return;
    currentGyroInfo = std::move(gyroInfo);
    // Page 0 needs a valid location; the speed, compass and play bar are still updated while page
    // 1 shows.
    stackedWidget->setCurrentIndex(currentGyroInfo->isLocationValid() ? 0 : 1);
    updateGSensorText();
    updateSpeed();
    updateDirection();
    drawPlayBar();
}

void InfoView::updateGSensorText() {
    lblGSensorX->setText(QString::number(currentGyroInfo->gSensorX));
    lblGSensorY->setText(QString::number(currentGyroInfo->gSensorY));
    lblGSensorZ->setText(QString::number(currentGyroInfo->gSensorZ));
}

void InfoView::updateSpeed() {
    if (!currentGyroInfo) return;
    const float speed = currentGyroInfo->speed;
    // 0.62 converts km/h to mph; wholeNumber truncates, so 99.9 km/h shows 0, 9, 9.
    const int v = wholeNumber(btnKmh->isChecked() ? speed : speed * 0.62f);
    // Only three digits: 1234 shows 2, 3, 4; a negative speed gives negative remainders, which
    // getNumberIcon shows as 0.
    lblHundredNum->setPixmap(getNumberIcon(v / 100 % 10));
    lblTenNum->setPixmap(getNumberIcon(v / 10 % 10));
    lblNum->setPixmap(getNumberIcon(v % 10));
}

QPixmap InfoView::getNumberIcon(int digit) {
    // Built on the first call and kept for the program's life; index d holds the picture of d.
    static const QVector<QPixmap> icons = [] {
        QVector<QPixmap> loaded;
        for (int d = 0; d <= 9; ++d)
            loaded.append(ScreenPicture::pixmap(QString(":/image/infoView/icon_%1.png").arg(d)));
        return loaded;
    }();
    // Anything outside 1..9, negative remainders included, gives the picture of 0.
    return icons[digit >= 1 && digit <= 9 ? digit : 0];
}

void InfoView::updateDirection() {
    // Any whole number a file gives, brought within one turn before the arithmetic.
    const int heading = wholeNumber(currentGyroInfo->direction) % 360;
    const QImage& rose = compassRose;
    QTransform turn;
    // The rose turns against the heading: 90 turns it by 270, one quarter back; -90 % 360 stays
    // -90, and turning by 450 equals turning by 90.
    turn.rotate(360 - heading);
    const QImage turned = rose.transformed(turn, Qt::FastTransformation);
    // The turned image's bounding box grows for angles off a right angle; cutting the rose's size
    // from its centre keeps the picture centred and its size fixed.
    const QRect cut((turned.width() - rose.width()) / 2, (turned.height() - rose.height()) / 2,
                    rose.width(), rose.height());
    lblCompass->setPixmap(QPixmap::fromImage(turned.copy(cut)));
}

void InfoView::drawPlayBar() {
    const int n = gyroInfoList.size();
    // With fewer than two records there is no bar.
    if (!currentGyroInfo || n < 2) {
        playBar->hide();
        return;
    }
    // Found by identity, so a record of another list gives -1 and hides the bar below.
    const int i = gyroInfoList.indexOf(currentGyroInfo.get());
    // Example: record 50 of 100 on a 400-pixel graph gives 199; record 0 gives -1, so the first
    // record shows no bar.
    const int x = int(double(i) / n * customPlot->width() - 1);
    if (x <= 0) {
        playBar->hide();
        return;
    }
    // From 5 down to the height less 5, matching the axis rect's top and bottom margins set in
    // plot().
    playBar->setGeometry(x, 5, 1, customPlot->height() - 10);
    playBar->show();
    playBar->raise();
}

// The cursor's x depends on the graph's width, so a resize moves it.
void InfoView::resizeEvent(QResizeEvent*) { drawPlayBar(); }

bool InfoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == customPlot && event->type() == QEvent::Resize)
        return static_cast<QResizeEvent*>(event)->size().isEmpty();
    return QWidget::eventFilter(watched, event);
}
