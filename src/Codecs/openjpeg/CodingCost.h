#pragma once

#include "Codecs/openjpeg/ByteSource.h"
#include "Codecs/openjpeg/Geometry.h"

namespace Qorvane::Jpeg2000 {

/// Estimates what OpenJPEG spends on a tile before it has seen any of its data. It allocates a record
/// for every code block and precinct and visits every packet, so a header of a few bytes that asks for
/// tiny blocks in a large tile can cost gigabytes and minutes.
///
/// Of several coding styles, the dearest is taken to hold for every component.
class CodingCost {
public:
    CodingCost() = default;
    CodingCost(const TileGrid& grid, const std::vector<Component>& components);

    /// Count in the content of a COD segment, and of a COC segment. False when it is malformed.
    [[nodiscard]] bool addDefaultStyle(ByteSpan content);
    [[nodiscard]] bool addComponentStyle(ByteSpan content);

    /// Whether a file of that size may cost so much.
    [[nodiscard]] bool isPlausible(uint64_t fileSize) const;

private:
    bool addStyle(ByteSpan parameters, uint8_t flags);

    uint64_t m_components = 0;
    Area m_largestTile; ///< In samples of the finest component.
    uint64_t m_layers = 0;
    uint64_t m_precincts = 0; ///< Of one component, as `m_codeBlocks`.
    uint64_t m_codeBlocks = 0;
};

} // namespace Qorvane::Jpeg2000
