#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class CircleCheckTask;

// The lens circle of one or a few recordings, tried in order:
//
// 1. the examined image of the next candidate: its first frame at half size, read on a thread
//    of its own (opening a crafted file can take seconds);
// 2. a CircleCheckTask on it, on a thread of its own;
// 3. its result judged by the acceptance rule: accepted, the chain ends with the circle;
//    refused, or no frame, the next candidate; none left, the chain ends without a circle.
//
// A new start() supersedes a chain under way: its running read is stopped, its running task is
// left to end, and their results are dropped. Reads and tasks still running when the search goes
// are stopped or left to end, and joined. Main thread.
class LensCircleSearch : public QObject {
    Q_OBJECT

  public:
    // The examined image of a candidate, null when it has none. Called on a reading thread; once
    // `stop` is set the image is not wanted any more.
    using FrameReader =
        std::function<QImage(const QString& path, std::shared_ptr<const std::atomic<bool>> stop)>;

    explicit LensCircleSearch(FrameReader reader, QObject* parent = nullptr);
    // The first frame of each candidate at half size.
    explicit LensCircleSearch(QObject* parent = nullptr);
    ~LensCircleSearch() override;

    // Returns at once; the chain's end arrives as finished().
    void start(const QStringList& candidates);

  signals:
    // A CircleCheckTask has been started on the image of `path`.
    void examining(const QString& path);
    // The chain's end: result 0 with the circle in full-frame pixels, or -1 with zeros when no
    // candidate gave an acceptable one.
    void finished(int result, int centerX, int centerY, int radius);

  private:
    void examineNext();
    // The image of `path` read by `reading` for chain `chain`.
    void frameRead(QThread* reading, int chain, const QString& path, const QImage& image);
    void checkCircleDone(CircleCheckTask* task);

    FrameReader reader;
    int chain = 0;                                        // counts start() calls
    std::shared_ptr<std::atomic<bool>> chainStop;         // set once the chain is superseded
    QStringList candidates;                               // the chain's, not yet examined, in order
    CircleCheckTask* current = nullptr;                   // the chain's running task, or none
    std::vector<std::unique_ptr<QThread>> readings;       // started, not yet reported
    std::vector<std::unique_ptr<CircleCheckTask>> tasks;  // started, not yet reported
};
