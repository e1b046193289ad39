#pragma once

#include <QImage>
#include <QString>

// The file of a snapshot: the name the save dialog offers, and the write of the picture.
// Main thread; nothing here asks the user anything.
class SnapshotFile {
  public:
    // The suffix the save dialog gives a name typed without one, and the format of such a name.
    static const char* const kSuffix;

    // folder + "/" + the recording's base name (the file name up to its first '.') +
    // "_snapshot". The base name is shortened by whole characters so that the name with ".jpg"
    // fits the file system's 255 bytes.
    static QString suggestedPath(const QString& folder, const QString& recording);

    // Writes `image` to `path` in the format its suffix names (JPEG when it has none). The bytes
    // go to a new file beside `path`, which then takes the name: whatever was at `path` (a file,
    // or a link, whose target stays untouched) is replaced whole or, on false, left as it was.
    static bool save(const QImage& image, const QString& path);
};
