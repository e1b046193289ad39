#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The committed pictures for a screen of a given density. Each picture drawn by the project's
// tools has a variant of twice the pixels beside it ("name@2x.png"); on a screen of more than
// one device pixel per unit that one is taken, so the picture is as sharp as the text beside
// it. Style sheets and icons find the variants by themselves; labels and code go through here.
namespace ScreenPicture {

// The picture at resource `path` for a device pixel ratio of `ratio` (a widget's
// devicePixelRatioF()): the "@2x" variant, of device pixel ratio 2, when `ratio` is above 1
// and the variant exists, else the picture itself. Null when neither loads.
QImage load(const QString& path, qreal ratio);

// The picture at resource `path` for the densest screen the program shows on.
QPixmap pixmap(const QString& path);

}  // namespace ScreenPicture
