#include "Codecs/ncs/RowCache.h"

#include <algorithm>

namespace NCS {
namespace {

/// Has tiles enough to keep all threads busy; a larger strip would only take more memory.
constexpr uint64_t kAmpleStripBytes = uint64_t{32} << 20;

/// The area cut or extended to end before row `end`.
Area endingAt(const Area& pixels, uint32_t end) {
    return {pixels.x0, pixels.y0, pixels.x1, end};
}

} // namespace

const Strip* RowCache::fetch(const Area& wanted) {
    const Area firstRow = endingAt(wanted, wanted.y0 + 1);
    if (m_strip.pixels().intersected(firstRow) == firstRow)
        return &m_strip;

    const Resources resources = getResources();
    Area pixels = firstTileRows(withReadAhead(wanted));
    while (pixels.height() > 1 && m_strip.costOf(pixels, 1) > resources.cacheLimit)
        pixels = upperHalf(pixels);
    return m_strip.decode(pixels, resources) ? &m_strip : nullptr;
}

/// One row costs as much as the code blocks that it crosses, which are some 64 rows high at every
/// resolution. So for a caller who walks down the image in thin views, each strip is made as high as
/// all before it, though it never reaches into a tile that was not asked for.
Area RowCache::withReadAhead(const Area& wanted) {
    const Area& last = m_strip.pixels();
    if (last.x0 != wanted.x0 || last.x1 != wanted.x1 || last.y1 != wanted.y0)
        m_runStart = wanted.y0;
    const uint32_t doubledRunEnd = wanted.y0 + (wanted.y0 - m_runStart);
    return endingAt(wanted, std::clamp(doubledRunEnd, wanted.y1, m_layout.wholeTiles(wanted).y1));
}

/// The top of the area, down to the end of the row of tiles in which it becomes ample.
Area RowCache::firstTileRows(const Area& pixels) const {
    const uint64_t rowBytes = m_layout.cellBytes(endingAt(pixels, pixels.y0 + 1));
    const auto rows = static_cast<uint32_t>(std::clamp<uint64_t>(kAmpleStripBytes / rowBytes, 1, pixels.height()));
    return endingAt(pixels, std::min(pixels.y1, m_layout.wholeTiles(endingAt(pixels, pixels.y0 + rows)).y1));
}

/// Cut between two rows of tiles if there are several, since a tile is cheapest in one piece.
Area RowCache::upperHalf(const Area& pixels) const {
    const uint32_t middle = pixels.y0 + pixels.height() / 2;
    const Area middleTiles = m_layout.wholeTiles({pixels.x0, middle, pixels.x1, middle + 1});
    if (middleTiles.y0 > pixels.y0)
        return endingAt(pixels, middleTiles.y0);
    return endingAt(pixels, middleTiles.y1 < pixels.y1 ? middleTiles.y1 : middle);
}

} // namespace NCS
