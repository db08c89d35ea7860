#pragma once

#include "Codecs/ncs/RowCache.h"

namespace NCS {

/// Delivers the rows of an area one after the other, with every band at full size and in its final values.
class LineReader {
public:
    /// Borrows the layout, and starts with all its pixels. Decodes nothing yet.
    explicit LineReader(const PixelLayout& layout);

    /// Goes to the first row of `pixels`, a part of the image that is not empty.
    void setArea(const Area& pixels);

    /// The cells of a line in each band.
    uint32_t width() const { return m_area.width(); }

    /// Makes the next row the line; after the last comes the first. False, without moving on, when the
    /// row cannot be decoded.
    [[nodiscard]] bool readNext();

    /// The cells of one band of the line, valid until the next `readNext`.
    const uint8_t* band(size_t index) const { return m_bands[index]; }

private:
    void composeLine(const Strip& strip, const Area& line);
    void loadValues(const Strip& strip, size_t channel, const Area& line, std::vector<int32_t>& values) const;
    void storeValues(size_t channel, std::vector<int32_t>& values);

    const PixelLayout& m_layout;
    RowCache m_cache;
    Area m_area;
    uint32_t m_nextRow;

    /// A band's cells are in the strip when they need no work, else in its own buffer.
    std::vector<const uint8_t*> m_bands;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<int32_t> m_values[3];
};

} // namespace NCS
