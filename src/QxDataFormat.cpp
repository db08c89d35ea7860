/*
 * Answers questions about a pixel format from two stored values, the pixel type and the encoding.
 * Component counts come from a table indexed by pixel type, and sizes combine that count with the
 * byte width held in the encoding.
 */
#include <Qorvane/QxDataFormat.h>

#include "QxEncoding.h"

#include <array>

namespace Qorvane {
namespace {

// clang-format off
constexpr std::array<unsigned long, QxDataFormat::QX_PIXEL_UNDEFINED> kNumComponents = {
    1, 1, 2,         // binary, grey, grey with alpha
    3, 4, 3, 4,      // RGB, RGBA, BGR, BGRA
    1, 1, 1, 1, 1,   // the Bayer mosaics, reserved
    0, 2, 3,         // YUV 4:1:1, 4:2:2, 4:4:4
    3, 3, 4, 3,      // YCbCr, reserved, CMYK, reserved
    3, 3, 3, 3,      // CIELAB, reserved
    3, 3, 3, 3,      // LUV, reserved
};
// clang-format on

} // namespace

QxDataFormat::QxDataFormat(QxPixelType pixelType, QxEncodingType encodingType)
    : m_pixelType(pixelType), m_encodingType(encodingType) {}

QxDataFormat::~QxDataFormat() = default;

QxDataFormat::QxPixelType QxDataFormat::getPixelType() const {
    return m_pixelType;
}

bool QxDataFormat::isBinary() const {
    return m_pixelType == QX_PIXEL_BINARY;
}

// Tests two ranges of the enumeration, so the order of its values matters. Bayer types count as
// grey, and isColor() takes in whatever falls outside both ranges.
bool QxDataFormat::isGray() const {
    return (m_pixelType >= QX_PIXEL_BINARY && m_pixelType <= QX_PIXEL_MONO_ALPHA) ||
           (m_pixelType >= QX_PIXEL_BAYER_RG && m_pixelType <= QX_PIXEL_RESERVED_11);
}

bool QxDataFormat::isColor() const {
    return !isGray();
}

bool QxDataFormat::hasAlpha() const {
    return m_pixelType == QX_PIXEL_MONO_ALPHA || m_pixelType == QX_PIXEL_RGBA || m_pixelType == QX_PIXEL_BGRA;
}

QxDataFormat::QxEncodingType QxDataFormat::getEncodingType() const {
    return m_encodingType;
}

// The unsigned cast turns a negative value into a large index, so one comparison rejects
// everything outside the table.
unsigned long QxDataFormat::getNumComponents() const {
    const auto index = static_cast<unsigned int>(m_pixelType);
    return index < kNumComponents.size() ? kNumComponents[index] : 0;
}

// Covers all components of a pixel: RGB with two-byte numbers gives 2 * 3 * 8 = 48.
unsigned long QxDataFormat::getNumBitsPerSample() const {
    return getComponentBytes(m_encodingType) * getNumComponents() * 8;
}

} // namespace Qorvane
