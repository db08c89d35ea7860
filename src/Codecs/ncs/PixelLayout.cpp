/*
 * Maps channels of differing resolution and precision onto one pixel grid and one cell type. The
 * constructor settles the pixel step, the cell and the image area, and the other methods translate
 * between pixels, the samples of a channel, the reference grid and tiles. Areas exclude their
 * right and lower ends, which is why many formulas step back by 1 to the last point and add 1
 * again.
 */
#include "Codecs/ncs/PixelLayout.h"

#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <numeric>

namespace NCS {
namespace {

/// An unsigned value needs one more bit in a signed cell.
uint32_t bitsInCell(const SampleType& type, bool isCellSigned) {
    return type.precision + (isCellSigned && !type.isSigned ? 1 : 0);
}

/// From the first to the last point of an area of a grid with these steps, on the reference grid.
Area onReferenceGrid(const Area& area, uint32_t dx, uint32_t dy) {
    // Points 0 to 2 with a step of 2 lie at 0, 2 and 4, so the end 3 becomes (3 - 1) * 2 + 1 = 5
    // and not 6. The area must not be empty, or the subtraction wraps.
    return {area.x0 * dx, area.y0 * dy, (area.x1 - 1) * dx + 1, (area.y1 - 1) * dy + 1};
}

Area enclosing(const Area& a, const Area& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

} // namespace

PixelLayout::PixelLayout(const Decoder& decoder) : m_decoder(decoder) {
    for (const Channel& channel : channels()) {
        // A common divisor makes every channel's step a whole multiple of the pixel's; steps of 2
        // and 3 give 1.
        m_dx = std::gcd(m_dx, channel.dx);
        m_dy = std::gcd(m_dy, channel.dy);
        m_cell.isSigned |= channel.type.isSigned;
    }
    // Needs a loop of its own, since one signed channel anywhere makes the cell signed and adds a
    // bit to all unsigned ones.
    for (const Channel& channel : channels())
        m_cell.precision = std::max(m_cell.precision, bitsInCell(channel.type, m_cell.isSigned));
    m_pixels = decoder.grid().image.subsampled(m_dx, m_dy);
}

uint64_t PixelLayout::cellBytes(const Area& pixels) const {
    return Qorvane::saturatedProduct({pixels.count(), channels().size(), m_cell.bytes()});
}

uint32_t PixelLayout::shiftOf(const Channel& channel) const {
    // Beside a signed 12-bit channel, an unsigned one of 8 bits counts as 9 and is moved up by 3.
    return m_cell.precision - bitsInCell(channel.type, m_cell.isSigned);
}

Area PixelLayout::samplesShown(const Channel& channel, const Area& pixels) const {
    const Area all = channel.samplesIn(m_decoder.grid().image);
    // Division rounds down to the sample that covers the pixel. If the image starts between two
    // samples, that one may lie before the image, so the first existing sample stands in for it:
    // with a pixel step of 1, a channel step of 2 and an image from x = 5, pixel 5 shows sample 3,
    // not 2.
    const auto column = [&](uint32_t x) { return std::max(x * m_dx / channel.dx, all.x0); };
    const auto row = [&](uint32_t y) { return std::max(y * m_dy / channel.dy, all.y0); };
    return {column(pixels.x0), row(pixels.y0), column(pixels.x1 - 1) + 1, row(pixels.y1 - 1) + 1};
}

Area PixelLayout::referenceArea(const Area& pixels) const {
    const auto shownOf = [&](const Channel& channel) {
        return onReferenceGrid(samplesShown(channel, pixels), channel.dx, channel.dy);
    };
    // Starts from a real channel, as an empty area at the origin would stretch the result to 0.
    // There must be at least one channel.
    Area area = shownOf(channels().front());
    for (const Channel& channel : channels())
        area = enclosing(area, shownOf(channel));
    return area;
}

Area PixelLayout::wholeTiles(const Area& pixels) const {
    const auto& grid = m_decoder.grid();
    const Area tiles = grid.tilesMeeting(onReferenceGrid(pixels, m_dx, m_dy));
    // Tiles form a regular grid, so the first and the last one that are met span all those
    // between.
    const Area first = grid.tileArea(grid.tileAt(tiles.x0, tiles.y0));
    const Area last = grid.tileArea(grid.tileAt(tiles.x1 - 1, tiles.y1 - 1));
    return enclosing(first, last).subsampled(m_dx, m_dy);
}

Area PixelLayout::largestTile() const {
    return Area{0, 0, m_decoder.grid().tileWidth, m_decoder.grid().tileHeight}.subsampled(m_dx, m_dy);
}

void storeCells(std::span<const int32_t> values, const SampleType& cell, uint8_t* cells) {
    withCellType(cell, [values, cells]<class Cell>(Cell) {
        uint8_t* next = cells;
        for (const int32_t value : std::span(values)) {
            // The cast does not clamp, so values must already fit the cell. The target needs room
            // for one cell per value but no alignment.
            Qorvane::storeUnaligned(next, static_cast<Cell>(value));
            next += sizeof(Cell);
        }
    });
}

} // namespace NCS
