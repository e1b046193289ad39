#include "ScreenPicture.h"

#include <QFile>
#include <QGuiApplication>

namespace ScreenPicture {

QImage load(const QString& path, qreal ratio) {
    if (ratio > 1 && path.endsWith(".png")) {
        const QString dense = path.left(path.size() - 4) + "@2x.png";
        // The reader gives a "@2x" file a device pixel ratio of 2.
        if (QFile::exists(dense)) return QImage(dense);
    }
    return QImage(path);
}

QPixmap pixmap(const QString& path) {
    return QPixmap::fromImage(load(path, qGuiApp->devicePixelRatio()));
}

}  // namespace ScreenPicture
