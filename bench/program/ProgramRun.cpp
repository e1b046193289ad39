/*
 * Helpers for driving the built program from benchmarks: fixed window title and screen areas, a
 * fresh home per run, pixel tests on grabbed images, and a polling wait. Call freshHome before
 * starting the process, since it writes the settings file the run reads.
 */
#include "ProgramRun.h"

#include <QDir>
#include <QSet>
#include <QSettings>
#include <QThread>

#include "BenchDir.h"

namespace ProgramRun {

const QString kTitle = "QUENDRA TRELLIQ";
const QRect kPicture(14, 64, 689, 423);
const QPoint kFirstRow(800, 552);

// Rows are 24 pixels apart: row 0 gives (904, 542, 87, 20), and row 2 starts at y 590.
QRect durationCell(int row) { return QRect(720 + 184, 542 + 24 * row, 87, 20); }

QProcessEnvironment freshHome(int run, const QString& card) {
    const QString home = QString::fromStdString(BenchDir::path()) + QString("/home%1").arg(run);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    // Each XDG base directory points into the fresh home.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(name, home + "/" + name);
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QDir().mkpath(home + "/runtime");
    // Owner-only access (0700), as the XDG spec requires of a runtime directory.
    QFile::setPermissions(home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString data = home + "/XDG_DATA_HOME/" + kTitle;
    QDir().mkpath(data);
    // The card folder is stored as LAST_DIR_PATH in an INI file, in a folder named by kTitle.
    QSettings(data + "/setting.ini", QSettings::IniFormat).setValue("LAST_DIR_PATH", card);
    return env;
}

bool hasWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 250 && qGreen(image.pixel(x, y)) > 250 &&
                qBlue(image.pixel(x, y)) > 250)
                return true;
    return false;
}

int colours(const QImage& image) {
    QSet<QRgb> seen;
    // Only every fourth pixel in each direction is sampled, so a plain picture yields few colours.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) seen << image.pixel(x, y);
    return seen.size();
}

qint64 until(const QElapsedTimer& clock, const std::function<bool()>& done, int limitMs) {
    const qint64 start = clock.elapsed();
    while (!done()) {
        // Returns -1 on timeout and otherwise the clock's time since its start, not since this
        // call.
        if (clock.elapsed() - start > limitMs) return -1;
        QThread::msleep(10);
    }
    return clock.elapsed();
}

}  // namespace ProgramRun
