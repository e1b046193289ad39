// Draws the upload dialog's own pictures, the small account buttons (its bars and close
// button are the conversion overlay's): draw_upload_pictures <resources>/image/upload
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include "PictureFiles.h"

namespace {

const QColor kRed(209, 0, 0);
const QColor kGray(120, 120, 120);
const QSize kSmall(80, 24);

QImage bar(const QColor& colour) {
    QImage image = PictureFiles::canvas(kSmall.width(), kSmall.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal radius = kSmall.height() / 2.0;
    p.drawRoundedRect(PictureFiles::area(image), radius, radius);
    return image;
}

bool drawAll(const QString& folder) {
    return PictureFiles::save(bar(kRed), folder + "/icon_btn_small_red.png") &&
           PictureFiles::save(bar(kGray), folder + "/icon_btn_small_gray.png");
}

}  // namespace

int main(int argc, char** argv) {
    return PictureFiles::run(argc, argv, "draw_upload_pictures", "<folder>",
                             PictureFiles::Audience::Screen, drawAll);
}
