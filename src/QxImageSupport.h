#pragma once

#include <Qorvane/QxImage.h>

namespace Qorvane {

/// The axis types that a region holds are 0 to this number less one.
inline constexpr int kNumAxisTypes = QxDimension::QX_DIM_NONE;

/// The indices that an axis covers.
struct QxAxisRange {
    unsigned long first = 0;
    unsigned long last = 0;

    unsigned long count() const { return last - first + 1; }
};

QxAxisRange getAxisRange(const QxDimension& dimension);
QxAxisRange getAxisRange(const QxImageRegion& region, QxDimension::QxDimensionType type);

/// The `QX_DIM_NONE` axis that is answered for a type or position that names none.
const QxDimension& getAbsentDimension();

/// Whether `region` lies inside `overall` along all eight axes.
[[nodiscard]] bool isRegionInside(const QxImageRegion& region, const QxImageRegion& overall);

/// The pixel type of a file that gives only a count: grey, RGB, RGBA, else `QX_PIXEL_UNDEFINED`.
QxDataFormat::QxPixelType guessPixelType(unsigned long numComponents);

/// The format that `image.readData` delivers, so that a writer can label the samples truly: an MRC
/// image, for one, stores signed samples and delivers unsigned ones. `QxImage` has no getter for
/// it, so an image that is not a `QxImageBase` is taken to deliver its stored format.
QxDataFormat getDeliveredDataFormat(const QxImage& image);

} // namespace Qorvane
