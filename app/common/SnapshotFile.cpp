#include "SnapshotFile.h"

#include <unistd.h>

#include <cstdio>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include "SuggestedName.h"

namespace {

const char* const kNameEnd = "_snapshot";

QByteArray formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() ? QByteArray(SnapshotFile::kSuffix) : suffix.toLatin1();
}

// Encoded in memory: an image writer does not check every write to a file, its last one least
// of all.
QByteArray encode(const QImage& image, const QByteArray& format) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image)) return QByteArray();
    return encoded;
}

// Writes all of `bytes` to `file` and to the disk; every step is checked, the flush of a
// buffered write that is smaller than the buffer included.
bool writeDurably(QTemporaryFile& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

// Puts `bytes` at `path` by renaming a complete new file over it. The new file is made with a
// name of its own that nobody else can have taken (it is created exclusively); the rename
// replaces a link at `path` rather than writing through it.
bool replaceWith(const QByteArray& bytes, const QString& path) {
    QTemporaryFile staging(QFileInfo(path).absolutePath() + "/.snapshot-XXXXXX");
    if (!staging.open()) return false;
    const bool written = writeDurably(staging, bytes) &&
                         staging.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther);
    staging.close();
    if (!written) return false;
    // From here the staging name is ours to remove only while the rename has not taken it.
    staging.setAutoRemove(false);
    const QByteArray from = QFile::encodeName(staging.fileName());
    if (std::rename(from.constData(), QFile::encodeName(path).constData()) == 0) return true;
    std::remove(from.constData());
    return false;
}

}  // namespace

const char* const SnapshotFile::kSuffix = "jpg";

QString SnapshotFile::suggestedPath(const QString& folder, const QString& recording) {
    return suggestedName(folder, recording, kNameEnd, QString(".") + kSuffix);
}

bool SnapshotFile::save(const QImage& image, const QString& path) {
    if (image.isNull()) return false;
    const QByteArray encoded = encode(image, formatOf(path));
    return !encoded.isEmpty() && replaceWith(encoded, path);
}
