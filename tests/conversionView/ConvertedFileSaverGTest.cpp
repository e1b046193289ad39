// Saving a converted video under a chosen name, on small files in a fresh folder per case:
// what the folder holds afterwards, file by file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ConvertedFileSaver.h"
#include "TestEnv.h"

namespace {

// Name of the converted file each case places in its folder; a successful save moves it away, so
// it is missing from every expected "after" list.
const char* const kConverted = "tempExport.mp4";

// "path=bytes" per file below `dir`, sorted and joined by spaces.
std::string contents(const QString& dir) {
    // Lists regular and hidden files in all subfolders as "relative/path=content". Sorting makes
    // the string independent of the iterator's order, so it compares equal to sorted().
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files << QDir(dir).relativeFilePath(file.fileName()) + "=" + file.readAll();
    }
    files.sort();
    return files.join(' ').toStdString();
}

// Takes the list by value, so sorting does not touch the case table it is given.
std::string sorted(QStringList files) {
    files.sort();
    return files.join(' ').toStdString();
}

// Splits each entry at its first '=': the name comes before it and the content is everything
// after. Parent folders are made first, so "clip.mp4.part/keep=k" leaves a folder named
// clip.mp4.part holding one file.
void write(const QString& dir, const QStringList& files) {
    for (const QString& entry : files) {
        const QString path = dir + "/" + entry.section('=', 0, 0);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(entry.section('=', 1).toUtf8());
    }
}

// An empty "after" means the folder must hold exactly what "before" wrote. Failed and SameFile
// cases must leave every file, the converted one included, as it was.
TEST(ConvertedFileSaver, SavesOnlyWhenTheCopyIsInPlaceAndOtherwiseKeepsEveryFile) {
    const struct {
        const char* what;
        QStringList before;
        QString chosen;
        ConvertedFileSaver::Result result;
        QStringList after;  // empty: as before
    } cases[] = {
        {"writes the name as chosen, the suffix being the dialog's",
         {"clip.mp4=older", "tempExport.mp4=video"},
         "clip",
         ConvertedFileSaver::Saved,
         {"clip=video", "clip.mp4=older"}},
        {"replaces a file of that name",
         {"clip.MP4=older", "tempExport.mp4=video"},
         "clip.MP4",
         ConvertedFileSaver::Saved,
         {"clip.MP4=video"}},
        {"the converted file itself",
         {"tempExport.mp4=video"},
         "tempExport.mp4",
         ConvertedFileSaver::SameFile,
         {}},
        {"a folder that is a file",
         {"file=x", "tempExport.mp4=video"},
         "file/out.mp4",
         ConvertedFileSaver::Failed,
         {}},
        {"the copy cannot take the target's place",
         {"clip.mp4=older", "clip.mp4.part/keep=k", "tempExport.mp4=video"},
         "clip.mp4",
         ConvertedFileSaver::Failed,
         {}},
        {"nothing converted", {"clip.mp4=older"}, "clip.mp4", ConvertedFileSaver::Failed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps one case's files out of the next.
        const QString dir = QString::fromStdString(TestEnv::makeDir("save"));
        write(dir, c.before);
        EXPECT_EQ(c.result, ConvertedFileSaver::save(dir + "/" + kConverted, dir + "/" + c.chosen));
        EXPECT_EQ(sorted(c.after.isEmpty() ? c.before : c.after), contents(dir));
    }
}

TEST(ConvertedFileSaver, SuggestedNameLeavesRoomForTheSuffixAndTheCopy) {
    const QString folder = QString::fromStdString(TestEnv::makeDir("suggest"));
    // The bases are 250 ASCII characters, 120 two-byte UTF-8 characters (240 bytes), and a short
    // name.
    for (const QString& base : {QString(250, 'a'), QString(120, QChar(0x00e9)), QString("clip")}) {
        const QString suggested = ConvertedFileSaver::suggestedFile(folder + "/" + base + ".MOV");
        const QString name = QFileInfo(suggested).fileName() + "." + ConvertedFileSaver::kSuffix;
        EXPECT_TRUE(name.startsWith(base.left(8))) << name.toStdString();
        // The name plus ".part", in the file system's encoding, must fit in 255 bytes.
        EXPECT_LE(QFile::encodeName(name + ".part").size(), 255) << name.toStdString();
        // The whole road: a file saved under the suggested name.
        write(folder, {"tempExport.mp4=video"});
        EXPECT_EQ(ConvertedFileSaver::Saved,
                  ConvertedFileSaver::save(folder + "/tempExport.mp4", folder + "/" + name));
        EXPECT_TRUE(QFile::exists(folder + "/" + name));
    }
}

}  // namespace
