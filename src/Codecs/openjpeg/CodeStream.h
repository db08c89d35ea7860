#pragma once

#include "Codecs/openjpeg/ByteSource.h"
#include "Codecs/openjpeg/CodingStyles.h"
#include "Codecs/openjpeg/Geometry.h"

#include <map>
#include <mutex>
#include <string>

namespace Qorvane::Jpeg2000 {

struct IsolatedTile {
    SplicedSource codeStream; ///< Its image is just the tile, in its place on the reference grid.
    CodingStyles styles;
};

/// The structure of a code stream: its main header, and where the parts of each tile lie.
///
/// OpenJPEG never sees the code stream itself, only one tile at a time, dressed up as a code stream of
/// its own. Left to itself it would allocate kilobytes for every tile that the header claims, walk the
/// file for every region, and deliver the tiles that a cut file lacks as zeros.
class CodeStream {
public:
    /// Borrows `source`. `extent` is where the container says that the code stream lies.
    CodeStream(const ByteSource& source, const Extent& extent) : m_source(source), m_extent(extent) {}

    /// Call it once, before all else. False for a header that is broken, is beyond OpenJPEG, or asks
    /// for more than a file of this size can hold.
    [[nodiscard]] bool readMainHeader();

    const TileGrid& grid() const { return m_grid; }
    const std::vector<Component>& components() const { return m_components; }

    /// The text comments of the main header, in Latin-1.
    const std::vector<std::string>& comments() const { return m_comments; }

    /// The main header of a code stream whose image is just this tile, with no data after it.
    [[nodiscard]] Bytes isolateHeader(uint32_t tile) const;

    /// Nothing when a part of the tile is missing or broken, or when it is implausibly costly. May be
    /// called on several threads at once.
    [[nodiscard]] std::optional<IsolatedTile> isolateTile(uint32_t tile) const;

    /// The offset behind the end marker; nothing when the tile parts do not lead to one.
    [[nodiscard]] std::optional<uint64_t> findEnd() const;

private:
    struct TilePart {
        Extent extent;          ///< From its SOT marker.
        ByteSpan packetHeaders; ///< Its share of `m_packetHeaders`.
    };

    struct Tile {
        std::vector<TilePart> parts;
        uint8_t statedPartCount = 0; ///< 0 when no part states it.
        bool isBroken = false;
    };

    struct Index {
        std::vector<Tile> tiles;
        std::optional<uint64_t> end;
    };

    bool parseSize(ByteSpan content);
    bool parseSegment(uint16_t marker, ByteSpan content, std::map<uint8_t, Bytes>& packetHeaderSegments);

    const Index& index() const;
    Index indexTiles() const;
    std::optional<Extent> findTilePart(uint64_t offset) const;
    std::optional<CodingStyles> readStyles(const Tile& tile) const;
    Bytes startOfTileStream(uint32_t tile) const;

    const ByteSource& m_source;
    Extent m_extent;

    TileGrid m_grid;
    std::vector<Component> m_components;
    std::vector<std::string> m_comments;
    CodingStyles m_styles;
    Bytes m_sizeSegment;    ///< The content of the SIZ segment.
    Bytes m_codingSegments; ///< The whole segments that say how every tile is coded.
    Bytes m_packetHeaders;  ///< Those of all tiles, if the main header holds them.
    uint64_t m_firstTilePart = 0;

    // Made when the first tile is asked for: opening a file reads its headers only.
    mutable std::mutex m_indexMutex;
    mutable std::optional<Index> m_index;
};

} // namespace Qorvane::Jpeg2000
