/*
 * Runs the candidate chain through handlers on this object's thread: examineNext starts a reading
 * thread, its finished signal reaches frameRead, which starts a CircleCheckTask, and that task's
 * finished reaches checkCircleDone. Each thread stays owned in readings or tasks until its handler
 * takes and joins it, or the destructor does.
 */
#include "LensCircleSearch.h"

#include <algorithm>

#include "CircleCheckTask.h"
#include "CircleInfo.h"
#include "FirstFrameReader.h"
#include "ResultCode.h"

namespace {

// Takes `thread` out of `owned` and joins it: it has finished, so the join is at once.
template <typename Thread>
std::unique_ptr<Thread> takeFinished(std::vector<std::unique_ptr<Thread>>& owned, QThread* thread) {
    // thread must be held in owned; the returned pointer deletes the thread once the caller drops
    // it.
    const auto found = std::find_if(owned.begin(), owned.end(),
                                    [thread](const auto& held) { return held.get() == thread; });
    std::unique_ptr<Thread> taken = std::move(*found);
    owned.erase(found);
    taken->wait();
    return taken;
}

// Stops reporting to `receiver` and waits for each thread of `owned` to end.
template <typename Thread>
void joinAll(const std::vector<std::unique_ptr<Thread>>& owned, QObject* receiver) {
    for (const std::unique_ptr<Thread>& thread : owned) {
        // Disconnected before the wait, so a thread finishing now no longer reaches this object's
        // handlers.
        QObject::disconnect(thread.get(), nullptr, receiver, nullptr);
        thread->wait();
    }
}

}  // namespace

LensCircleSearch::LensCircleSearch(FrameReader reader, QObject* parent)
    : QObject(parent), reader(std::move(reader)) {}

LensCircleSearch::LensCircleSearch(QObject* parent)
    : LensCircleSearch(FirstFrameReader::halfSize, parent) {}

LensCircleSearch::~LensCircleSearch() {
    // Setting the flag first lets a running read give up its open, so the join need not wait out a
    // whole read; tasks are simply waited for.
    if (chainStop) *chainStop = true;
    joinAll(readings, this);
    joinAll(tasks, this);
}

void LensCircleSearch::start(const QStringList& paths) {
    // Raising chain makes a pending frameRead of the old chain drop its image, setting the old
    // flag stops its read, and clearing current makes its task's result be dropped.
    ++chain;
    if (chainStop) *chainStop = true;
    chainStop = std::make_shared<std::atomic<bool>>(false);
    candidates = paths;
    current = nullptr;
    examineNext();
}

void LensCircleSearch::examineNext() {
    if (candidates.isEmpty()) {
        emit finished(ResultCode::kNoCircle, 0, 0, 0);
        return;
    }
    const QString path = candidates.takeFirst();
    // Written by the reading thread before it finishes, read here after.
    auto image = std::make_shared<QImage>();
    // The thread captures everything by value, with a read-only view of the chain's flag, and
    // touches no member of this object.
    QThread* reading = QThread::create(
        [read = reader, path, image, stop = std::shared_ptr<const std::atomic<bool>>(chainStop)] {
            *image = read(path, stop);
        });
    readings.emplace_back(reading);
    connect(reading, &QThread::finished, this, [this, reading, chain = chain, path, image] {
        frameRead(reading, chain, path, *image);
    });
    reading->start(QThread::InheritPriority);
}

void LensCircleSearch::frameRead(QThread* reading, int readFor, const QString& path,
                                 const QImage& image) {
    // Taken and joined before the chain check, so a superseded reading thread is deleted too.
    takeFinished(readings, reading);
    if (readFor != chain) return;  // of a superseded chain
    if (image.isNull()) {
        examineNext();  // no frame: passed over like a refused circle
        return;
    }
    tasks.push_back(std::make_unique<CircleCheckTask>(image));
    current = tasks.back().get();
    CircleCheckTask* task = current;
    connect(task, &QThread::finished, this, [this, task] { checkCircleDone(task); });
    task->start(QThread::InheritPriority);
    emit examining(path);
}

void LensCircleSearch::checkCircleDone(CircleCheckTask* task) {
    // done keeps the task alive until return, so its image and result can still be read below.
    const std::unique_ptr<CircleCheckTask> done = takeFinished(tasks, task);
    if (task != current) return;  // of a superseded chain
    current = nullptr;
    const QImage examined = task->getImage();
    CircleInfo full;
    if (CircleInfo::toFullFrame(task->getResult(), examined.width(), examined.height(), &full) == 0)
        emit finished(0, full.centerX, full.centerY, full.radius);
    else
        examineNext();
}
