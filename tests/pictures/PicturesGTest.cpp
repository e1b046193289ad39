// The picture tools run as the README gives them, without a display, and reproduce the
// committed pictures; every "@2x" variant is twice its picture and listed beside it wherever
// the picture is embedded.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "PictureDifference.h"
#include "TestEnv.h"

namespace {

const QString kResources = RV_SOURCE_DIR "/resources";

// Runs a tool with no display to reach: no X or Wayland display, no platform chosen.
bool runWithoutDisplay(const QString& tool, const QString& folder, QString* output) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString(RV_TOOLS_DIR "/") + tool, {folder});
    const bool finished = process.waitForFinished(120000);
    *output = process.readAll();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(Pictures, RedrawWithoutDisplayReproducesTheCommittedPictures) {
    const QString out = QString::fromStdString(TestEnv::makeDir("redraw"));
    const struct {
        const char* tool;
        const char* folder;  // under resources/
    } tools[] = {{"draw_pictures", ""},
                 {"draw_window_pictures", ""},
                 {"draw_transition_pictures", ""},
                 {"draw_file_list_icons", "/image/fileListView"},
                 {"draw_conversion_pictures", "/image/fileListView"},
                 {"draw_upload_pictures", "/image/upload"}};
    for (const auto& t : tools) {
        QString output;
        EXPECT_TRUE(runWithoutDisplay(t.tool, out + t.folder, &output))
            << t.tool << ": " << output.toStdString();
    }
    int pictures = 0, dense = 0;
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString drawn = it.next();
        const QString relative = QDir(out).relativeFilePath(drawn);
        SCOPED_TRACE(relative.toStdString());
        const QString committed = kResources + "/" + relative;
        ASSERT_TRUE(QFile::exists(committed));
        if (!relative.endsWith(".png")) {
            QFile a(drawn), b(committed);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll());
            continue;
        }
        const QImage redrawn(drawn), kept(committed);
        ASSERT_EQ(redrawn.size(), kept.size());
        // Another face moves whole glyphs; a level of rounding at an edge is the raster
        // engine's own.
        EXPECT_LE(largestDifference(redrawn, kept), 1);
        ++pictures;
        dense += relative.contains("@2x");
    }
    EXPECT_GT(pictures, 200);
    EXPECT_GT(dense, 100);
}

// Every resource file's entries: the name the program asks for and the file behind it.
QMap<QString, QString> entriesOf(const QString& qrc) {
    QFile file(qrc);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> entries;
    const QRegularExpression entry("<file(?: alias=\"([^\"]+)\")?>([^<]+)</file>");
    for (auto it = entry.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
        const auto match = it.next();
        entries.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1),
                       match.captured(2));
    }
    return entries;
}

QString denseName(const QString& name) { return name.left(name.size() - 4) + "@2x.png"; }

TEST(Pictures, DenseVariantsAreTwiceTheirPictureAndEmbeddedBesideIt) {
    int checked = 0;
    for (const QString& qrc : QDir(kResources).entryList({"*.qrc"})) {
        const QMap<QString, QString> entries = entriesOf(kResources + "/" + qrc);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!it.key().endsWith(".png") || it.key().contains("@2x")) continue;
            const QString denseFile = kResources + "/" + denseName(it.value());
            if (!QFile::exists(denseFile)) continue;
            SCOPED_TRACE((qrc + ": " + it.key()).toStdString());
            EXPECT_EQ(entries.value(denseName(it.key())), denseName(it.value()));
            EXPECT_EQ(QImage(denseFile).size(), QImage(kResources + "/" + it.value()).size() * 2);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
