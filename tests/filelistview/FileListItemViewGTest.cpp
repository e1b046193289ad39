// File list rows: duration texts, the date format, elision, selection colours, and results
// for rows that are gone.
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QThreadPool>

#include "EventWait.h"
#include "FFMpegDecoder360G.h"
#include "FileListFixtures.h"
#include "FileListItemView.h"
#include "TestEnv.h"

namespace {

// Finds a row's label by its object name, since the row's widgets are reached only through those
// names.
QString text(FileListItemView& row, const char* label) {
    return row.findChild<QLabel*>(label)->text();
}

TEST(FileListItemView, DurationTexts) {
    // Expected texts show rounding to the nearest second (59.4 gives 00 : 59 but 59.5 gives 01 :
    // 00), minutes that never roll into hours (3725 s is 62 min 5 s) and negatives held at zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00 : 00"},    {59.4, "00 : 59"},   {59.5, "01 : 00"}, {60, "01 : 00"},
                 {3725, "62 : 05"}, {3725.5, "62 : 06"}, {-3, "00 : 00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileListItemView::durationText(c.seconds), c.text) << c.seconds;

    FileListItemView row;
    EXPECT_EQ(text(row, "lblDuration"), "00 : 00");
    // The signal carries a finished read into the row, but the label changes only after the event
    // loop runs, so the connection is queued.
    emit row.sigDurationLoaded(59.5);
    EXPECT_EQ(text(row, "lblDuration"), "00 : 00");  // queued
    QApplication::processEvents();
    EXPECT_EQ(text(row, "lblDuration"), "01 : 00");
}

// The clip at `path` with its video track's "mdhd" time scale set to one unit a second and
// its edit list hidden in a "free" box, its container's duration left as it is: a malformed
// file whose stream claims 512 times what it holds.
void breakStreamTimeScale(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // The box names are found as plain bytes; each field offset below counts from the start of a
    // name.
    const int header = bytes.indexOf("mdhd"), edits = bytes.indexOf("edts");
    ASSERT_GT(header, 0);
    ASSERT_GT(edits, 0);
    ASSERT_EQ(bytes[header + 4], 0);  // version 0: 32-bit fields
    // Offset 16 skips the name (4), version and flags (4) and the two 32-bit times (8), landing on
    // the time scale.
    ASSERT_TRUE(file.seek(header + 16));
    ASSERT_EQ(file.write(QByteArray("\0\0\0\1", 4)), 4);
    // Renaming the "edts" box to "free" makes readers skip it without changing any size in the
    // file.
    ASSERT_TRUE(file.seek(edits));
    ASSERT_EQ(file.write("free", 4), 4);
}

TEST(FileListItemView, MalformedStreamDurationShownAsThePlayerShowsIt) {
    const std::string path = fixtures::clip(TestEnv::makeDir("overstated") + "/LONG.MOV", 64);
    breakStreamTimeScale(path);
    FFMpegDecoder360G decoder;
    ASSERT_EQ(decoder.initWithFilePath(path.c_str()), 0);
    // The video stream's own length, inflated by the smaller time scale, is what the row must not
    // show.
    ASSERT_GT(decoder.getVideoDuration(), 15000);  // the stream's claim
    FileListItemView row;
    row.init(QString::fromStdString(path));
    // The decoder's overall duration is what the player displays, and the row is expected to match
    // it.
    const QString shown = FileListItemView::durationText(decoder.getDuration());
    EXPECT_EQ(shown, "00 : 01");
    // Durations load in the background; the wait ends once the label leaves its initial 00 : 00,
    // or fails after 10 s.
    ASSERT_TRUE(EventWait::waitFor([&] { return text(row, "lblDuration") != "00 : 00"; }, 10000));
    EXPECT_EQ(text(row, "lblDuration"), shown);
}

// The clip at `path` with its container ("mvhd") stating `units` of its time scale.
void stateContainerUnits(const std::string& path, uint32_t units) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const int header = file.readAll().indexOf("mvhd");
    ASSERT_GT(header, 0);
    ASSERT_TRUE(file.seek(header + 20));  // version 0: flags, two times, the scale, the duration
    // MP4 fields are big-endian, so the most significant byte is written first.
    const char bytes[] = {char(units >> 24), char(units >> 16), char(units >> 8), char(units)};
    ASSERT_EQ(file.write(bytes, 4), 4);
}

// A stated length beyond a day shows as the player shows it: a day.
TEST(FileListItemView, DurationsStopAtADay) {
    const struct {
        uint32_t units;  // of 1/1000 s
        const char* shown;
    } cases[] = {{86399000u, "1439 : 59"}, {86401000u, "1440 : 00"}, {0xffffffffu, "1440 : 00"}};
    const std::string dir = TestEnv::makeDir("day");
    for (const auto& c : cases) {
        const std::string path = fixtures::clip(dir + "/DAY.MOV", 64);
        stateContainerUnits(path, c.units);
        FileListItemView row;
        row.init(QString::fromStdString(path));
        ASSERT_TRUE(
            EventWait::waitFor([&] { return text(row, "lblDuration") != "00 : 00"; }, 10000));
        EXPECT_EQ(text(row, "lblDuration").toStdString(), c.shown) << c.units;
    }
}

TEST(FileListItemView, DateInEnglishFormatWhateverTheLanguage) {
    const std::string path = TestEnv::makeDir("dated") + "/DATED.MOV";
    ASSERT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 40)),
                                 QFileDevice::FileModificationTime));
    file.close();
    // The German locale is set only while the row is built, then reset so later tests see the C
    // locale again.
    QLocale::setDefault(QLocale(QLocale::German));
    FileListItemView row;
    row.init(QString::fromStdString(path));
    QLocale::setDefault(QLocale::c());
    // The date reads year/month/day with a 24-hour time and no seconds, whatever the locale.
    EXPECT_EQ(text(row, "lblDate"), "2021/03/05 14:07");
    EXPECT_EQ(text(row, "lblName"), "DATED.MOV");
    // Draining the pool and then the event queue lets the duration read of this empty file deliver
    // its result before checking it.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(text(row, "lblDuration"), "00 : 00");  // not a video
}

TEST(FileListItemView, LongNamesElidedToTheCellAndShownWhenWidened) {
    const QString name = "A_VERY_LONG_RECORDING_NAME_FROM_THE_CARD_20210305_140700_0001.MOV";
    const std::string path = TestEnv::makeDir("long") + "/" + name.toStdString();
    ASSERT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    FileListItemView row;
    row.init(QString::fromStdString(path));
    const QString shown = text(row, "lblName");
    // A name too long for its cell ends in the single-character ellipsis, U+2026.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QFontMetrics metrics(row.findChild<QLabel*>("lblName")->font());
    // Together with the next check, this places the elided width at no more than 173 pixels (182
    // less 9) and within 20 of that.
    EXPECT_LE(metrics.horizontalAdvance(shown), 182 - 9);
    EXPECT_GT(metrics.horizontalAdvance(shown), 182 - 9 - 20);
    row.setFixedWidth(1200);
    // After the cells are resized the full name is shown again, so elision is redone on resize and
    // not kept from init.
    row.resizeContent(900, 91, 182);
    EXPECT_EQ(text(row, "lblName"), name);
    // Lets the row's background duration read finish and deliver before the row goes out of scope.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

TEST(FileListItemView, PressMarksRedOnceAndReports) {
    FileListItemView row;
    int reports = 0, plays = 0;
    QObject::connect(&row, &FileListItemView::sigViewSelect, [&](FileListItemView* v) {
        EXPECT_EQ(v, &row);
        ++reports;
    });
    QObject::connect(&row, &FileListItemView::sigViewPlay, [&] { ++plays; });
    auto style = [&] { return row.findChild<QLabel*>("lblDate")->styleSheet(); };
    EXPECT_EQ(style(), "color: rgb(255, 255, 255);");
    // A second press on a selected row keeps it red and reports it again rather than toggling it
    // off.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&row, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(style(), "color: rgb(255, 0, 0);");
    }
    EXPECT_EQ(reports, 2);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&row, &twice);
    // A double-click asks for playback once, apart from the select reports.
    EXPECT_EQ(plays, 1);
    row.setViewSelect(false);
    EXPECT_EQ(row.findChild<QLabel*>("lblName")->styleSheet(), "color: rgb(255, 255, 255);");
}

TEST(FileListItemView, DurationsOfDeletedRowsAreDropped) {
    const std::string dir = TestEnv::makeDir("gone-rows");
    std::vector<QString> paths;
    // Twenty readable clips give many duration reads in flight at once.
    for (int i = 0; i < 20; ++i)
        paths.push_back(
            QString::fromStdString(fixtures::clip(dir + "/R" + std::to_string(i) + ".MOV", 64)));
    for (int round = 0; round < 5; ++round) {
        std::vector<FileListItemView*> rows;
        for (const QString& path : paths) {
            rows.push_back(new FileListItemView);
            rows.back()->init(path);
        }
        // Rows are deleted while their reads are likely still running, so the results must find no
        // receiver.
        for (FileListItemView* row : rows) delete row;
    }
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    FileListItemView kept;
    kept.init(paths[0]);
    // A fresh row on the same file still gets its duration, showing that dropped results leave
    // later reads working.
    ASSERT_TRUE(EventWait::waitFor([&] { return text(kept, "lblDuration") == "00 : 01"; }, 10000));
}

}  // namespace
