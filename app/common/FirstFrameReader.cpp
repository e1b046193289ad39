/*
 * Decodes the first video frame of a file with the decoder and returns it as an ARGB32 image
 * holding its own copy of the pixels; the frame, the cell holding it and the decoder's resources
 * are released before returning, and halfSize scales that image.
 */
#include "FirstFrameReader.h"

#include "FFMpegDecoder360G.h"

QImage FirstFrameReader::halfSize(const QString& path,
                                  std::shared_ptr<const std::atomic<bool>> stop) {
    const QImage full = read(path, nullptr, std::move(stop));
    if (full.isNull()) return full;
    // Integer halves: 1920 x 1081 becomes 960 x 540.
    return full.scaled(full.width() / 2, full.height() / 2, Qt::IgnoreAspectRatio,
                       Qt::FastTransformation);
}

QImage FirstFrameReader::read(const QString& path, int* result,
                              std::shared_ptr<const std::atomic<bool>> stop) {
    FFMpegDecoder360G decoder;
    decoder.setStopFlag(std::move(stop));
    int code = decoder.initWithFilePath(path.toUtf8().constData());
    AVFrame** cell = code == 0 ? decoder.readNextVideoFrame() : nullptr;
    // An open that succeeds but yields no frame reports -1.
    if (code == 0 && !cell) code = -1;
    if (result) *result = code;
    if (!cell) return QImage();
    AVFrame* frame = *cell;
    // Wrapped with the frame's own stride; copy() makes the image that outlives the frame.
    const QImage image = QImage(frame->data[0], frame->width, frame->height, frame->linesize[0],
                                QImage::Format_ARGB32)
                             .copy();
    av_frame_unref(frame);
    av_frame_free(&frame);
    delete cell;
    decoder.releaseResource();
    return image;
}
