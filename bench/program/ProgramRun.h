#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// What the program benchmarks share: the built program's window as the screen shows it, and
// fresh home and XDG folders for each run.
namespace ProgramRun {

extern const QString kTitle;
// The player's picture, and a point on the first row of the file list (window pixels).
extern const QRect kPicture;
extern const QPoint kFirstRow;

// The duration cell of row `row` of the file list.
QRect durationCell(int row);

// Fresh home and XDG folders (numbered `run`) whose settings remember `card`.
QProcessEnvironment freshHome(int run, const QString& card);

// White text: the waiting overlay (which dims the window) is gone.
bool hasWhite(const QImage& image);

// Distinct colours on a 4-pixel grid: a decoded picture has many, an empty view few.
int colours(const QImage& image);

// Milliseconds on `clock` until `done` holds, polling; -1 after `limitMs`.
qint64 until(const QElapsedTimer& clock, const std::function<bool()>& done, int limitMs = 30000);

}  // namespace ProgramRun
