#pragma once

// The program's pictures (previews, snapshots) into the windows. One conversion for every view, so that
// each shows a file's channels in the same colours.

#include "imaging/image.h"

#include <QImage>

namespace ui {

// A copy of `image` (pixels stored blue, green, red) as a Qt image.
inline QImage ToQImage(const imaging::Image& image) {
    const QImage wrapped(image.Bytes().data(), image.Width(), image.Height(),
                         static_cast<qsizetype>(image.RowBytes()), QImage::Format_BGR888);
    return wrapped.copy();
}

} // namespace ui
