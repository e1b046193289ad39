#include "MovieFixtures.h"

#include <QFile>
#include <QtEndian>

#include <unistd.h>

#include <initializer_list>
#include <vector>

namespace {

// A file offset that file systems with a size limit below it (ext4: 16 TiB) refuse to seek to.
const qint64 kUnreachable = 0x7000000000000000;

// Whether the file system holding `file` refuses to seek to kUnreachable.
bool refusesUnreachable(QFile& file) {
    const off_t sought = lseek(file.handle(), kUnreachable, SEEK_SET);
    lseek(file.handle(), 0, SEEK_SET);
    return sought < 0;
}

quint32 u32(const QByteArray& bytes, int at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

void putU32(QByteArray* bytes, int at, quint32 value) {
    qToBigEndian<quint32>(value, reinterpret_cast<uchar*>(bytes->data()) + at);
}

// The offset of the first child box of `type` in [begin, end), or -1.
int findChild(const QByteArray& bytes, int begin, int end, const char* type) {
    for (int at = begin; at + 8 <= end;) {
        const int size = static_cast<int>(u32(bytes, at));
        if (size < 8) return -1;
        if (bytes.mid(at + 4, 4) == type) return at;
        at += size;
    }
    return -1;
}

}  // namespace

bool breakMiddleChunk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !refusesUnreachable(file)) return false;
    QByteArray bytes = file.readAll();
    // The boxes from "moov" down to "stco"; each one's size grows with the wider entries.
    std::vector<int> parents;
    int at = findChild(bytes, 0, bytes.size(), "moov");
    for (const char* type : {"trak", "mdia", "minf", "stbl", "stco"}) {
        if (at < 0) return false;
        parents.push_back(at);
        at = findChild(bytes, at + 8, at + static_cast<int>(u32(bytes, at)), type);
    }
    // Only a last "moov" may grow without moving the media data.
    if (at < 0 || parents[0] + static_cast<int>(u32(bytes, parents[0])) != bytes.size())
        return false;
    const int count = static_cast<int>(u32(bytes, at + 12));
    if (count < 3) return false;
    QByteArray co64(16 + 8 * count, '\0');
    putU32(&co64, 0, static_cast<quint32>(co64.size()));
    co64.replace(4, 4, "co64");
    putU32(&co64, 12, static_cast<quint32>(count));
    for (int i = 0; i < count; ++i) {
        const quint64 offset = i == count / 2 ? kUnreachable : u32(bytes, at + 16 + 4 * i);
        qToBigEndian<quint64>(offset, reinterpret_cast<uchar*>(co64.data()) + 16 + 8 * i);
    }
    const int growth = 4 * count;
    for (int parent : parents) putU32(&bytes, parent, u32(bytes, parent) + growth);
    bytes.replace(at, static_cast<int>(u32(bytes, at)), co64);
    file.resize(0);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

namespace {

// The offsets of the boxes along `path` from the top level (each the first child of its type of
// the one before), as far as they are found.
std::vector<int> boxPath(const QByteArray& bytes, std::initializer_list<const char*> path) {
    std::vector<int> found;
    int begin = 0, end = bytes.size();
    for (const char* type : path) {
        const int at = findChild(bytes, begin, end, type);
        if (at < 0) break;
        found.push_back(at);
        begin = at + 8;
        end = at + static_cast<int>(u32(bytes, at));
    }
    return found;
}

}  // namespace

bool stretchLastFrame(const QString& path, quint32 seconds) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    const std::vector<int> mvhd = boxPath(bytes, {"moov", "mvhd"});
    const std::vector<int> tkhd = boxPath(bytes, {"moov", "trak", "tkhd"});
    const std::vector<int> elst = boxPath(bytes, {"moov", "trak", "edts", "elst"});
    const std::vector<int> mdhd = boxPath(bytes, {"moov", "trak", "mdia", "mdhd"});
    std::vector<int> stts = boxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
    if (mvhd.size() != 2 || tkhd.size() != 3 || mdhd.size() != 4 || stts.size() != 6 ||
        stts[0] + static_cast<int>(u32(bytes, stts[0])) != bytes.size())
        return false;
    // Version 0 boxes: the movie's time scale at 20 and duration at 24, the track's duration
    // (in the movie's scale) at 28, the media's time scale at 20 and duration at 24, the edit
    // list's first segment (in the movie's scale) at 16.
    const quint32 movieScale = u32(bytes, mvhd[1] + 20);
    const quint32 mediaScale = u32(bytes, mdhd[3] + 20);
    putU32(&bytes, mvhd[1] + 24, seconds * movieScale);
    putU32(&bytes, tkhd[2] + 28, seconds * movieScale);
    if (elst.size() == 4) putU32(&bytes, elst[3] + 16, seconds * movieScale);
    putU32(&bytes, mdhd[3] + 24, seconds * mediaScale);
    // The time-to-sample table's last run (count, step) loses its last frame to a run of its
    // own: (1, seconds). The boxes holding the table grow by that entry.
    const int table = stts.back();
    const int runs = static_cast<int>(u32(bytes, table + 12));
    const int last = table + 16 + 8 * (runs - 1);
    if (runs < 1 || u32(bytes, last) < 2) return false;
    putU32(&bytes, last, u32(bytes, last) - 1);
    QByteArray entry(8, '\0');
    putU32(&entry, 0, 1);
    putU32(&entry, 4, seconds * mediaScale);
    bytes.insert(last + 8, entry);
    putU32(&bytes, table + 12, static_cast<quint32>(runs + 1));
    for (int box : stts) putU32(&bytes, box, u32(bytes, box) + 8);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

namespace {

bool cutToThreeTenths(const QString& path) {
    QFile file(path);
    return file.resize(file.size() * 3 / 10);
}

bool overwriteWithZeros(const QString& path) {
    QFile file(path);
    const QByteArray zeros(int(file.size()), '\0');
    return file.open(QIODevice::ReadWrite) && file.write(zeros) == zeros.size() && file.flush();
}

}  // namespace

const std::vector<PlayingFileDamage>& playingFileDamages() {
    static const std::vector<PlayingFileDamage> damages = {{"cutShort", cutToThreeTenths},
                                                           {"zeroed", overwriteWithZeros}};
    return damages;
}
