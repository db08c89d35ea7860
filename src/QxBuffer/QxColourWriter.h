#pragma once

#include "QxBuffer/QxBufferGeometry.h"
#include "QxBuffer/QxPixelLoops.h"

#include <cstddef>
#include <cstdint>

namespace Qorvane {

/// The destinations of the YUV and Bayer converters.
enum class ColourLayout { Rgb, Rgba, Bgr, Bgra, PlanarRgb, Mono };

/// A converter of YUV or Bayer sources. The destination's origin and size name the region of the
/// source, which the caller keeps inside it; the destination is filled from its first byte, whatever
/// type of sample it claims. Always true.
using ColourConverter = bool (*)(const QxBufferInfo* source, QxBufferInfo* destination);

/// Where to put one run of pixels.
struct ColourPlanes {
    Byte* m_red;
    Byte* m_green;
    Byte* m_blue;
};

/// Lays out in a destination the colours that a converter works out as three planes, a run at a
/// time: the converter fills planesFor() and then calls finishRun().
class QxColourWriter {
public:
    /// The most pixels in a run.
    static constexpr std::size_t kRunPixels = 2048;

    /// Interleaved samples are bytes; those of separate planes have `planeSampleSize` bytes.
    QxColourWriter(const QxBufferInfo& destination, ColourLayout layout, std::size_t planeSampleSize = 1);

    /// The first byte of row `y` of an interleaved or monochrome destination.
    Byte* row(std::uint64_t y) const { return m_destination.m_pData + y * m_rowBytes; }

    /// Room for the run that begins at pixel (x, y) of the destination.
    ColourPlanes planesFor(std::uint64_t x, std::uint64_t y);

    void finishRun(std::uint64_t x, std::uint64_t y, std::size_t count) const;

private:
    Byte* plane(unsigned index) const;

    const QxBufferInfo& m_destination;
    ColourLayout m_layout;
    std::size_t m_pixelBytes; ///< In one plane, for a planar destination.
    std::uint64_t m_rowBytes;
    InterleaveLoop m_interleave = nullptr;
    alignas(64) Byte m_runs[kMaxComponents][kRunPixels];
};

} // namespace Qorvane
