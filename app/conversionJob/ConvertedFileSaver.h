#pragma once

#include <QString>

// Saving a converted video: the name to suggest, and the copy under the chosen name, which is
// written as chosen (the save dialog adds the suffix and asks before replacing a file). The copy
// is written beside the target first and only then takes the place of a file of that name; the
// converted file goes once the copy is in place and stays on any failure.
class ConvertedFileSaver {
  public:
    enum Result {
        Saved,
        SameFile,  // the chosen name is the converted file itself: nothing done
        Failed,
    };

    // The suffix the save dialog gives a name typed without one.
    static const char* const kSuffix;

    static Result save(const QString& converted, const QString& chosen);
    // "<folder>/<base name of `playing`>_export" in the export folder's start, the base name
    // shortened so that the name and its copy's name fit the file system.
    static QString suggestedFile(const QString& playing);
};
