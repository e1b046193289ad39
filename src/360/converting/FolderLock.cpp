/*
 * Takes an flock on a folder through a descriptor of the folder itself. The constructor keeps the
 * descriptor only when it is a directory owned by the effective user and the lock succeeds;
 * otherwise fd stays -1. isAt compares device and inode.
 */
#include "FolderLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fstat checks the folder actually opened, not whatever the path names later.
bool ownFolder(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

bool lock(int fd, FolderLock::Mode mode, bool wait) {
    int operation = mode == FolderLock::Mode::kShared ? LOCK_SH : LOCK_EX;
    if (!wait) operation |= LOCK_NB;
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

FolderLock::FolderLock(const QString& path, Mode mode, bool wait) {
    // O_NOFOLLOW: a link in the last place is refused, not followed.
    const int opened =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return;
    if (ownFolder(opened) && lock(opened, mode, wait))
        fd = opened;
    else
        close(opened);
}

FolderLock::~FolderLock() {
    if (fd >= 0) close(fd);
}

bool FolderLock::isAt(const QString& path) const {
    struct stat held, named;
    if (fd < 0 || fstat(fd, &held) != 0) return false;
    // lstat does not follow a link at the path, so a link there never matches the held folder.
    if (lstat(QFile::encodeName(path).constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
