#include "Codecs/openjpeg/CodingStyles.h"

#include "Codecs/openjpeg/Fields.h"
#include "QxCheckedMath.h"

#include <algorithm>

namespace Qorvane::Jpeg2000 {
namespace {

/// How many cells of 2^widthExponent by 2^heightExponent samples it takes to cover `area`.
uint64_t countCells(const Area& area, uint32_t widthExponent, uint32_t heightExponent) {
    return divideRoundingUp(area.width(), uint64_t{1} << widthExponent) *
           divideRoundingUp(area.height(), uint64_t{1} << heightExponent);
}

} // namespace

CodingStyles::CodingStyles(const TileGrid& grid, const std::vector<Component>& components)
    : m_components(components.size()) {
    const Area tile{0, 0, std::min(grid.tileWidth, grid.image.width()), std::min(grid.tileHeight, grid.image.height())};
    for (const Component& component : components) {
        const Area samples = component.samplesIn(tile);
        m_largestTile.x1 = std::max(m_largestTile.x1, samples.x1);
        m_largestTile.y1 = std::max(m_largestTile.y1, samples.y1);
    }
}

bool CodingStyles::addDefaultStyle(ByteSpan content) {
    FieldReader fields(content);
    const auto flags = fields.next<uint8_t>();
    fields.take(1); // The progression order.
    m_layers = std::max<uint64_t>(m_layers, fields.next<uint16_t>());
    fields.take(1); // The colour transform.
    return addStyle(fields.take(fields.remaining()), flags);
}

bool CodingStyles::addComponentStyle(ByteSpan content) {
    FieldReader fields(content);
    fields.take(m_components > 256 ? 2 : 1); // The component's index.
    const auto flags = fields.next<uint8_t>();
    return addStyle(fields.take(fields.remaining()), flags);
}

bool CodingStyles::addStyle(ByteSpan parameters, uint8_t flags) {
    constexpr uint32_t kMaxLevels = 32;
    constexpr uint8_t kLargestPrecincts = 0xFF;
    constexpr uint8_t kHighThroughput = 0x40;
    const bool statesPrecincts = (flags & 1U) != 0;

    FieldReader fields(parameters);
    const uint32_t levels = fields.next<uint8_t>();
    const uint32_t blockWidthExponent = fields.next<uint8_t>() + 2U;
    const uint32_t blockHeightExponent = fields.next<uint8_t>() + 2U;
    const auto blockCoderFlags = fields.next<uint8_t>();
    const bool isIrreversible = fields.next<uint8_t>() == 0;
    // OpenJPEG 2.5.0 ends the process when a block of the high-throughput coder is corrupt.
    if (levels > kMaxLevels || (blockCoderFlags & kHighThroughput) != 0)
        return false;
    if (isIrreversible)
        m_margin = std::max(m_margin, uint64_t{1} << levels);

    uint64_t precincts = 0;
    uint64_t codeBlocks = 0;
    for (uint32_t resolution = 0; resolution <= levels; ++resolution) {
        const uint32_t exponents = statesPrecincts ? fields.next<uint8_t>() : kLargestPrecincts;
        const uint32_t widthExponent = (exponents & 0x0FU) + levels - resolution;
        const uint32_t heightExponent = (exponents >> 4U) + levels - resolution;
        precincts += countCells(m_largestTile, widthExponent, heightExponent);

        // Each resolution but the lowest adds three sub-bands of half its size. No block exceeds its precinct.
        const uint32_t bandLevel = resolution == 0 ? levels : levels - resolution + 1;
        const uint64_t bands = resolution == 0 ? 1 : 3;
        codeBlocks += bands * countCells(m_largestTile, std::min(blockWidthExponent + bandLevel, widthExponent),
                                         std::min(blockHeightExponent + bandLevel, heightExponent));
    }
    m_precincts = std::max(m_precincts, precincts);
    m_codeBlocks = std::max(m_codeBlocks, codeBlocks);
    return fields.isIntact();
}

bool CodingStyles::isCostPlausible(uint64_t fileSize) const {
    // Roughly the bytes that OpenJPEG allocates for each; those of a packet also stand for its time.
    constexpr uint64_t kPerCodeBlock = 400;
    constexpr uint64_t kPerPrecinct = 600;
    constexpr uint64_t kPerPacket = 16;
    constexpr uint64_t kPerSampleOfALine = 32;
    // Many small records weigh more on a process than one plane of samples of their size.
    constexpr uint64_t kWeight = 4;

    const auto bytes = checkedSum({
        saturatedProduct({m_components, m_codeBlocks, kPerCodeBlock}),
        saturatedProduct({m_components, m_precincts, kPerPrecinct + m_layers * kPerPacket}),
        std::max(m_largestTile.width(), m_largestTile.height()) * kPerSampleOfALine,
    });
    return bytes && isPlausibleDecodedSize(saturatedProduct({*bytes, kWeight}), fileSize);
}

} // namespace Qorvane::Jpeg2000
