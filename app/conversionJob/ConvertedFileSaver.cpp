#include "ConvertedFileSaver.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "ExportFolder.h"
#include "SuggestedName.h"

namespace {

// Written beside the target until it takes the target's name.
const char* const kPartEnd = ".part";

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo left(a), right(b);
    if (left.exists() && right.exists())
        return left.canonicalFilePath() == right.canonicalFilePath();
    return left.absoluteFilePath() == right.absoluteFilePath();
}

// Replaces `target` by `partial` in one step, so the old file stays until the new one is in
// place; the partial copy goes when that fails.
bool replaceBy(const QString& partial, const QString& target) {
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace

ConvertedFileSaver::Result ConvertedFileSaver::save(const QString& converted,
                                                    const QString& chosen) {
    if (converted.isEmpty() || !QFile::exists(converted)) return Failed;
    const QString& target = chosen;
    if (sameFile(target, converted)) return SameFile;
    const QString partial = target + kPartEnd;
    QFile::remove(partial);
    if (!QFile::copy(converted, partial) || !replaceBy(partial, target)) return Failed;
    QFile::remove(converted);
    return Saved;
}

const char* const ConvertedFileSaver::kSuffix = "mp4";

QString ConvertedFileSaver::suggestedFile(const QString& playing) {
    return suggestedName(ExportFolder::start(), playing, "_export",
                         QString(".") + kSuffix + kPartEnd);
}
