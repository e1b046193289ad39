/*
 * Measures one file's media length off the main thread and hands the seconds to its row as
 * sigDurationLoaded.
 */
#include "LoadDurationTask.h"

#include "FFMpegUtil.h"
#include "FileListItemView.h"
#include "MainThreadReply.h"

LoadDurationTask::LoadDurationTask(FileListItemView* view, QString path)
    : view(view), path(std::move(path)) {}

void LoadDurationTask::run() {
    const double seconds = FFMpegUtil::getMediaLength(path);
    replyOnMainThread(view,
                      [seconds](FileListItemView* row) { emit row->sigDurationLoaded(seconds); });
}
