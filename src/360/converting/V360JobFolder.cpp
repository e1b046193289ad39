#include "V360JobFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FolderLock.h"

namespace {

// A sweep may take a folder in the moment between its making and its lock; the job then makes
// another.
const int kAttempts = 3;

QTemporaryDir* makeFolder(const QString& shared) {
    if (shared.isEmpty()) return new QTemporaryDir(V360JobFolder::defaultPattern());
    QDir().mkpath(shared);
    return new QTemporaryDir(shared + "/job-XXXXXX");
}

}  // namespace

// mkdtemp: a new folder of a unique name with rights 0700, never an existing one. By default
// it is made in the temporary location itself, under no folder of a fixed name that another
// user could have made first.
V360JobFolder::V360JobFolder(QString shared) {
    for (int attempt = 0; attempt < kAttempts && !lock; ++attempt) {
        dir.reset(makeFolder(shared));
        if (!dir->isValid()) break;
        lock.reset(new FolderLock(dir->path(), FolderLock::Mode::kExclusive, false));
        if (!lock->isHeld() || !lock->isAt(dir->path())) lock.reset();
    }
    if (!lock) dir.reset();
}

V360JobFolder::~V360JobFolder() { remove(); }

QString V360JobFolder::defaultPattern() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/UQO Studio-XXXXXX";
}

void V360JobFolder::removeAbandoned() {
    const QFileInfo pattern(defaultPattern());
    QDir location = pattern.dir();
    location.setNameFilters({pattern.fileName().replace('X', '?')});
    location.setFilter(QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : location.entryList()) {
        const QString path = location.filePath(name);
        const FolderLock abandoned(path, FolderLock::Mode::kExclusive, false);
        if (abandoned.isHeld()) QDir(path).removeRecursively();
    }
}

bool V360JobFolder::isValid() const { return dir != nullptr; }

QString V360JobFolder::path() const { return dir ? dir->path() : QString(); }

QString V360JobFolder::file(const QString& name) const {
    return dir ? dir->filePath(name) : QString();
}

// The folder goes before the lock, so that a sweep never takes a folder still in use.
void V360JobFolder::remove() {
    if (dir) dir->remove();
    dir.reset();
    lock.reset();
}
