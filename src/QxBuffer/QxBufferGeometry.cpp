/*
 * Works out the row pitch in bits and the distance between planes once, in the constructor, from
 * which the other members derive addresses and sizes.
 */
#include "QxBuffer/QxBufferGeometry.h"

#include "QxCheckedMath.h"

namespace Qorvane {
namespace {

// Five pixels of 24 bits make 15 bytes, so an alignment of 4 adds 1. Alignments of 0 and 1 add
// nothing.
std::uint64_t rowPadBytes(const QxBufferInfo& buffer) {
    if (buffer.m_align < 2)
        return 0;
    const std::uint64_t pixels = std::uint64_t{buffer.m_addLeft} + buffer.m_width + buffer.m_addRight;
    const std::uint64_t excess = pixels * QxTypeSet(buffer).usedBits() / 8 % buffer.m_align;
    return excess == 0 ? 0 : buffer.m_align - excess;
}

} // namespace

QxBufferGeometry::QxBufferGeometry(const QxBufferInfo& buffer)
    : m_buffer(buffer), m_usedBits(QxTypeSet(buffer).usedBits()), m_componentCount(QxTypeSet(buffer).componentCount()),
      m_isPlanar(QxTypeSet(buffer).isPlanar()) {
    m_rowBits = std::uint64_t{buffer.m_width} * m_usedBits;

    // Planes in one block follow each other at their bare size: padded rows would reach into the
    // next plane.
    const bool planesShareBlock = m_isPlanar && m_componentCount > 1 && buffer.m_nbPlanes == 0;
    if (planesShareBlock)
        m_planeBytes = std::uint64_t{stepBits()} * buffer.m_width * buffer.m_height / 8;
    else
        m_rowBits += 8 * rowPadBytes(buffer);
}

// For interleaved samples m_planeBytes is 0, so each component gets the start of the block.
Byte* QxBufferGeometry::base(unsigned component) const {
    if (m_buffer.m_nbPlanes != 0)
        return planeArray(m_buffer)[component];
    return m_buffer.m_pData + component * m_planeBytes;
}

std::optional<std::uint64_t> QxBufferGeometry::bytesFor(std::uint64_t rows) const {
    const auto bits = checkedProduct({rows, m_rowBits});
    if (!bits)
        return std::nullopt;
    // Only the last plane is counted by rows; those before it count at full size. Three 8-bit
    // planes of 640 x 480 in one block need 614400 + 307200 bytes.
    const std::uint64_t lastPlaneBits = m_isPlanar ? *bits / m_componentCount : *bits;
    return checkedSum({(m_componentCount - 1) * m_planeBytes, divideRoundingUp(lastPlaneBits, 8)});
}

} // namespace Qorvane
