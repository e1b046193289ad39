#pragma once

#include <QString>

// The file name a save dialog offers for something made from a recording: folder + "/" + the
// recording's base name (the file name up to its first '.') + `ending`. The base name is
// shortened by whole characters so that the name with `tail` (the suffix the dialog adds, and
// whatever the writer appends beside it) fits the file system's 255 bytes.
QString suggestedName(const QString& folder, const QString& recording, const QString& ending,
                      const QString& tail);
