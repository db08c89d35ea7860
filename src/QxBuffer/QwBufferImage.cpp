/*
 * Presents pixels that the caller holds in memory as an image. The constructor keeps the pointer
 * without copying, so the array must outlive every read. readData describes the whole array and
 * the caller's buffer to QxBufferConversion, which cuts out the region and changes the format in
 * one call. peekHostPixels offers the array itself where no such work is needed.
 */
#include <Qorvane/QwBufferImage.h>

#include "QxBuffer/QxConversionRoute.h"
#include "QxBuffer/QxHostPixels.h"
#include "QxEncoding.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"

#include <Qorvane/QxBufferConversion.h>

#include <limits>
#include <typeinfo>

namespace Qorvane {
namespace {

/// An axis of `type` with the range, and nothing else, of `given`.
QxDimension plainAxis(QxDimension::QxDimensionType type, const QxDimension& given) {
    const QxAxisRange range = getAxisRange(given);
    return {type, QxDimension::QX_UNIT_NONE, range.first, range.last, 1.0};
}

bool fitsDescriptor(const QxImageRegion& region) {
    // The descriptor's sizes have 32 bits, while unsigned long may have 64: a width of 4294967296
    // would become 0 in describe.
    constexpr unsigned long kLargest = std::numeric_limits<std::uint32_t>::max();
    return region.getWidth() <= kLargest && region.getHeight() <= kLargest;
}

/// A type set cannot say that its samples are complex, or that YUV is wider than bytes. The
/// converter would mistake them for something else.
bool descriptorsTellEnough(const QxDataFormat& stored, const QxDataFormat& read) {
    if (isComplexEncoding(stored.getEncodingType()) || isComplexEncoding(read.getEncodingType()))
        return isSameFormat(stored, read);
    const bool isYuv = (QxBufferInfo::fromPixelType(stored) & QX_BUFFER_YUV) != 0;
    // Pixels stored as YUV pass with one-byte samples; with two-byte samples they are refused,
    // whatever the read format.
    return !isYuv || getScalarBytes(stored.getEncodingType()) <= 1;
}

void describe(QxBufferInfo& buffer, const QxImageRegion& region, unsigned char* data) {
    buffer.m_width = static_cast<std::uint32_t>(region.getWidth());
    buffer.m_height = static_cast<std::uint32_t>(region.getHeight());
    buffer.m_pData = data;
}

} // namespace

QwBufferImage::QwBufferImage(const unsigned char* pixels, const QxDataFormat& format,
                             const QxDimensionCollection& dimensions)
    : m_pixels(pixels) {
    m_dataFormat = format;
    m_readDataFormat = format;
    // An image needs an X and a Y axis. With fewer, the null pointer makes ConvertBuffer refuse,
    // so readData cannot report success.
    if (dimensions.getNumDimensions() < 2) {
        m_pixels = nullptr;
        return;
    }
    QxImageRegionFactory::addDimension(m_overallImageRegion,
                                       plainAxis(QxDimension::QX_DIM_X, dimensions.getDimension(0)));
    QxImageRegionFactory::addDimension(m_overallImageRegion,
                                       plainAxis(QxDimension::QX_DIM_Y, dimensions.getDimension(1)));
    m_imageRegion = m_overallImageRegion;
}

QxInfoTag* QwBufferImage::getInfoTagRoot() const {
    return nullptr;
}

QxError QwBufferImage::readData(unsigned char* buffer) {
    // ConvertBuffer allocates memory for a null destination, so without this test a read could
    // succeed with the pixels in a block that the caller never sees.
    if (buffer == nullptr)
        return QX_ERROR_NO_BUFFER;
    if (!fitsDescriptor(m_overallImageRegion) || !descriptorsTellEnough(m_dataFormat, m_readDataFormat))
        return QX_ERROR_CONVERSION;

    QxBufferConversion converter;
    QxBufferInfo source(m_dataFormat);
    QxBufferInfo destination(m_readDataFormat);
    // A conversion never writes to its source.
    describe(source, m_overallImageRegion, const_cast<unsigned char*>(m_pixels));
    describe(destination, m_imageRegion, buffer);

    // Offsets count from the start of the whole image's axis, not from zero: with an axis from 10
    // and a region from 50, the offset is 40.
    const auto regionStart = [this](QxDimension::QxDimensionType type) {
        return static_cast<std::uint32_t>(getAxisRange(m_imageRegion, type).first -
                                          getAxisRange(m_overallImageRegion, type).first);
    };
    QxBufferInfo& namesRegion = destinationNamesRegion(source, destination) ? destination : source;
    namesRegion.m_offsetX = regionStart(QxDimension::QX_DIM_X);
    namesRegion.m_offsetY = regionStart(QxDimension::QX_DIM_Y);

    return converter.ConvertBuffer(&source, &destination) ? QX_ERROR_NONE : QX_ERROR_CONVERSION;
}

// Answers null unless the region is the whole image, the read format is the stored one and the
// type set has QX_BUFFER_USED_BITS together with mono, RGB or BGR. The pointer is the caller's own
// array, not a copy, so it must not be freed through here.
const unsigned char* peekHostPixels(const QxImage& image) {
    // A derived class may have a readData of its own.
    if (typeid(image) != typeid(QwBufferImage))
        return nullptr;
    const auto& host = static_cast<const QwBufferImage&>(image);
    const std::uint32_t type = QxBufferInfo(host.m_dataFormat).m_bufferType;
    const bool isCopyable = (type & QX_BUFFER_USED_BITS) && (type & (QX_BUFFER_MONO | QX_BUFFER_RGB | QX_BUFFER_BGR));
    const bool isWhole = isRegionInside(host.m_overallImageRegion, host.m_imageRegion);
    return isCopyable && isWhole && isSameFormat(host.m_dataFormat, host.m_readDataFormat) ? host.m_pixels : nullptr;
}

} // namespace Qorvane
