#pragma once

#include "QxBuffer/QxSampleLoops.h"

#include <array>
#include <cstdint>

namespace Qorvane {

/// Entry j names the source component that feeds destination component j. An entry that names none
/// of the source's components stands for a constant, the filler.
using ComponentMap = std::array<std::uint8_t, kMaxComponents>;

constexpr std::uint8_t kNoComponent = kMaxComponents;

/// Rows counted from each buffer's own origin.
struct RowRange {
    std::uint64_t m_first = 0;
    std::uint64_t m_count = 0;
};

/// What becomes of a source's samples on their way into the destination, in this order.
struct RowRecipe {
    ComponentMap m_map{};
    bool m_reverseBytes = false;
    bool m_invert = false;
    std::uint8_t m_shift = 0;
    const Byte* const* m_tables = nullptr; ///< One per colour of the destination.

    /// Alpha is not inverted or shifted along with the colours. It is never looked up.
    bool m_sparesAlpha = false;

    /// The filler is -1 of the source's type, converted, and not -1 of the destination's.
    bool m_fillsWithSourceOnes = false;
};

/// Converts, in each of `rows`, the pixels that both buffers hold from their origins. The source's
/// samples are whole or packed, the destination's whole; either side may be planar. Allocates
/// nothing. False only when a sample has no entry in a table.
bool convertRows(const QxBufferInfo& source, const QxBufferInfo& destination, RowRange rows, const SampleLoops& loops,
                 const RowRecipe& recipe);

/// How many of `size` rows or columns lie at or after `origin`.
inline std::uint32_t extentFrom(std::uint32_t origin, std::uint32_t size) {
    return origin < size ? size - origin : 0;
}

} // namespace Qorvane
