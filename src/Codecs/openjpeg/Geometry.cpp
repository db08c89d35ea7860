/*
 * Converts between the reference grid, tile numbers and sample coordinates. Since an area excludes
 * its end, rounding both edges up makes neighbouring areas share no sample and miss none.
 */
#include "Codecs/openjpeg/Geometry.h"

#include "QxCheckedMath.h"

#include <algorithm>
#include <bit>

namespace Qorvane::Jpeg2000 {
namespace {

uint32_t divideUp(uint32_t value, uint32_t divisor) {
    return static_cast<uint32_t>(divideRoundingUp(value, divisor));
}

/// Where the tile at `index` starts along one axis, kept inside the image.
uint32_t tileEdge(uint32_t origin, uint32_t tileSize, uint32_t index, uint32_t imageStart, uint32_t imageEnd) {
    // The product needs 64 bits, as the edge after the last tile may lie beyond 32. With tiles of
    // 10 from 0 and an image from 5 to 25, the edges are 5, 10, 20 and 25.
    return static_cast<uint32_t>(std::clamp<uint64_t>(origin + uint64_t{tileSize} * index, imageStart, imageEnd));
}

} // namespace

Area Area::intersected(const Area& other) const {
    const uint32_t left = std::max(x0, other.x0);
    const uint32_t top = std::max(y0, other.y0);
    // Areas that don't meet give an empty one here; without the outer `max`, width() would wrap
    // around.
    return {left, top, std::max(left, std::min(x1, other.x1)), std::max(top, std::min(y1, other.y1))};
}

Area Area::subsampled(uint32_t dx, uint32_t dy) const {
    // With `dx` 2, columns 3 to 8 become 2 to 4: the samples at 4 and 6.
    return {divideUp(x0, dx), divideUp(y0, dy), divideUp(x1, dx), divideUp(y1, dy)};
}

Area TileGrid::tilesMeeting(const Area& area) const {
    // Starts round down and ends up, to include tiles met only in part. An area starting before
    // the grid's corner would wrap around.
    return {(area.x0 - x0) / tileWidth, (area.y0 - y0) / tileHeight, divideUp(area.x1 - x0, tileWidth),
            divideUp(area.y1 - y0, tileHeight)};
}

Area TileGrid::tileArea(uint32_t tile) const {
    const uint32_t columns = tilesMeeting(image).width();
    const auto columnEdge = [&](uint32_t column) { return tileEdge(x0, tileWidth, column, image.x0, image.x1); };
    const auto rowEdge = [&](uint32_t row) { return tileEdge(y0, tileHeight, row, image.y0, image.y1); };
    const uint32_t column = tile % columns;
    const uint32_t row = tile / columns;
    return {columnEdge(column), rowEdge(row), columnEdge(column + 1), rowEdge(row + 1)};
}

uint32_t SampleType::bytes() const {
    // 17 bits need 3 bytes, which become 4.
    return std::bit_ceil(divideUp(precision, 8));
}

} // namespace Qorvane::Jpeg2000
