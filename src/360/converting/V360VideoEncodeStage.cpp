/*
 * Encodes a job's frames on a worker thread fed by a mutex-guarded queue. open builds the encoder
 * and starts run. encode and finish push a buffer or set the finishing flag and wake the worker.
 * run takes buffers through waitForWork until the queue is finished or stopped, then hands back
 * any leftovers and, unless stopping, drains and closes the encoder. stop sets the atomic flag,
 * joins the worker and ends the encoder itself when the worker has not. error is written only by
 * the worker.
 */
#include "V360VideoEncodeStage.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#include "FFMpegEncoder360G.h"
#include "LogSystem.h"
#include "ResultCode.h"

namespace {

const char* const kTag = "V360DispatchThread";

// EAGAIN is not a failure: the codec only signals that output is not ready yet.
bool failed(int result) { return result < 0 && result != AVERROR(EAGAIN); }

}  // namespace

V360VideoEncodeStage::V360VideoEncodeStage(QString path, int width, int height, int bitRate,
                                           QString comment)
    : path(std::move(path)),
      width(width),
      height(height),
      bitRate(bitRate),
      comment(std::move(comment)) {}

V360VideoEncodeStage::~V360VideoEncodeStage() { stop(); }

int V360VideoEncodeStage::open(const VideoColour& colour, Taken onTaken, Ended onEnded) {
    const QByteArray file = path.toUtf8();
    const QByteArray text = comment.toUtf8();
    encoder.reset(new FFMpegEncoder360G(file.constData(), width, height, bitRate,
                                        comment.isEmpty() ? nullptr : text.constData(), colour));
    const int result = encoder->getInitError();
    if (result != 0) {
        // A failed encoder is still ended before it is dropped, and no thread is started.
        encoder->endEncode();
        encoder.reset();
        return result;
    }
    // The callbacks are stored before the thread starts, so the worker always sees them.
    taken = std::move(onTaken);
    ended = std::move(onEnded);
    worker = std::thread(&V360VideoEncodeStage::run, this);
    return 0;
}

void V360VideoEncodeStage::encode(BufferInfo* buffer) {
    std::lock_guard<std::mutex> hold(lock);
    queue.push_back(buffer);
    wake.notify_one();
}

void V360VideoEncodeStage::finish() {
    std::lock_guard<std::mutex> hold(lock);
    finishing = true;
    wake.notify_one();
}

void V360VideoEncodeStage::stop() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        wake.notify_one();
    }
    // The worker owns the encoder once it is started, so it is joined before the encoder is
    // touched; after a completed drain the encoder is already reset and the next line does
    // nothing.
    if (worker.joinable()) worker.join();
    // With the stop flag set, ending discards the frames the codec still holds instead of draining
    // them.
    if (encoder) encoder->endEncode(&stopping);
    encoder.reset();
}

void V360VideoEncodeStage::run() {
    BufferInfo* buffer = nullptr;
    while (waitForWork(&buffer)) encodeOne(buffer);
    std::deque<BufferInfo*> dropped;
    bool drain = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The swap is done under the lock, so no buffer can join the queue after it. drain is
        // decided under the same lock; a stop arriving later is seen only through the atomic flag
        // during endEncode.
        dropped.swap(queue);
        drain = !stopping;
    }
    // Leftover buffers go back unencoded, with the error recorded so far.
    for (BufferInfo* left : dropped) taken(left, error);
    if (!drain) return;
    const int result = encoder->endEncode(&stopping);
    encoder.reset();
    // ended is called only when the drain returns 0, and carries the error recorded from the
    // frames.
    if (result == 0) ended(error);
}

// The next buffer to encode; false when the queue is done (finished or stopped).
bool V360VideoEncodeStage::waitForWork(BufferInfo** buffer) {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [this] { return stopping || !queue.empty() || finishing; });
    // A stop wins over queued buffers; run hands those buffers back. After finish, false is
    // returned only once the queue is empty.
    if (stopping || queue.empty()) return false;
    *buffer = queue.front();
    queue.pop_front();
    return true;
}

// A YUV picture goes to the codec by reference (it reads it during the call); a BGRA one is
// converted into the encoder's frame first, and its buffer is free again before the codec works.
void V360VideoEncodeStage::encodeOne(BufferInfo* buffer) {
    int result = 0;
    if (buffer->planar) {
        // The codec reads the planar picture during this call, so the buffer can be handed back
        // right after. Its taken result already includes this frame's failure, because noteFailure
        // runs first.
        result = encoder->encodeYuvBuffer(buffer->ref, 1);
        noteFailure(result);
        taken(buffer, error);
        return;
    }
    // A BGRA buffer that fails to load goes back with kIoError, even before the sticky error is
    // set.
    result = encoder->loadArgbData(buffer->data);
    if (failed(result)) {
        taken(buffer, ResultCode::kIoError);
    } else {
        // The buffer goes back before encodeLoaded, so it can be refilled while the codec works on
        // its own copy.
        taken(buffer, error);
        result = encoder->encodeLoaded(1);
    }
    noteFailure(result);
}

void V360VideoEncodeStage::noteFailure(int result) {
    // Only the first failure is logged; the error then stays set for all later buffers and the
    // final result.
    if (!failed(result) || error != 0) return;
    LogSystem::e(kTag, "encode failed: %d", result);
    error = ResultCode::kIoError;
}
