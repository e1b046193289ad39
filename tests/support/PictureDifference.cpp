/*
 * Converts both pictures to one format and takes, over every pixel of the first one's size, the
 * largest per-byte difference.
 */
#include "PictureDifference.h"

int largestDifference(const QImage& a, const QImage& b, QImage::Format format) {
    const QImage x = a.convertToFormat(format);
    const QImage y = b.convertToFormat(format);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // These four shifts read blue, green, red and alpha out of a QRgb.
            for (int shift : {0, 8, 16, 24})
                largest = qMax(largest, qAbs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return largest;
}
