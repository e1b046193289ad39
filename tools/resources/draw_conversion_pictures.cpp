// Draws the conversion overlay's pictures (size buttons, bars, close button):
//   draw_conversion_pictures <resources>/image/fileListView
#include <functional>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include "PictureFiles.h"

namespace {

using Drawing = std::function<void(QPainter&)>;

// Renders one picture: the callback paints on a transparent canvas of the given size with
// antialiasing, and the painter is ended before saving so all painting is finished; returns the
// save result.
bool write(const QString& path, QSize size, const Drawing& draw) {
    // Straight alpha: the size labels' anti-aliasing is tuned on it.
    QImage image = PictureFiles::canvas(size.width(), size.height(), QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return PictureFiles::save(image, path);
}

// A size button: rounded frame, a small equirectangular grid and the size below it.
Drawing sizeButton(const QString& label, const QColor& frame, const QColor& text) {
    // Captures by value because the Drawing is stored in the picture list and called only after
    // sizeButton has returned.
    return [=](QPainter& p) {
        p.setPen(QPen(frame, 3));
        p.setBrush(Qt::NoBrush);
        // The 137x82 frame sits 4 px inside the 145x90 canvas, so the 3 px pen stays within the
        // image.
        p.drawRoundedRect(QRectF(4, 4, 137, 82), 10, 10);
        p.setPen(QPen(text, 2));
        // The 60x30 grid keeps a 2:1 ratio; its two lines cross at its centre (72, 29).
        const QRectF grid(42, 14, 60, 30);
        p.drawRect(grid);
        p.drawLine(QPointF(grid.left(), grid.center().y()),
                   QPointF(grid.right(), grid.center().y()));
        p.drawLine(QPointF(grid.center().x(), grid.top()),
                   QPointF(grid.center().x(), grid.bottom()));
        p.setFont(PictureFiles::font(PictureFiles::Face::Titles, 18));
        p.drawText(QRectF(0, 50, 145, 30), Qt::AlignCenter, label);
    };
}

Drawing bar(const QColor& colour) {
    return [=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Covers the whole 420x46 canvas, matching the size drawAll gives both bars.
        p.drawRoundedRect(QRectF(0, 0, 420, 46), 8, 8);
    };
}

void drawClose(QPainter& p) {
    p.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap));
    // Two diagonals form an X with a 9 px margin in the 32x32 canvas; only the pen is used.
    p.drawLine(9, 9, 23, 23);
    p.drawLine(23, 9, 9, 23);
}

bool drawAll(const QString& dir) {
    const QColor white(255, 255, 255), grey(90, 90, 90), red(209, 0, 0);
    struct Picture {
        QString name;
        QSize size;
        Drawing draw;
    };
    QList<Picture> pictures = {{"icon_btn_red.png", {420, 46}, bar(red)},
                               {"icon_btn_gray.png", {420, 46}, bar(QColor(110, 110, 110))},
                               {"icon_close.png", {32, 32}, drawClose}};
    // Each size yields three 145x90 buttons, e.g. "icon_2160x1080_enable.png", giving 12 pictures
    // with the three above.
    for (const char* size : {"2160x1080", "2880x1440", "3840x1920"}) {
        const QString base = QString("icon_%1_").arg(size);
        pictures.append({base + "enable.png", {145, 90}, sizeButton(size, white, white)});
        pictures.append({base + "disable.png", {145, 90}, sizeButton(size, grey, grey)});
        pictures.append({base + "red.png", {145, 90}, sizeButton(size, red, red)});
    }
    for (const Picture& picture : pictures)
        if (!write(dir + "/" + picture.name, picture.size, picture.draw)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return PictureFiles::run(argc, argv, "draw_conversion_pictures",
                             "<resources>/image/fileListView", PictureFiles::Audience::Screen,
                             drawAll);
}
