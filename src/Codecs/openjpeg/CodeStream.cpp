#include "Codecs/openjpeg/CodeStream.h"

#include "Codecs/openjpeg/Fields.h"

#include <algorithm>

namespace Qorvane::Jpeg2000 {
namespace {

enum Marker : uint16_t {
    kSOC = 0xFF4F, // Start of the code stream.
    kCAP = 0xFF50, // Capabilities.
    kSIZ = 0xFF51, // Sizes of the image and its tiles.
    kCOD = 0xFF52, // Coding style.
    kCOC = 0xFF53, // Coding style of one component.
    kQCD = 0xFF5C, // Quantisation.
    kQCC = 0xFF5D, // Quantisation of one component.
    kRGN = 0xFF5E, // Region of interest.
    kPOC = 0xFF5F, // Progression order change.
    kPPM = 0xFF60, // Packet headers.
    kCOM = 0xFF64, // Comment.
    kMCT = 0xFF74, // These four describe a custom transform between components.
    kMCC = 0xFF75,
    kMCO = 0xFF77,
    kCBD = 0xFF78,
    kSOT = 0xFF90, // Start of a tile part.
    kSOD = 0xFF93, // Start of its data.
    kEOC = 0xFFD9, // End of the code stream.
};

constexpr uint64_t kMarkerSize = 2;
constexpr uint64_t kLengthSize = 2;

// The SOT segment, marker included.
constexpr uint64_t kSotSize = 12;
constexpr uint64_t kSotTileOffset = 4;
constexpr uint64_t kSotLengthOffset = 6;

bool describesCoding(uint16_t marker) {
    constexpr uint16_t kMarkers[] = {kCAP, kCOD, kCOC, kQCD, kQCC, kRGN, kPOC, kMCT, kMCC, kMCO, kCBD};
    return std::find(std::begin(kMarkers), std::end(kMarkers), marker) != std::end(kMarkers);
}

/// The extensions of the format change the samples' values, so skipping one would falsify them.
bool belongsToExtension(uint16_t marker) {
    return (marker >= 0xFF70 && marker <= 0xFF7F) || marker == 0xFF5A || marker == 0xFF5B;
}

struct Segment {
    uint16_t marker;
    Extent content;
};

std::optional<Segment> readSegment(const ByteSource& source, uint64_t offset) {
    const auto marker = readField<uint16_t>(source, offset);
    if (!marker || *marker < 0xFF30)
        return std::nullopt;
    const bool standsAlone = *marker <= 0xFF3F || *marker == kSOD;
    if (standsAlone)
        return Segment{*marker, {offset + kMarkerSize, 0}};
    const auto length = readField<uint16_t>(source, offset + kMarkerSize);
    if (!length || *length < kLengthSize)
        return std::nullopt;
    return Segment{*marker, {offset + kMarkerSize + kLengthSize, *length - kLengthSize}};
}

void appendSegment(Bytes& stream, uint16_t marker, ByteSpan content) {
    appendField(stream, marker);
    appendField(stream, static_cast<uint16_t>(kLengthSize + content.size()));
    stream.insert(stream.end(), content.begin(), content.end());
}

bool isValidAxis(uint32_t tileOrigin, uint32_t tileSize, uint32_t imageStart, uint32_t imageEnd) {
    // OpenJPEG computes with signed 32-bit coordinates.
    return tileOrigin <= imageStart && imageStart - tileOrigin < tileSize && imageStart < imageEnd &&
           imageEnd <= INT32_MAX;
}

bool isValidGrid(const TileGrid& grid) {
    return isValidAxis(grid.x0, grid.tileWidth, grid.image.x0, grid.image.x1) &&
           isValidAxis(grid.y0, grid.tileHeight, grid.image.y0, grid.image.y1) && grid.tileCount() <= UINT16_MAX;
}

bool isValidComponent(const Component& component, const Area& image) {
    return component.type.precision <= SampleType::kMaxPrecision && component.dx != 0 && component.dy != 0 &&
           !component.samplesIn(image).isEmpty();
}

/// Counts in a segment that states a coding style. False when it is malformed.
bool addStyle(CodingStyles& styles, uint16_t marker, ByteSpan content) {
    return marker == kCOD ? styles.addDefaultStyle(content) : styles.addComponentStyle(content);
}

/// Takes one tile part's share off the packet headers: a length, and that many bytes.
ByteSpan takePacketHeaders(FieldReader& packetHeaders) {
    const uint32_t length = FieldReader(packetHeaders).next<uint32_t>();
    return packetHeaders.take(sizeof length + length);
}

/// Appends one tile part's packet headers as PPM segments, numbered on from `segmentCount`.
void appendPacketHeaders(Bytes& stream, ByteSpan packetHeaders, size_t& segmentCount) {
    constexpr size_t kLargestShare = UINT16_MAX - kLengthSize - 1;
    while (!packetHeaders.empty()) {
        const ByteSpan share = packetHeaders.first(std::min(packetHeaders.size(), kLargestShare));
        Bytes content{static_cast<uint8_t>(segmentCount++)}; // Should it wrap, OpenJPEG refuses the twin.
        content.insert(content.end(), share.begin(), share.end());
        appendSegment(stream, kPPM, content);
        packetHeaders = packetHeaders.subspan(share.size());
    }
}

/// Where a code stream ends without the zeros with which some writers fill up a word or a sector.
uint64_t endWithoutPadding(const ByteSource& source, const Extent& codeStream) {
    constexpr uint64_t kMaxPadding = 4096;
    const uint64_t tailSize = std::min(codeStream.size, kMaxPadding);
    const Bytes tail = source.load({codeStream.end() - tailSize, tailSize}).value_or(Bytes());
    const auto lastByte = std::find_if(tail.rbegin(), tail.rend(), [](uint8_t byte) { return byte != 0; });
    return codeStream.end() - static_cast<uint64_t>(lastByte - tail.rbegin());
}

/// The SOT segment for a part of the only tile of a code stream.
Bytes startOfOnlyTile(uint64_t partSize, size_t partNumber, size_t partCount) {
    Bytes sot;
    appendField<uint16_t>(sot, kSOT);
    appendField<uint16_t>(sot, kSotSize - kMarkerSize);
    appendField<uint16_t>(sot, 0);
    appendField(sot, static_cast<uint32_t>(partSize <= UINT32_MAX ? partSize : 0));
    appendField(sot, static_cast<uint8_t>(partNumber));
    appendField(sot, static_cast<uint8_t>(partCount));
    return sot;
}

} // namespace

bool CodeStream::readMainHeader() {
    if (readField<uint16_t>(m_source, m_extent.offset) != kSOC)
        return false;

    std::map<uint8_t, Bytes> packetHeaderSegments;
    uint64_t offset = m_extent.offset + kMarkerSize;
    while (readField<uint16_t>(m_source, offset) != kSOT) {
        const std::optional<Segment> segment = readSegment(m_source, offset);
        const std::optional<Bytes> content = segment ? m_source.load(segment->content) : std::nullopt;
        if (!content || !parseSegment(segment->marker, *content, packetHeaderSegments))
            return false;
        offset = segment->content.end();
    }
    m_firstTilePart = offset;
    for (const auto& [index, bytes] : packetHeaderSegments)
        m_packetHeaders.insert(m_packetHeaders.end(), bytes.begin(), bytes.end());
    return !m_components.empty() && m_styles.isCostPlausible(m_source.size());
}

bool CodeStream::parseSegment(uint16_t marker, ByteSpan content, std::map<uint8_t, Bytes>& packetHeaderSegments) {
    constexpr uint16_t kLatinText = 1;

    const bool isFirst = m_components.empty();
    if (isFirst || marker == kSIZ)
        return isFirst && marker == kSIZ && parseSize(content);
    if (describesCoding(marker)) {
        appendSegment(m_codingSegments, marker, content);
        return (marker != kCOD && marker != kCOC) || addStyle(m_styles, marker, content);
    }
    if (marker == kPPM)
        return !content.empty() &&
               packetHeaderSegments.try_emplace(content[0], content.begin() + 1, content.end()).second;
    if (marker == kCOM && FieldReader(content).next<uint16_t>() == kLatinText)
        m_comments.emplace_back(content.begin() + sizeof kLatinText, content.end());
    return marker != kSOD && !belongsToExtension(marker);
}

bool CodeStream::parseSize(ByteSpan content) {
    constexpr size_t kComponentSize = 3;
    constexpr size_t kMaxComponents = 16384;

    FieldReader fields(content);
    fields.take(2); // The profile.
    for (uint32_t* field : {&m_grid.image.x1, &m_grid.image.y1, &m_grid.image.x0, &m_grid.image.y0, &m_grid.tileWidth,
                            &m_grid.tileHeight, &m_grid.x0, &m_grid.y0})
        *field = fields.next<uint32_t>();
    const size_t count = fields.next<uint16_t>();
    if (count == 0 || count > kMaxComponents || fields.remaining() != count * kComponentSize || !isValidGrid(m_grid))
        return false;
    // Each component of each tile takes a byte at the very least.
    if (m_grid.tileCount() * count > m_source.size())
        return false;

    m_components.resize(count);
    for (Component& component : m_components) {
        component = {SampleType::fromDepthByte(fields.next<uint8_t>()), fields.next<uint8_t>(), fields.next<uint8_t>()};
        if (!isValidComponent(component, m_grid.image))
            return false;
    }
    m_sizeSegment.assign(content.begin(), content.end());
    m_styles = CodingStyles(m_grid, m_components);
    return true;
}

/// The tile part at `offset`, if it is all there and a marker that may follow it does.
std::optional<Extent> CodeStream::findTilePart(uint64_t offset) const {
    const auto statedLength = readField<uint32_t>(m_source, offset + kSotLengthOffset);
    if (!statedLength)
        return std::nullopt;
    // The last part need not state its length.
    const bool isOpenEnded = *statedLength == 0;
    const uint64_t end = isOpenEnded ? endWithoutPadding(m_source, m_extent) - kMarkerSize : offset + *statedLength;
    const auto next = readField<uint16_t>(m_source, end);
    if (end < offset + kSotSize || (next != kEOC && (next != kSOT || isOpenEnded)))
        return std::nullopt;
    return Extent{offset, end - offset};
}

CodeStream::Index CodeStream::indexTiles() const {
    Index index;
    index.tiles.resize(m_grid.tileCount());
    FieldReader packetHeaders(m_packetHeaders);

    for (uint64_t offset = m_firstTilePart; !index.end;) {
        uint8_t sot[kSotSize];
        if (!m_source.read(offset, sot))
            break;
        FieldReader fields(ByteSpan(sot).subspan(kSotTileOffset));
        const auto tileNumber = fields.next<uint16_t>();
        fields.take(4); // The length.
        const auto partNumber = fields.next<uint8_t>();
        const auto partCount = fields.next<uint8_t>();
        if (tileNumber >= index.tiles.size())
            break;

        Tile& tile = index.tiles[tileNumber];
        const std::optional<Extent> extent = findTilePart(offset);
        if (!extent) {
            tile.isBroken = true;
            break;
        }
        const ByteSpan ownHeaders = m_packetHeaders.empty() ? ByteSpan() : takePacketHeaders(packetHeaders);
        tile.isBroken |= partNumber != tile.parts.size() || !packetHeaders.isIntact();
        tile.statedPartCount = std::max(tile.statedPartCount, partCount);
        if (!tile.isBroken)
            tile.parts.push_back({*extent, ownHeaders});

        offset = extent->end();
        if (readField<uint16_t>(m_source, offset) == kEOC)
            index.end = offset + kMarkerSize;
    }
    return index;
}

const CodeStream::Index& CodeStream::index() const {
    // Not std::call_once: a failed allocation would unwind through the C library, which can then abort.
    const std::lock_guard lock(m_indexMutex);
    if (!m_index)
        m_index = indexTiles();
    return *m_index;
}

std::optional<uint64_t> CodeStream::findEnd() const {
    return index().end;
}

/// A tile's own headers may state another coding style than the main header.
std::optional<CodingStyles> CodeStream::readStyles(const Tile& tile) const {
    CodingStyles styles = m_styles;
    for (const TilePart& part : tile.parts) {
        for (uint64_t offset = part.extent.offset + kSotSize; offset < part.extent.end();) {
            const std::optional<Segment> segment = readSegment(m_source, offset);
            if (!segment || segment->content.end() > part.extent.end())
                return std::nullopt;
            if (segment->marker == kSOD)
                break;
            if (segment->marker == kCOD || segment->marker == kCOC) {
                const std::optional<Bytes> content = m_source.load(segment->content);
                if (!content || !addStyle(styles, segment->marker, *content))
                    return std::nullopt;
            }
            offset = segment->content.end();
        }
    }
    return styles;
}

Bytes CodeStream::startOfTileStream(uint32_t tile) const {
    constexpr size_t kFirstLengthOffset = 2; // After the profile.

    const Area area = m_grid.tileArea(tile);
    Bytes size = m_sizeSegment;
    uint8_t* field = &size[kFirstLengthOffset];
    for (const uint32_t length : {area.x1, area.y1, area.x0, area.y0, area.width(), area.height(), area.x0, area.y0}) {
        storeUnaligned(field, length, std::endian::big);
        field += sizeof length;
    }

    Bytes stream;
    appendField<uint16_t>(stream, kSOC);
    appendSegment(stream, kSIZ, size);
    stream.insert(stream.end(), m_codingSegments.begin(), m_codingSegments.end());
    return stream;
}

Bytes CodeStream::isolateHeader(uint32_t tile) const {
    Bytes header = startOfTileStream(tile);
    appendField<uint16_t>(header, kSOT);
    return header;
}

std::optional<IsolatedTile> CodeStream::isolateTile(uint32_t tile) const {
    const Tile& entry = index().tiles[tile];
    const std::vector<TilePart>& parts = entry.parts;
    // Some writers state one part too few, so more than stated is no fault.
    const bool isWhole = entry.statedPartCount == 0 ? findEnd().has_value() : parts.size() >= entry.statedPartCount;
    if (entry.isBroken || parts.empty() || !isWhole)
        return std::nullopt;
    const std::optional<CodingStyles> styles = readStyles(entry);
    if (!styles || !styles->isCostPlausible(m_source.size()))
        return std::nullopt;

    Bytes header = startOfTileStream(tile);
    size_t packetHeaderSegments = 0;
    for (const TilePart& part : parts)
        appendPacketHeaders(header, part.packetHeaders, packetHeaderSegments);

    SplicedSource stream(m_source);
    stream.append(std::move(header));
    for (size_t number = 0; number < parts.size(); ++number) {
        const Extent& extent = parts[number].extent;
        stream.append(startOfOnlyTile(extent.size, number, parts.size()));
        stream.append(Extent{extent.offset + kSotSize, extent.size - kSotSize});
    }
    Bytes end;
    appendField<uint16_t>(end, kEOC);
    stream.append(std::move(end));
    return IsolatedTile{std::move(stream), *styles};
}

} // namespace Qorvane::Jpeg2000
