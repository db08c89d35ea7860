#pragma once

#include <cstdint>

namespace Qorvane {

/// The bits of a type set (QxBufferInfo::m_bufferType): two bit counts, a layout and a kind of
/// sample. Both counts are those of one whole pixel, all components together: 8-bit RGB is
/// `QX_BUFFER_RGB | 24 << 8 | 24`.
///
/// A pixel has three colour components when it is RGB or BGR and neither monochrome nor a mosaic,
/// else one; alpha, when present, comes last.
enum QxBufferType : std::uint32_t {
    QX_BUFFER_USED_BITS = 0x000000FF, ///< Mask: the bits that one pixel occupies.
    QX_BUFFER_REAL_BITS = 0x0000FF00, ///< Mask: how many of them are significant.

    QX_BUFFER_YUV411 = 0x00010000, ///< Bytes U, Y0, Y1, V, Y2, Y3 for every four pixels.
    QX_BUFFER_YUV422 = 0x00020000, ///< Bytes U, Y0, V, Y1 for every two pixels.
    QX_BUFFER_YUV444 = 0x00040000, ///< Bytes U, Y, V for every pixel.
    QX_BUFFER_YUV = 0x000F0000,    ///< Mask: any of the YUV layouts.

    QX_BUFFER_BAYER_RG = 0x00100000, ///< A mosaic whose first row begins red, green.
    QX_BUFFER_BAYER_GB = 0x00200000, ///< A mosaic whose first row begins green, blue.
    QX_BUFFER_BAYER_GR = 0x00400000, ///< A mosaic whose first row begins green, red.
    QX_BUFFER_BAYER_BG = 0x00800000, ///< A mosaic whose first row begins blue, green.
    QX_BUFFER_BAYER = 0x00F00000,    ///< Mask: any of the mosaics.

    QX_BUFFER_MONO = 0x01000000,
    QX_BUFFER_RGB = 0x02000000,
    QX_BUFFER_BGR = 0x08000000,
    QX_BUFFER_WITH_ALPHA = 0x10000000,
    QX_BUFFER_SEPARATE_PLANE = 0x20000000, ///< One plane per component instead of interleaved.

    QX_BUFFER_FLOAT = 0x40000000,
    QX_BUFFER_SIGNED = 0x80000000,
};

} // namespace Qorvane
