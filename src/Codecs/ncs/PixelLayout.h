#pragma once

#include "Codecs/openjpeg/Decoder.h"

namespace NCS {

using Qorvane::Jpeg2000::Area;
using Qorvane::Jpeg2000::Channel;
using Qorvane::Jpeg2000::Decoder;
using Qorvane::Jpeg2000::SampleType;

/// How the channels of a JPEG 2000 image, each with its own grid and sample type, become bands of one
/// size and one cell type.
///
/// Pixels lie on the coarsest grid that has a point for every sample of every channel. Areas of pixels
/// are in that grid's coordinates, in which the image need not start at 0.
class PixelLayout {
public:
    /// Borrows the decoder.
    explicit PixelLayout(const Decoder& decoder);

    const Decoder& decoder() const { return m_decoder; }
    const std::vector<Channel>& channels() const { return m_decoder.channels(); }

    /// All the image's pixels.
    const Area& pixels() const { return m_pixels; }

    /// Holds the values of every channel; up to 32 bits.
    const SampleType& cell() const { return m_cell; }

    /// The size of an area's cells in all bands.
    uint64_t cellBytes(const Area& pixels) const;

    /// The bits by which a channel's values move up, so that those of all bands fill the same range.
    uint32_t shiftOf(const Channel& channel) const;

    /// Whether the channel has a sample for each pixel.
    bool isFullSize(const Channel& channel) const { return channel.dx == m_dx && channel.dy == m_dy; }

    /// The samples that an area shows. A pixel shows the last sample at or before it, else the first.
    Area samplesShown(const Channel& channel, const Area& pixels) const;

    /// How many pixels of a row show the same sample.
    uint32_t pixelsPerSample(const Channel& channel) const { return channel.dx / m_dx; }

    /// The part of the reference grid that holds the samples that an area shows.
    Area referenceArea(const Area& pixels) const;

    /// The pixels of all the tiles in which the area has pixels.
    Area wholeTiles(const Area& pixels) const;

    /// At least as large as any tile, in pixels, with its corner at (0, 0).
    Area largestTile() const;

private:
    const Decoder& m_decoder;
    uint32_t m_dx = 0; ///< The steps between pixels on the reference grid.
    uint32_t m_dy = 0;
    Area m_pixels;
    SampleType m_cell;
};

/// Calls `visit` with a zero of the integer type that holds such a cell.
template <class Visit>
void withCellType(const SampleType& cell, Visit visit) {
    switch (cell.bytes()) {
    case 1:
        return cell.isSigned ? visit(int8_t{}) : visit(uint8_t{});
    case 2:
        return cell.isSigned ? visit(int16_t{}) : visit(uint16_t{});
    default:
        return visit(int32_t{}); // No unsigned channel has more than 31 bits.
    }
}

/// Writes values as cells.
void storeCells(std::span<const int32_t> values, const SampleType& cell, uint8_t* cells);

} // namespace NCS
