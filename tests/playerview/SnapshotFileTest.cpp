// The snapshot's file: the name offered for long recording names, and a write that replaces
// whatever is at the chosen name without writing through a link there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "SnapshotFile.h"
#include "TestEnv.h"

namespace {

QImage picture() {
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(qRgb(200, 40, 20));
    return image;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Each offered name, with ".jpg", fits 255 bytes and takes a real file there; it keeps as much
// of the base name as fits, cut between characters, never inside one.
TEST(SnapshotFile, SuggestedNameFitsTheFileSystem) {
    const QString dir = QString::fromStdString(TestEnv::makeDir("names"));
    const QString e = QString::fromUtf8("\xc3\xa9");             // 2 bytes
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");  // 4 bytes, two UTF-16 units
    const struct {
        QString base;
        QString kept;
    } cases[] = {
        {"LENS", "LENS"},
        {repeated("a", 242), repeated("a", 242)},
        {repeated("a", 243), repeated("a", 242)},
        {repeated("a", 250), repeated("a", 242)},
        {repeated("a", 251), repeated("a", 242)},
        {repeated(e, 125), repeated(e, 121)},
        {"a" + repeated(face, 62), "a" + repeated(face, 60)},
        {repeated(face, 62), repeated(face, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        const QString suggested = SnapshotFile::suggestedPath(dir, "/cards/" + c.base + ".MOV");
        EXPECT_EQ(suggested, dir + "/" + c.kept + "_snapshot");
        const QString chosen = suggested + ".jpg";
        EXPECT_LE(QFile::encodeName(QFileInfo(chosen).fileName()).size(), 255);
        ASSERT_TRUE(SnapshotFile::save(picture(), chosen));
        EXPECT_EQ(QImageReader(chosen).format(), "jpeg");
    }
}

// A link planted at the chosen name is replaced by the picture; its target, whether a file of
// the user's or not there at all, stays as it was.
TEST(SnapshotFile, LinkAtTheNameIsReplacedNotFollowed) {
    const struct {
        const char* name;
        bool targetExists;
    } cases[] = {{"link to a text file", true}, {"link to nothing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QString::fromStdString(TestEnv::makeDir("links"));
        const QString target = dir + "/notes.txt";
        if (c.targetExists) {
            ASSERT_TRUE(writeText(target, "the user's notes"));
        }
        const QString chosen = dir + "/LENS_snapshot.jpg";
        ASSERT_TRUE(QFile::link(target, chosen));
        ASSERT_TRUE(SnapshotFile::save(picture(), chosen));
        EXPECT_FALSE(QFileInfo(chosen).isSymLink());
        EXPECT_EQ(QImageReader(chosen).format(), "jpeg");
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_TRUE(contentOf(target) == "the user's notes")
                << contentOf(target).size() << " bytes in the link's target";
        }
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left.size(), c.targetExists ? 2 : 1) << left.join(' ').toStdString();
    }
}

// A name without a suffix is written as it is, in JPEG; one whose suffix names no format
// writes nothing.
TEST(SnapshotFile, FormatFollowsTheSuffix) {
    const QString dir = QString::fromStdString(TestEnv::makeDir("formats"));
    const struct {
        const char* name;
        const char* format;  // empty: nothing is written
    } cases[] = {{"shot", "jpeg"}, {"shot.png", "png"}, {"shot.JPG", "jpeg"}, {"shot.txt", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        EXPECT_EQ(SnapshotFile::save(picture(), path), *c.format != 0);
        EXPECT_EQ(QImageReader(path).format(), QByteArray(c.format));
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

}  // namespace
