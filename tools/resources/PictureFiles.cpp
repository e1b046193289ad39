/*
 * Shared support for the picture tools: run sets up an application without a display, registers
 * the embedded faces, and calls the tool's drawing function once per scale. The current scale and
 * the registered families are file-level state that run fills in; font, canvas and save read it
 * during drawing, so they work only inside a run.
 */
#include "PictureFiles.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

// Outside any namespace, where the resource's registration function lives.
static void initFaces() { Q_INIT_RESOURCE(faces); }

namespace PictureFiles {

namespace {

// Set by run before each drawing pass.
int currentScale = 1;
// The family of each Face, by its value; filled by registerFaces.
QStringList families;

bool registerFaces() {
    initFaces();
    // The order must match the Face enum, because font looks up families by the enum's value.
    for (const char* file : {":/faces/western.ttf", ":/faces/japanese.otf", ":/faces/titles.ttf"}) {
        const QStringList found =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
        // A missing face stops the tool before anything is drawn.
        if (found.isEmpty()) {
            std::fprintf(stderr, "cannot register the embedded face %s\n", file);
            return false;
        }
        families << found.first();
    }
    return true;
}

}  // namespace

int run(int argc, char** argv, const char* tool, const char* what, Audience audience,
        const Drawing& draw) {
    // Qt reads the platform when the application is created, so the variable must be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s %s\n", tool, what);
        return 2;
    }
    if (!registerFaces()) return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int s : audience == Audience::Screen ? QList<int>{1, 2} : QList<int>{1}) {
        currentScale = s;
        // With &&, a failed pass skips the passes after it.
        ok = ok && draw(folder);
    }
    return ok ? 0 : 1;
}

int scale() { return currentScale; }

QFont font(Face face, int pixelSize) {
    QFont f(families.value(int(face)));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

QImage canvas(int w, int h, QImage::Format format) {
    // A 100x50 canvas at scale 2 has 200x100 pixels, but painters still use 100x50 units.
    QImage image(w * currentScale, h * currentScale, format);
    image.setDevicePixelRatio(currentScale);
    image.fill(Qt::transparent);
    return image;
}

QRectF area(const QImage& image) {
    // Dividing by the ratio returns the picture's own units, for example 100x50 for a 200x100
    // image at ratio 2.
    return QRectF(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio());
}

bool save(const QImage& image, const QString& path) {
    QString name = path;
    if (image.devicePixelRatio() == 2) name.insert(name.lastIndexOf(".png"), "@2x");
    QDir().mkpath(QFileInfo(name).path());
    if (image.save(name, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    return false;
}

}  // namespace PictureFiles
