/*
 * Records the started and finished signals of QThread subclasses whose class name is not Qt's,
 * through Qt's signal-spy begin callback. Threads still running are kept in a map, and the kernel
 * thread ids of finished ones in a list, all under one mutex. The constructor resolves the two
 * signal indexes, clears that state and installs the callback, and the destructor removes the
 * callback again. `running` and `started` read the state under the lock, while `waitUntilGone`
 * polls /proc/self/task for the finished thread ids.
 */
#include "ThreadWatch.h"

#include <map>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

#include "SignalSpyHooks.h"

namespace {

struct Watched {
    QString className;
    long tid;
};

std::mutex lock;
std::map<QThread*, Watched> live;  // started, not finished
QStringList startedNames;          // every start, in order
std::vector<long> finishedTids;

// The index of a QThread signal among all signals of its class, as the hooks report it.
int signalIndex(const char* signature) {
    const QMetaObject& meta = QThread::staticMetaObject;
    const int method = meta.indexOfSignal(signature);
    int index = 0;
    // Counts only the signals that come before it. For example, a signal at method index 7 that
    // follows 4 other signals gets index 4.
    for (int i = 0; i < method; ++i) index += meta.method(i).methodType() == QMetaMethod::Signal;
    return index;
}

int startedIndex = -1;
int finishedIndex = -1;

// Qt's own classes: "Q" and a capital (the playback layer's "QtAV::" classes are the program's).
bool ofQt(const char* className) {
    return className[0] == 'Q' && className[1] >= 'A' && className[1] <= 'Z';
}

void onSignal(QObject* caller, int index, void**) {
    if (index != startedIndex && index != finishedIndex) return;
    auto* thread = qobject_cast<QThread*>(caller);
    if (!thread || ofQt(thread->metaObject()->className())) return;
    std::lock_guard<std::mutex> hold(lock);
    if (index == startedIndex) {
        // `started` is emitted on the new thread itself, so gettid here yields that thread's
        // kernel id.
        live[thread] = {thread->metaObject()->className(), long(syscall(SYS_gettid))};
        startedNames << live[thread].className;
        return;
    }
    const auto found = live.find(thread);
    // A finish with no recorded start, such as a thread begun before the watch existed, is
    // ignored.
    if (found == live.end()) return;
    finishedTids.push_back(found->second.tid);
    live.erase(found);
}

QSignalSpyCallbackSet callbacks = {onSignal, nullptr, nullptr, nullptr};

}  // namespace

ThreadWatch::ThreadWatch() {
    startedIndex = signalIndex("started()");
    finishedIndex = signalIndex("finished()");
    std::lock_guard<std::mutex> hold(lock);
    live.clear();
    startedNames.clear();
    finishedTids.clear();
    qt_register_signal_spy_callbacks(&callbacks);
}

ThreadWatch::~ThreadWatch() { qt_register_signal_spy_callbacks(nullptr); }

QStringList ThreadWatch::running() const {
    std::lock_guard<std::mutex> hold(lock);
    QStringList names;
    for (const auto& [thread, watched] : live) names << watched.className;
    names.sort();
    return names;
}

QStringList ThreadWatch::started() const {
    std::lock_guard<std::mutex> hold(lock);
    QStringList names = startedNames;
    names.sort();
    return names;
}

bool ThreadWatch::waitUntilGone(int ms) const {
    std::vector<long> tids;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The ids are copied under the lock so that the polling below does not hold it.
        tids = finishedTids;
    }
    auto left = [&] {
        for (long tid : tids)
            if (QFileInfo::exists(QString("/proc/self/task/%1").arg(tid))) return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (left() && clock.elapsed() < ms) QThread::msleep(5);
    return !left();
}
