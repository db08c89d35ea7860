#pragma once

#include "Codecs/ncs/Strip.h"

namespace NCS {

/// Decides which rows to decode together, within the cache limit, and keeps the last strip of them.
class RowCache {
public:
    /// Borrows the layout.
    explicit RowCache(const PixelLayout& layout) : m_layout(layout), m_strip(layout) {}

    /// A strip that holds the first row of `wanted`, valid until the next call; null when that cannot
    /// be decoded. The other rows are those that will be asked for next.
    [[nodiscard]] const Strip* fetch(const Area& wanted);

private:
    Area withReadAhead(const Area& wanted);
    Area firstTileRows(const Area& pixels) const;
    Area upperHalf(const Area& pixels) const;

    const PixelLayout& m_layout;
    Strip m_strip;
    uint32_t m_runStart = 0; ///< The row from which strips have followed each other without a gap.
};

} // namespace NCS
