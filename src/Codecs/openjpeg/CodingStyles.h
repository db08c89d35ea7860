#pragma once

#include "Codecs/openjpeg/ByteSource.h"
#include "Codecs/openjpeg/Geometry.h"

namespace Qorvane::Jpeg2000 {

/// What the coding styles of a tile demand of OpenJPEG. Of several styles, the most demanding is taken
/// to hold for every component.
class CodingStyles {
public:
    CodingStyles() = default;
    CodingStyles(const TileGrid& grid, const std::vector<Component>& components);

    /// Count in the content of a COD segment, and of a COC segment. False when it is malformed or
    /// cannot be decoded safely.
    [[nodiscard]] bool addDefaultStyle(ByteSpan content);
    [[nodiscard]] bool addComponentStyle(ByteSpan content);

    /// Whether a file of that size may cost so much. Before it has seen any of a tile's data, OpenJPEG
    /// allocates a record for every code block and precinct and visits every packet, so a header of a few
    /// bytes that asks for tiny blocks in a large tile can cost gigabytes and minutes.
    [[nodiscard]] bool isCostPlausible(uint64_t fileSize) const;

    /// How many samples around an area must be decoded with it. For the irreversible wavelet, OpenJPEG
    /// reaches one coefficient too short when it picks the code blocks of an area, which would leave the
    /// area's edge different from the same pixels of the whole tile.
    uint64_t margin() const { return m_margin; }

private:
    bool addStyle(ByteSpan parameters, uint8_t flags);

    uint64_t m_components = 0;
    Area m_largestTile; ///< In samples of the finest component.
    uint64_t m_layers = 0;
    uint64_t m_precincts = 0; ///< Of one component, as `m_codeBlocks`.
    uint64_t m_codeBlocks = 0;
    uint64_t m_margin = 0;
};

} // namespace Qorvane::Jpeg2000
