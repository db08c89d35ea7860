#pragma once

#include "QxBuffer/QxTypeSet.h"

#include <cstddef>
#include <cstdint>

namespace Qorvane {

/// Evenly spaced unsigned bit fields, each stored most significant bit first.
struct BitFields {
    const Byte* m_data;
    std::uint64_t m_firstBit; ///< Counted from the most significant bit of `m_data[0]`.
    unsigned m_width;         ///< 1 to 63 bits.
    unsigned m_stride;        ///< Bits from the start of one field to the start of the next.
};

/// Writes `count` fields, at least one, as whole samples of `sampleSize` bytes; with `invert`,
/// their complements within their width. Reads no byte beyond the last field's.
void unpackFields(const BitFields& fields, std::size_t count, bool invert, std::size_t sampleSize, Byte* out);

} // namespace Qorvane
