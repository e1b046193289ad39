#include "SuggestedName.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The longest file name, in bytes, that the file systems we write to take.
const int kNameMax = 255;

// `base` less whole characters from its end until it takes at most `bytes` bytes on disk.
QString cutToBytes(QString base, int bytes) {
    while (QFile::encodeName(base).size() > bytes) {
        const bool pair = base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate();
        base.chop(pair ? 2 : 1);
    }
    return base;
}

}  // namespace

QString suggestedName(const QString& folder, const QString& recording, const QString& ending,
                      const QString& tail) {
    const int room = kNameMax - int(QFile::encodeName(ending + tail).size());
    return folder + "/" + cutToBytes(QFileInfo(recording).baseName(), room) + ending;
}
