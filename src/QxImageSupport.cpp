#include "QxImageSupport.h"

#include <Qorvane/QxImageBase.h>

namespace Qorvane {
namespace {

/// Reaches the protected read format: a derived class may name a pointer to its base's member.
struct ReadFormatAccess : QxImageBase {
    static const QxDataFormat& of(const QxImageBase& image) { return image.*&ReadFormatAccess::m_readDataFormat; }
};

} // namespace

QxAxisRange getAxisRange(const QxDimension& dimension) {
    QxAxisRange range;
    dimension.getRange(range.first, range.last);
    return range;
}

QxAxisRange getAxisRange(const QxImageRegion& region, QxDimension::QxDimensionType type) {
    return getAxisRange(region.getDimension(type));
}

const QxDimension& getAbsentDimension() {
    static const QxDimension absent(QxDimension::QX_DIM_NONE, QxDimension::QX_UNIT_NONE, 0, 0, 1.0);
    return absent;
}

bool isRegionInside(const QxImageRegion& region, const QxImageRegion& overall) {
    for (int i = 0; i < kNumAxisTypes; ++i) {
        const auto type = static_cast<QxDimension::QxDimensionType>(i);
        const QxAxisRange inner = getAxisRange(region, type);
        const QxAxisRange outer = getAxisRange(overall, type);
        if (inner.first < outer.first || inner.last > outer.last)
            return false;
    }
    // No columns or rows are the range from 0 to the largest index, which seems to contain all others.
    return region.getWidth() <= overall.getWidth() && region.getHeight() <= overall.getHeight();
}

QxDataFormat::QxPixelType guessPixelType(unsigned long numComponents) {
    switch (numComponents) {
    case 1:
        return QxDataFormat::QX_PIXEL_MONO;
    case 3:
        return QxDataFormat::QX_PIXEL_RGB;
    case 4:
        return QxDataFormat::QX_PIXEL_RGBA;
    default:
        return QxDataFormat::QX_PIXEL_UNDEFINED;
    }
}

QxDataFormat getDeliveredDataFormat(const QxImage& image) {
    if (const auto* base = dynamic_cast<const QxImageBase*>(&image)) {
        // A host's image may leave the field as it was constructed and size its reads itself.
        const QxDataFormat& readFormat = ReadFormatAccess::of(*base);
        if (readFormat.getPixelType() != QxDataFormat::QX_PIXEL_UNDEFINED)
            return readFormat;
    }
    return image.getDataFormat();
}

} // namespace Qorvane
