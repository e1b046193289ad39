#pragma once

#include <QString>

// An advisory lock (flock) on a folder itself, held while the object lives, as a daemon holds
// its pid file: whoever holds it is alive. Taken only on a real folder of the user's own, never
// through a link. The descriptor is closed on exec, so a child process never keeps it. Any
// thread; one object per holder.
class FolderLock {
  public:
    enum class Mode { kShared, kExclusive };

    // wait: block until a conflicting holder lets go; else give up at once.
    FolderLock(const QString& path, Mode mode, bool wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool isHeld() const { return fd >= 0; }
    // The locked folder is still the one at `path`: not removed or replaced since it was locked.
    bool isAt(const QString& path) const;

  private:
    int fd = -1;
};
