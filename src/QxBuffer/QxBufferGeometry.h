#pragma once

#include "QxBuffer/QxTypeSet.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Qorvane {

/// One address per component of a pixel, in storage order.
template <typename T>
using ComponentPointers = std::array<T*, kMaxComponents>;

/// Where the samples of a buffer lie: the one place that knows pitches and planes. Pixels are
/// counted from the buffer's origin. The descriptor must outlive its geometry.
class QxBufferGeometry {
public:
    explicit QxBufferGeometry(const QxBufferInfo& buffer);

    unsigned componentCount() const { return m_componentCount; }

    /// The distance, in samples, between the same component of neighbouring pixels.
    unsigned step() const { return m_isPlanar ? 1 : m_componentCount; }

    /// The same distance in bits. Exact only if hasEvenSteps().
    unsigned stepBits() const { return m_isPlanar ? m_usedBits / m_componentCount : m_usedBits; }

    /// False for planes among which the bits of a pixel do not divide evenly.
    bool hasEvenSteps() const { return !m_isPlanar || m_usedBits % m_componentCount == 0; }

    /// Whether `pixels` pixels of every row leave no gap, so that the rows form one long row.
    bool joinsRows(std::uint64_t pixels) const { return hasEvenSteps() && m_rowBits == pixels * m_usedBits; }

    /// The byte from which bitPosition() counts a component: its plane, or the start of the data.
    Byte* base(unsigned component) const;

    /// The position of the first bit of a component of pixel (x, y).
    std::uint64_t bitPosition(std::uint64_t component, std::uint64_t x, std::uint64_t y) const {
        const std::uint64_t row = (m_buffer.m_offsetY + y) * m_rowBits;
        const std::uint64_t column = (m_buffer.m_offsetX + x) * m_usedBits;
        if (m_isPlanar)
            return row / m_componentCount + column / m_componentCount;
        return row + column + component * m_usedBits / m_componentCount;
    }

    /// The bytes that the block, or each separate plane, needs to hold `rows` rows from its very
    /// first one. Empty when that overflows.
    std::optional<std::uint64_t> bytesFor(std::uint64_t rows) const;

private:
    const QxBufferInfo& m_buffer;
    unsigned m_usedBits;
    unsigned m_componentCount;
    bool m_isPlanar;
    std::uint64_t m_rowBits = 0;    ///< From one row to the next, all planes together.
    std::uint64_t m_planeBytes = 0; ///< From one plane to the next, when they share a block.
};

/// The bytes in which the components of pixel (x, y) begin, and in `step` the distance in samples
/// to the next pixel's. T is `Byte` or `const Byte`: samples may be unaligned, so they are never
/// addressed by their own type.
template <typename T>
ComponentPointers<T> getInterleavedData(const QxBufferGeometry& buffer, std::uint64_t x, std::uint64_t y,
                                        std::uint64_t& step) {
    ComponentPointers<T> pointers{};
    for (unsigned c = 0; c < buffer.componentCount(); ++c)
        pointers[c] = buffer.base(c) + buffer.bitPosition(c, x, y) / 8;
    step = buffer.step();
    return pointers;
}

/// The array that `m_pData` points to when planes are allocated separately.
inline Byte** planeArray(const QxBufferInfo& buffer) {
    return reinterpret_cast<Byte**>(buffer.m_pData);
}

} // namespace Qorvane
