#pragma once

#include <Qorvane/QxBufferType.h>
#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxExport.h>

#include <cstdint>

namespace Qorvane {

/// Describes one pixel buffer to QxBufferConversion. Its user fills in the fields directly.
///
/// A row is `m_width` pixels followed by its pad bytes (see `m_align`), and rows follow each other
/// bit after bit: a row of packed samples may end, and the next begin, inside a byte. Packed
/// samples are stored most significant bit first. The data needs no particular alignment, and
/// borrowed data may be larger than 4 GiB.
///
/// The descriptor owns what AllocateData() gave it and only borrows what its user stores in
/// `m_pData`. One thread at a time may change a descriptor.
class QX_API QxBufferInfo {
public:
    /// Every number 0, every flag false, every pointer null.
    QxBufferInfo();

    /// An empty descriptor with the type set of `format`. Binary pixels are described as one byte
    /// each. A pixel of more than 255 bits does not fit a type set: it gets 0 bits, which every
    /// conversion refuses.
    explicit QxBufferInfo(const QxDataFormat& format);

    QxBufferInfo(const QxBufferInfo&) = delete;
    QxBufferInfo& operator=(const QxBufferInfo&) = delete;

    /// Calls FreeData().
    virtual ~QxBufferInfo();

    /// The layout bits of the format's pixel type; 0 for a type that has no layout, such as CMYK.
    static std::uint32_t fromPixelType(const QxDataFormat& format);

    /// The bytes that AllocateData() gives the block, or each plane: enough for every row with its
    /// borders and padding (one block of RGB or BGR gets three times that). 0 when the size does
    /// not fit in 32 bits.
    std::uint32_t ComputeSizeData() const;

    /// Releases owned data, then allocates ComputeSizeData() uninitialised bytes: one block, or one
    /// for each of `m_nbPlanes` planes. False when that size is 0 or memory is short; never throws.
    bool AllocateData();

    /// Releases owned data and leaves borrowed data alone. Always true.
    bool FreeData();

    /// The offset of the byte that holds the first bit of a component of pixel (x, y), the pixel
    /// counted from the origin. Planar data is counted from the start of the component's plane.
    std::uint64_t getOffsetTo(std::uint64_t component, std::uint64_t x, std::uint64_t y) const;

    /// The place of that bit in its byte, from 0 (most significant) to 7.
    std::uint64_t getOffsetAt(std::uint64_t component, std::uint64_t x, std::uint64_t y) const;

    /// Dumps the descriptor at DEBUG on the logger "Qorvane.QxBuffer". False when that level is off.
    bool printDebug() const;

    std::uint32_t m_width = 0;      ///< In pixels, borders excluded.
    std::uint32_t m_height = 0;     ///< In rows, borders excluded.
    std::uint32_t m_offsetX = 0;    ///< First column of the region that a conversion uses.
    std::uint32_t m_offsetY = 0;    ///< First row of that region.
    std::uint32_t m_bufferType = 0; ///< A set of QxBufferType bits.

    /// With 2 or more, every row is followed by the bytes that would bring it, side borders
    /// included, to a multiple of this. Planes that share one block are never padded.
    std::uint8_t m_align = 0;

    /// The samples or, when `m_nbPlanes` is not 0, an array of that many pointers to planes.
    unsigned char* m_pData = nullptr;

    std::uint32_t m_dataSize = 0; ///< Bytes that AllocateData() gave the block, or each plane.
    std::uint8_t m_nbPlanes = 0;  ///< Planes allocated separately; 0 for one block.
    bool m_needFreeData = false;  ///< The descriptor owns `m_pData`.

    /// Borders, in pixels. They enlarge an allocation and never move the origin.
    std::uint32_t m_addLeft = 0;
    std::uint32_t m_addRight = 0;
    std::uint32_t m_addTop = 0;
    std::uint32_t m_addBottom = 0;

    /// Null, or for a source of whole monochrome integers one borrowed table per colour component
    /// of the destination, with an entry for every value that occurs.
    unsigned char** m_pLut = nullptr;

    /// Whole source samples are byte-reversed when source and destination differ in this.
    bool m_isBigEndian = false;

    /// Monochrome integers are complemented when source and destination differ in this.
    bool m_isInverted = false;

    /// On a source: shift whole integers right by the significant bits that its pixel (all
    /// components together) has more than the destination's.
    bool m_shiftToRealBits = false;
};

} // namespace Qorvane
