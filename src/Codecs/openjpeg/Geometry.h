#pragma once

#include <cstdint>

namespace Qorvane::Jpeg2000 {

/// A rectangle from (x0, y0) up to, and without, (x1, y1).
struct Area {
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;

    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
    uint64_t count() const { return uint64_t{width()} * height(); }
    bool isEmpty() const { return count() == 0; }

    Area intersected(const Area& other) const;

    /// The samples in this area of a grid that has one at every `dx`-th column of every `dy`-th row.
    Area subsampled(uint32_t dx, uint32_t dy) const;

    friend bool operator==(const Area&, const Area&) = default;
};

/// How the image is cut into tiles. All lengths are on the reference grid, the grid on which every
/// component has its samples at regular steps.
struct TileGrid {
    Area image;
    uint32_t x0 = 0; ///< The first tile's corner, at or before the image's.
    uint32_t y0 = 0;
    uint32_t tileWidth = 1;
    uint32_t tileHeight = 1;

    /// The columns and rows of the tiles that meet `area`, a part of the image.
    Area tilesMeeting(const Area& area) const;

    /// Tiles are numbered row by row.
    uint64_t tileCount() const { return tilesMeeting(image).count(); }
    uint32_t tileAt(uint32_t column, uint32_t row) const { return row * tilesMeeting(image).width() + column; }

    /// The part of the image that the tile covers.
    Area tileArea(uint32_t tile) const;
};

/// What the values of a component, or of a palette's column, can be.
struct SampleType {
    /// The widest that OpenJPEG decodes.
    static constexpr uint32_t kMaxPrecision = 31;

    uint32_t precision = 0; ///< In bits.
    bool isSigned = false;

    /// From the byte in which both boxes and marker segments state it.
    static SampleType fromDepthByte(uint8_t depth) { return {(depth & 0x7FU) + 1, (depth & 0x80U) != 0}; }

    /// The smallest of 1, 2 and 4 bytes that holds a value.
    uint32_t bytes() const;

    friend bool operator==(const SampleType&, const SampleType&) = default;
};

/// One plane of samples.
struct Component {
    SampleType type;
    uint32_t dx = 1; ///< The steps between its samples on the reference grid.
    uint32_t dy = 1;

    /// Its samples in an area of the reference grid.
    Area samplesIn(const Area& area) const { return area.subsampled(dx, dy); }

    friend bool operator==(const Component&, const Component&) = default;
};

} // namespace Qorvane::Jpeg2000
