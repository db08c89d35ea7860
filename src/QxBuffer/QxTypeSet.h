#pragma once

#include "QxEncoding.h"

#include <Qorvane/QxBufferInfo.h>

#include <cstddef>
#include <cstdint>

namespace Qorvane {

using Byte = unsigned char;

/// Three colours and alpha.
constexpr unsigned kMaxComponents = 4;

/// The bits of a type set that tell the kind of its samples. Unlike a descriptor that is built from a
/// format, this does not call real floating-point samples signed.
constexpr std::uint32_t getSampleKindBits(QxDataFormat::QxEncodingType encoding) {
    const bool isSignedInteger = !isFloatEncoding(encoding) && !isUnsignedEncoding(encoding);
    std::uint32_t bits = 0;
    if (isFloatEncoding(encoding))
        bits |= QX_BUFFER_FLOAT;
    if (isSignedInteger || isComplexEncoding(encoding))
        bits |= QX_BUFFER_SIGNED;
    return bits;
}

/// What the type set of a buffer says about its pixels.
class QxTypeSet {
public:
    explicit QxTypeSet(const QxBufferInfo& buffer) : m_bits(buffer.m_bufferType) {}

    std::uint32_t bits() const { return m_bits; }

    /// Whether any bit of `mask` is set.
    bool has(std::uint32_t mask) const { return (m_bits & mask) != 0; }

    bool isRgbOrBgr() const { return has(QX_BUFFER_RGB | QX_BUFFER_BGR); }
    bool hasAlpha() const { return has(QX_BUFFER_WITH_ALPHA); }
    bool isPlanar() const { return has(QX_BUFFER_SEPARATE_PLANE); }

    unsigned usedBits() const { return m_bits & QX_BUFFER_USED_BITS; }
    unsigned realBits() const { return (m_bits & QX_BUFFER_REAL_BITS) >> 8; }

    unsigned colourCount() const { return isRgbOrBgr() && !has(QX_BUFFER_MONO | QX_BUFFER_BAYER) ? 3 : 1; }

    unsigned componentCount() const { return colourCount() + (hasAlpha() ? 1 : 0); }

    /// The bits of one component. Bits of the pixel that are left over belong to no component.
    unsigned componentBits() const { return usedBits() / componentCount(); }

    /// Whether a pixel is exactly its components, each `bits` wide.
    bool hasSamplesOf(unsigned bits) const { return usedBits() == bits * componentCount(); }

    /// Whether samples of `bits` bits are wide enough for the components.
    bool fitsSamplesOf(unsigned bits) const { return usedBits() <= bits * componentCount(); }

    /// Whether the components are bit fields rather than whole samples.
    bool isPacked() const { return !hasSamplesOf(8) && !hasSamplesOf(16) && !hasSamplesOf(32) && !hasSamplesOf(64); }

private:
    std::uint32_t m_bits;
};

} // namespace Qorvane
