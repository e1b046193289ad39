// Draws the trip-data panel's pictures into resources/image/...
// Usage: draw_pictures <resources folder>
//
// 1. digits 0-9, white on transparent, 36x58;
// 2. the unit buttons "km/h" and "mph", white and red, 66x36;
// 3. the compass rose (110x110) and the pointer above it (40x40);
// 4. the no-GPS picture (130x130);
// 5. the player panel's and the view-mode bar's pictures (PlayerPictures.cpp).
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "PictureFiles.h"
#include "PlayerPictures.h"

namespace {

using PictureFiles::canvas;
using PictureFiles::save;

const QColor kWhite(255, 255, 255);
const QColor kRed(220, 40, 40);
const QColor kGrey(120, 120, 120);

// Centres value in the whole w-by-h canvas at the given pixel size; used for both the digits and
// the unit labels.
QImage text(int w, int h, const QString& value, int pixels, const QColor& color) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(PictureFiles::font(PictureFiles::Face::Western, pixels));
    p.setPen(color);
    p.drawText(PictureFiles::area(image), Qt::AlignCenter, value);
    return image;
}

QImage compass() {
    QImage image = canvas(110, 110);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre lets the ticks be drawn by rotation and the letters by polar
    // offsets.
    p.translate(55, 55);
    p.setPen(QPen(kWhite, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 52, 52);
    // Twelve ticks 30° apart: at multiples of 90 they run from radius 52 in to 44, the others only
    // to 48.
    for (int deg = 0; deg < 360; deg += 30) {
        // save and restore undo each rotation, so every tick rotates from the unrotated frame
        // instead of accumulating.
        p.save();
        p.rotate(deg);
        p.drawLine(QPointF(0, -52), QPointF(0, deg % 90 == 0 ? -44 : -48));
        p.restore();
    }
    p.setFont(PictureFiles::font(PictureFiles::Face::Western, 14));
    const char* names[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        const double a = qDegreesToRadians(90.0 * i);
        // Angle 0 gives (0, -36), the top, for N; 90° gives (36, 0), the right, for E; each letter
        // is centred in a 20x20 box there, with N in red.
        const QPointF at(36 * std::sin(a), -36 * std::cos(a));
        p.setPen(i == 0 ? kRed : kWhite);
        p.drawText(QRectF(at.x() - 10, at.y() - 10, 20, 20), Qt::AlignCenter, names[i]);
    }
    return image;
}

QImage pointer() {
    QImage image = canvas(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(20, 2);
    arrow.lineTo(34, 36);
    arrow.lineTo(20, 28);
    arrow.lineTo(6, 36);
    arrow.closeSubpath();
    // Filled before the outline so the white 1.5 px edge stays on top; the tip is (20, 2) and the
    // notch (20, 28).
    p.fillPath(arrow, kRed);
    p.setPen(QPen(kWhite, 1.5));
    p.drawPath(arrow);
    return image;
}

QImage noGps() {
    QImage image = canvas(130, 130);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGrey, 6));
    p.drawEllipse(QPointF(65, 65), 58, 58);
    // The slash runs bottom-left to top-right through the centre (65, 65); the text drawn after it
    // lies over it.
    p.drawLine(QPointF(24, 106), QPointF(106, 24));
    p.setPen(kWhite);
    p.setFont(PictureFiles::font(PictureFiles::Face::Western, 26));
    p.drawText(QRectF(0, 0, 130, 130), Qt::AlignCenter, "GPS");
    return image;
}

bool drawAll(const QString& root) {
    const QString info = root + "/image/infoView/";
    // Combined with &=, so a failed save does not stop the rest: every picture is still attempted,
    // and the result is false if any failed.
    bool ok = true;
    for (int d = 0; d <= 9; ++d)
        ok &= save(text(36, 58, QString::number(d), 52, kWhite),
                   info + QString("icon_%1.png").arg(d));
    const struct {
        const char* name;
        const char* label;
    } units[] = {{"kmh", "km/h"}, {"mph", "mph"}};
    for (const auto& unit : units) {
        const QString base = info + "icon_" + unit.name;
        ok &= save(text(66, 36, unit.label, 20, kWhite), base + "_white.png");
        ok &= save(text(66, 36, unit.label, 20, kRed), base + "_red.png");
    }
    ok &= save(compass(), info + "icon_compass.png");
    ok &= save(pointer(), info + "icon_pointer.png");
    // The no-GPS picture goes to playerView rather than infoView.
    ok &= save(noGps(), root + "/image/playerView/icon_no_gps.png");
    ok &= drawPlayerPictures(root);
    ok &= drawModePictures(root);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    return PictureFiles::run(argc, argv, "draw_pictures", "<resources folder>",
                             PictureFiles::Audience::Screen, drawAll);
}
