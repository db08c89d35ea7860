/*
 * Finds the code stream in a JP2 or JPX file and gathers what the boxes before it say about size,
 * colours, palette and channels. readContainer tells the format first; for boxes, readBoxes walks
 * the top level, hands each box inside the header box to readHeaderPart, and stops at the first
 * code stream. The parse functions all write into one Container, so the order of the boxes in the
 * file matters where a later one replaces or yields to an earlier one.
 */
#include "Codecs/openjpeg/Container.h"

#include "Codecs/openjpeg/Fields.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <string_view>

namespace Qorvane::Jpeg2000 {
namespace {

// Packs the letters with the first in the highest byte, so that "jp2h" gives 0x6A703268. Being
// constexpr, it can serve as a case label.
constexpr uint32_t boxType(std::string_view name) {
    uint32_t type = 0;
    for (const char letter : name)
        type = type << 8U | static_cast<uint8_t>(letter);
    return type;
}

// The content excludes the box's own header, whose size varies.
struct Box {
    uint32_t type;
    Extent content;
};

/// The box at `offset` of a run of boxes that ends at `end`. It may claim to reach beyond that.
std::optional<Box> readBox(const ByteSource& source, uint64_t offset, uint64_t end) {
    constexpr uint32_t kReachesToTheEnd = 0;
    constexpr uint32_t kHasLongLength = 1;

    // The stated length counts the header too. At offset 100, a length field of 1 followed by a
    // long length of 50 gives a header of 16 bytes and content of 34 bytes at 116.
    std::optional<uint64_t> length = readField<uint32_t>(source, offset);
    const auto type = readField<uint32_t>(source, offset + 4);
    uint64_t headerSize = 8;
    if (length == kHasLongLength) {
        length = readField<uint64_t>(source, offset + headerSize);
        headerSize += 8;
    } else if (length == kReachesToTheEnd) {
        // Callers pass an offset below the end, or this would wrap around.
        length = end - offset;
    }
    // A length that covers at least the header makes every walk advance, and the sum that must not
    // overflow keeps the next offset from jumping back.
    if (!type || !length || *length < headerSize || !checkedSum({offset, *length}))
        return std::nullopt;
    return Box{*type, {offset + headerSize, *length - headerSize}};
}

/// Calls `visit` with each box in `extent`. False as soon as one is broken or `visit` answers false.
template <class Visit>
bool forEachBox(const ByteSource& source, const Extent& extent, Visit visit) {
    for (uint64_t offset = extent.offset; offset < extent.end();) {
        const auto box = readBox(source, offset, extent.end());
        if (!box || box->content.end() > extent.end() || !visit(*box))
            return false;
        offset = box->content.end();
    }
    return true;
}

// The box stores the height before the width. The fields after them are not read.
bool parseImageHeader(FieldReader& fields, Container& container) {
    const auto height = fields.next<uint32_t>();
    const auto width = fields.next<uint32_t>();
    container.imageSize = Area{0, 0, width, height};
    return true;
}

ColourSpace colourSpaceNumbered(uint32_t number) {
    switch (number) {
    case 0: // What OpenJPEG writes when it was given none.
        return ColourSpace::Unstated;
    case 16:
        return ColourSpace::Srgb;
    case 17:
        return ColourSpace::Grey;
    case 18:
        return ColourSpace::Sycc;
    default:
        return ColourSpace::Other;
    }
}

/// A file may describe its colours in several ways; the first that names a colour space counts.
bool parseColourSpecification(FieldReader& fields, Container& container) {
    constexpr uint8_t kByNumber = 1;
    const auto method = fields.next<uint8_t>();
    fields.take(2); // Precedence and accuracy.
    // Number 0 leaves the space unstated, so a later box can still name one; any other number
    // settles it, even one that maps to Other.
    if (method == kByNumber && container.colourSpace == ColourSpace::Unstated)
        container.colourSpace = colourSpaceNumbered(fields.next<uint32_t>());
    return true;
}

// Reads a value in as many whole bytes as its precision needs, then shifts it up and down again to
// drop excess high bits and extend the sign. With 8 signed bits, 0xFF becomes 0xFF000000 and then
// -1; unsigned, it stays 255.
int32_t nextPaletteValue(FieldReader& fields, const SampleType& type) {
    uint32_t bits = 0;
    for (const uint8_t byte : fields.take(divideRoundingUp(type.precision, 8)))
        bits = bits << 8U | byte;
    const uint32_t padding = 32 - type.precision;
    bits <<= padding;
    return type.isSigned ? static_cast<int32_t>(bits) >> padding : static_cast<int32_t>(bits >> padding);
}

bool parsePalette(FieldReader& fields, Container& container) {
    constexpr uint16_t kMaxEntries = 1024;
    const auto entries = fields.next<uint16_t>();
    container.palette.assign(fields.next<uint8_t>(), {});
    for (PaletteColumn& column : container.palette) {
        column.type = SampleType::fromDepthByte(fields.next<uint8_t>());
        // nextPaletteValue shifts by 32 minus the precision, so this must be settled before any
        // value is read.
        if (column.type.precision > SampleType::kMaxPrecision)
            return false;
    }
    // At least one entry keeps each column filled, which DecodedTile::row relies on when it clamps
    // an index to the last entry.
    if (entries == 0 || entries > kMaxEntries)
        return false;
    // The values lie entry by entry, not column by column.
    for (uint16_t entry = 0; entry < entries; ++entry) {
        for (PaletteColumn& column : container.palette)
            column.values.push_back(nextPaletteValue(fields, column.type));
    }
    return true;
}

bool parseComponentMapping(FieldReader& fields, Container& container) {
    constexpr size_t kMappingSize = 4;
    // The box states no count, so its size gives it: 12 bytes make three mappings.
    const size_t count = fields.remaining() / kMappingSize;
    if (count > UINT16_MAX)
        return false;
    container.mappings.assign(count, {});
    for (ChannelMapping& mapping : container.mappings) {
        mapping.component = fields.next<uint16_t>();
        const bool usesPalette = fields.next<uint8_t>() != 0;
        // Read even when unused, to keep the next mapping aligned.
        const auto column = fields.next<uint8_t>();
        if (usesPalette)
            mapping.paletteColumn = column;
    }
    return true;
}

bool parseChannelDefinitions(FieldReader& fields, Container& container) {
    container.definitions.clear();
    // The check for intact fields ends the loop early when the stated count exceeds the content.
    for (auto count = fields.next<uint16_t>(); count > 0 && fields.isIntact(); --count)
        container.definitions.push_back({fields.next<uint16_t>(), fields.next<uint16_t>(), fields.next<uint16_t>()});
    return true;
}

/// Reads one of the boxes inside the header box.
bool readHeaderPart(const ByteSource& source, const Box& box, Container& container) {
    // The parse functions may run past the end of the content without checking; the test for
    // intact fields afterwards then rejects the box.
    const auto parseWith = [&](bool (*parse)(FieldReader&, Container&)) {
        const std::optional<Bytes> content = source.load(box.content);
        if (!content)
            return false;
        FieldReader fields(*content);
        return parse(fields, container) && fields.isIntact();
    };
    switch (box.type) {
    case boxType("ihdr"):
        return parseWith(parseImageHeader);
    case boxType("colr"):
        return parseWith(parseColourSpecification);
    case boxType("pclr"):
        return parseWith(parsePalette);
    case boxType("cmap"):
        return parseWith(parseComponentMapping);
    case boxType("cdef"):
        return parseWith(parseChannelDefinitions);
    case boxType("res "):
        forEachBox(source, box.content, [&](const Box& resolution) {
            container.hasCaptureResolution |= resolution.type == boxType("resc");
            return true;
        });
        return true; // The pixels do not depend on this box, broken or not.
    default:
        return true;
    }
}

std::optional<Container> readBoxes(const ByteSource& source) {
    Container container;
    const auto readPart = [&](const Box& part) { return readHeaderPart(source, part, container); };
    for (uint64_t offset = 0; offset < source.size();) {
        const auto box = readBox(source, offset, source.size());
        // Boxes of other types are stepped over at this level.
        if (!box || (box->type == boxType("jp2h") && !forEachBox(source, box->content, readPart)))
            break;
        if (box->type == boxType("jp2c")) {
            container.codeStream = box->content;
            // Without mappings, each component becomes a channel directly, and palette indices
            // would pass for colours.
            const bool isPaletteUnused = !container.palette.empty() && container.mappings.empty();
            if (!container.imageSize || isPaletteUnused)
                break;
            return container;
        }
        offset = box->content.end();
    }
    return std::nullopt;
}

} // namespace

std::optional<Format> detectFormat(const ByteSource& source) {
    constexpr uint32_t kCodeStreamStart = 0xFF4FFF51;
    constexpr uint32_t kSignature = 0x0D0A870A;
    if (readField<uint32_t>(source, 0) == kCodeStreamStart)
        return Format::CodeStream;
    // The type and content of the first box are compared, not its length. A source too short for a
    // field matches neither format.
    if (readField<uint32_t>(source, 4) == boxType("jP  ") && readField<uint32_t>(source, 8) == kSignature)
        return Format::Container;
    return std::nullopt;
}

std::optional<Container> readContainer(const ByteSource& source) {
    const std::optional<Format> format = detectFormat(source);
    if (!format)
        return std::nullopt;
    if (format == Format::Container)
        return readBoxes(source);
    Container bare;
    bare.codeStream = {0, source.size()};
    return bare;
}

} // namespace Qorvane::Jpeg2000
