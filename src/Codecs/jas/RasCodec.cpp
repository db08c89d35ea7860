// Uncompressed Sun raster files: eight big-endian words, an optional colour map, and padded rows.

#include "Codecs/jas/JasBgrRows.h"
#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasRawSamples.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <array>

namespace Qorvane::Jas {
namespace {

// Indexes the header's words in file order, so the enumerators must not be rearranged. NumWords
// gives the array its length of 8, which makes 32 bytes read or written as one block.
enum Word { Magic, Width, Height, Depth, DataLength, Type, MapType, MapLength, NumWords };
using Header = std::array<uint32_t, NumWords>;

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kStandardType = 1; ///< Type 0 is the same; the others are run-length coded or RGB.
constexpr uint32_t kNoMap = 0;
constexpr uint32_t kRgbMap = 1;
// Three colours for each of the 256 values that an 8-bit index can take.
constexpr uint32_t kLongestMap = 3 * 256;
// Rows are padded to an even number of bytes.
constexpr size_t kRowAlignment = 2;

/// Between the file's byte order and the machine's, either way.
Header withOtherByteOrder(Header header) {
    // Swapping bytes is its own inverse, so the same load serves reading and writing. On a
    // big-endian machine it changes nothing.
    for (uint32_t& word : header)
        word = loadUnaligned<uint32_t>(&word, std::endian::big);
    return header;
}

std::optional<Header> readHeader(jas_stream_t& stream) {
    Header header{};
    if (!stream.read(header.data(), sizeof header))
        return std::nullopt;
    header = withOtherByteOrder(header);
    if (header[Magic] != kMagic || header[Type] > kStandardType || header[Depth] == 0 || header[Depth] > 32)
        return std::nullopt;
    return header;
}

/// The map holds all reds, then all greens, then all blues. The palette is empty without one.
std::optional<Palette> readPalette(jas_stream_t& stream, const Header& header) {
    const uint32_t length = header[MapLength];
    // The rows follow the map's bytes even when those mean nothing.
    if (header[MapType] == kNoMap || (header[MapType] == kRgbMap && length == 0))
        return stream.seek(stream.position() + length) ? std::optional(Palette()) : std::nullopt;
    // A usable map needs pixels of at most 8 bits and equally many reds, greens and blues. The
    // length is also bounded before the read, because it is the number of bytes put into the fixed
    // array.
    if (header[MapType] != kRgbMap || header[Depth] > 8 || length % 3 != 0 || length > kLongestMap)
        return std::nullopt;
    std::array<unsigned char, kLongestMap> map{};
    if (!stream.read(map.data(), length))
        return std::nullopt;
    Palette palette(length / 3);
    // With a length of 6 there are two entries: the first takes bytes 0, 2 and 4, the second bytes
    // 1, 3 and 5.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {map[i], map[palette.size() + i], map[2 * palette.size() + i]};
    return palette;
}

} // namespace

JasImagePtr decodeRas(jas_stream_t& stream) {
    const std::optional<Header> header = readHeader(stream);
    // No value means failure, while an empty palette means that the file has no map to apply. The
    // stream now stands at the first row.
    const std::optional<Palette> palette = header ? readPalette(stream, *header) : std::nullopt;
    if (!palette)
        return nullptr;
    const jas_image_cmptparm_t shape{(*header)[Width], (*header)[Height], (*header)[Depth]};
    // No palette can be lost on this path, since readPalette refuses a colour map with entries for
    // depths above 8.
    if (shape.precision == 24 || shape.precision == 32)
        return readBgrImage(stream, shape.width, shape.height, shape.precision / 8, kRowAlignment);
    JasImagePtr image = readPackedImage(stream, shape, kRowAlignment);
    // With a palette the samples are indices to be replaced by colours; without one they are kept
    // as they are.
    return image && !palette->empty() ? applyPalette(*image, *palette) : std::move(image);
}

bool encodeRas(const jas_image_t& image, jas_stream_t& stream, const Options&) {
    std::optional<ColourRows> rows = getBgrRows(image);
    if (!rows)
        return false;
    const jas_image_cmptparm_t& shape = rows->shape();
    // Three pixels of 24 bits fill 9 bytes and are padded to 10.
    const uint64_t rowBytes = getPaddedRowBytes(shape.width, rows->bitsPerPixel(), kRowAlignment);
    const uint64_t dataBytes = saturatedProduct({rowBytes, shape.height});
    const bool hasKnownDepth = shape.precision == 8 || (shape.precision == 16 && rows->isGrey());
    // The header stores the data length in 32 bits. A product too large for 64 bits saturates, so
    // it is refused here too instead of wrapping to a small length.
    if (!hasKnownDepth || dataBytes > UINT32_MAX)
        return false;

    const Header header = withOtherByteOrder({kMagic, shape.width, shape.height, rows->bitsPerPixel(),
                                              static_cast<uint32_t>(dataBytes), kStandardType, kNoMap, 0});
    stream.write(header.data(), sizeof header);
    for (size_t y = 0; y < shape.height; ++y)
        writePaddedRow(stream, *rows, y, rowBytes);
    return true;
}

} // namespace Qorvane::Jas
