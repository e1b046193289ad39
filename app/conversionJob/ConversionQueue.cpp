#include "ConversionQueue.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "ConversionJob.h"
#include "FolderLock.h"
#include "V360JobFolder.h"

ConversionQueue::ConversionQueue(QObject* parent) : QObject(parent) {}

ConversionQueue::~ConversionQueue() {
    // Each job cancels and joins what still runs of it.
    while (!jobs.empty()) jobs.pop_back();
    if (sweeper.joinable()) sweeper.join();
}

QString ConversionQueue::temporaryTarget() {
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/tempExport.mp4";
}

ConversionJob* ConversionQueue::add(const QString& source, const QString& target, QSize size) {
    jobs.push_back(std::make_unique<ConversionJob>(source, target, size));
    ConversionJob* job = jobs.back().get();
    // Queued: the job is deleted outside its own report, and started after the caller's wiring.
    connect(
        job, &ConversionJob::ended, this, [this, job] { remove(job); }, Qt::QueuedConnection);
    if (jobs.size() == 1)
        QMetaObject::invokeMethod(this, &ConversionQueue::startFront, Qt::QueuedConnection);
    return job;
}

bool ConversionQueue::isIdle() const { return jobs.empty() && !sweeping; }

// A job converting into the target's folder holds a shared lock on it (ConversionJob): the
// target goes only when the sweep gets the folder to itself.
void ConversionQueue::removeLeftovers() {
    if (sweeping || sweeper.joinable()) return;
    sweeping = true;
    sweeper = std::thread([this, target = temporaryTarget()] {
        V360JobFolder::removeAbandoned();
        {
            const FolderLock folder(QFileInfo(target).absolutePath(), FolderLock::Mode::kExclusive,
                                    false);
            if (folder.isHeld()) QFile::remove(target);
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                sweeping = false;
                startFront();
            },
            Qt::QueuedConnection);
    });
}

void ConversionQueue::startFront() {
    if (!jobs.empty() && !sweeping) jobs.front()->start();
}

void ConversionQueue::remove(ConversionJob* job) {
    const auto at = std::find_if(jobs.begin(), jobs.end(),
                                 [job](const auto& owned) { return owned.get() == job; });
    if (at == jobs.end()) return;
    const bool wasRunning = at == jobs.begin();
    jobs.erase(at);
    if (wasRunning) startFront();
}
