#pragma once

#include "Codecs/ncs/Library.h"
#include "Codecs/ncs/PixelLayout.h"

namespace NCS {

/// The decoded samples that an area of pixels shows: a plane of cells for each channel, still at the
/// channel's own resolution and with its own values.
class Strip {
public:
    /// Borrows the layout. The strip holds nothing yet.
    explicit Strip(const PixelLayout& layout) : m_layout(layout) {}

    /// The bytes of decoded data that are held while `pixels` is decoded with so many tiles at a time.
    uint64_t costOf(const Area& pixels, unsigned tilesAtATime) const;

    /// Replaces the content. False, and the strip holds nothing, when data is cut or corrupt. Every
    /// thread that it starts has ended when it returns.
    [[nodiscard]] bool decode(const Area& pixels, const Resources& resources);

    /// The area that it holds.
    const Area& pixels() const { return m_pixels; }

    /// The cell of a sample that the area shows; the rest of its row follows.
    const uint8_t* cellAt(size_t channel, uint32_t x, uint32_t y) const { return &m_cells[offsetOf(channel, x, y)]; }

private:
    struct Plane {
        Area samples;
        size_t offset;
    };

    size_t offsetOf(size_t channel, uint32_t x, uint32_t y) const;
    void allocatePlanes(const Area& pixels);
    bool decodeTile(uint32_t tile, const Area& referenceArea, unsigned threads);

    const PixelLayout& m_layout;
    Area m_pixels;
    std::vector<Plane> m_planes;
    std::unique_ptr<uint8_t[]> m_cells;
    size_t m_cellBytes = 0;
};

} // namespace NCS
