#pragma once

#include <QImage>

// The largest difference of any channel between two pictures of one size, compared in `format`
// (premultiplied where only the picture shown over its ground matters).
int largestDifference(const QImage& a, const QImage& b,
                      QImage::Format format = QImage::Format_ARGB32);
