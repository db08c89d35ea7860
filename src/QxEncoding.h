#pragma once

#include <Qorvane/QxDataFormat.h>

// The fields of an encoding value.

namespace Qorvane {

constexpr bool isUnsignedEncoding(QxDataFormat::QxEncodingType encoding) {
    return (encoding & 0x100) != 0;
}

constexpr bool isFloatEncoding(QxDataFormat::QxEncodingType encoding) {
    return (encoding & 0x200) != 0;
}

constexpr bool isComplexEncoding(QxDataFormat::QxEncodingType encoding) {
    return (encoding & 0x1000) != 0;
}

/// The bytes of one number; a complex component has two of them.
constexpr unsigned long getScalarBytes(QxDataFormat::QxEncodingType encoding) {
    return static_cast<unsigned long>(encoding & 0xFF);
}

/// The bytes of one component of a pixel.
constexpr unsigned long getComponentBytes(QxDataFormat::QxEncodingType encoding) {
    return getScalarBytes(encoding) * (isComplexEncoding(encoding) ? 2 : 1);
}

inline bool isSameFormat(const QxDataFormat& a, const QxDataFormat& b) {
    return a.getPixelType() == b.getPixelType() && a.getEncodingType() == b.getEncodingType();
}

} // namespace Qorvane
