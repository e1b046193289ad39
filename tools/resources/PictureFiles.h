#pragma once

#include <functional>

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

// What the picture tools share: the run of a tool, the program's embedded faces, the blank
// picture they draw on and writing it as PNG.
//
// A screen picture is drawn twice by the same code: at its own size as "name.png" and at twice
// the pixels as "name@2x.png" beside it, which Qt picks on screens of double density. The
// canvas of the second pass carries a device pixel ratio of 2, so the painter draws in the
// picture's own units and only the pixels double.
namespace PictureFiles {

// Who looks at a tool's pictures: a screen (drawn at scales 1 and 2) or a video (scale 1).
enum class Audience { Screen, Video };

// The program's embedded faces, as the tools draw them: bold.
enum class Face {
    Western,   // Arimo ("Frutiger_bold.ttf")
    Japanese,  // IPAPGothic ("Hiragino Kaku Gothic Pro W6.otf")
    Titles,    // DejaVu Sans ("kenyan_coffee.ttf")
};

using Drawing = std::function<bool(const QString& folder)>;

// Runs a tool whose one argument is the output folder ("usage: <tool> <what>" otherwise):
// without a display unless QT_QPA_PLATFORM says otherwise, with the embedded faces
// registered, calling `draw` once per scale of `audience`. Returns the exit code: 0, 1 when a
// face or a picture failed, 2 for a wrong command line.
int run(int argc, char** argv, const char* tool, const char* what, Audience audience,
        const Drawing& draw);

// The scale being drawn: 1, or 2 for the "@2x" pictures.
int scale();

// `face` at `pixelSize` pixels of the picture's own units.
QFont font(Face face, int pixelSize);

// A transparent w x h picture (in its own units) at the current scale.
QImage canvas(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// The whole picture in its own units, for the painter.
QRectF area(const QImage& image);

// Writes `image` as PNG at `path`, or at "<path without .png>@2x.png" for a picture of device
// pixel ratio 2, making its folder; says on stderr when it cannot.
bool save(const QImage& image, const QString& path);

}  // namespace PictureFiles
