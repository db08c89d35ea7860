// Uncompressed Windows bitmaps with the 40-byte information header, of 8 or 24 bits a pixel.

#include "Codecs/jas/JasBgrRows.h"
#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasRawSamples.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <array>

namespace Qorvane::Jas {
namespace {

constexpr uint16_t kMagic = 'B' | 'M' << 8;
constexpr uint32_t kHeaderBytes = 54;
constexpr uint32_t kInfoBytes = 40;
constexpr uint32_t kMostColours = 256;
constexpr uint32_t kColourBytes = 4;
constexpr size_t kRowAlignment = 4;

// `T` is not stored. It carries the field's width and signedness, from which `get` and `set`
// deduce how many bytes to touch.
template <class T>
struct Field {
    size_t offset;
};

constexpr Field<uint16_t> kSignature{0};
constexpr Field<uint32_t> kFileSize{2};
constexpr Field<uint32_t> kReserved{6};
constexpr Field<uint32_t> kDataOffset{10};
constexpr Field<uint32_t> kInfoSize{14};
constexpr Field<int32_t> kWidth{18};
constexpr Field<int32_t> kHeight{22}; ///< Negative when the rows run from the top.
constexpr Field<uint16_t> kPlanes{26};
constexpr Field<uint16_t> kDepth{28};
constexpr Field<uint32_t> kCompression{30};
constexpr Field<uint32_t> kDataSize{34};
constexpr Field<uint32_t> kColoursUsed{46};

struct Header {
    std::array<unsigned char, kHeaderBytes> bytes{};

    template <class T>
    T get(Field<T> field) const {
        return loadUnaligned<T>(&bytes[field.offset], std::endian::little);
    }

    template <class T>
    void set(Field<T> field, uint64_t value) {
        storeUnaligned(&bytes[field.offset], static_cast<T>(value), std::endian::little);
    }
};

// Later steps rely on these checks: a data offset of at least 54 keeps the subtraction in
// `readPalette` from wrapping, and a positive width survives its cast to unsigned. The height may
// have either sign.
bool isSupported(const Header& header) {
    return header.get(kSignature) == kMagic && header.get(kReserved) == 0 && header.get(kDataOffset) >= kHeaderBytes &&
           header.get(kInfoSize) == kInfoBytes && header.get(kWidth) > 0 && header.get(kPlanes) == 1 &&
           (header.get(kDepth) == 8 || header.get(kDepth) == 24) && header.get(kCompression) == 0;
}

/// The palette of an 8-bit file. An index beyond the file's entries is its own grey value.
std::optional<Palette> readPalette(jas_stream_t& stream, const Header& header) {
    // The palette lies between the header and the pixels, so the data offset limits it: 1078
    // leaves room for (1078 - 54) / 4 = 256 entries, 54 for none.
    const uint32_t room = std::min((header.get(kDataOffset) - kHeaderBytes) / kColourBytes, kMostColours);
    // Most writers leave the count at 0 for a full palette.
    const uint32_t count = header.get(kColoursUsed) != 0 ? header.get(kColoursUsed) : room;
    if (count > room)
        return std::nullopt;
    Palette palette;
    for (uint32_t index = 0; index < kMostColours; ++index) {
        std::array<unsigned char, kColourBytes> entry{};
        // Filled first, so that an entry that is not read keeps its index as grey; from `count`
        // on, the test below leaves the stream alone. The palette thus has 256 entries whatever
        // the count, enough for every one-byte index.
        entry.fill(static_cast<unsigned char>(index));
        if (index < count && !stream.read(entry.data(), entry.size()))
            return std::nullopt;
        palette.push_back({entry[2], entry[1], entry[0]});
    }
    return palette;
}

void flipVertically(jas_image_t& image) {
    const size_t height = image.component(0).height;
    // The middle row of an odd height stays: of 5 rows, 0 swaps with 4 and 1 with 3. `row(y + 1)`
    // serves as the end of row `y`, which needs rows that follow each other without gaps.
    for (size_t y = 0; y < height / 2; ++y)
        std::swap_ranges(image.row(y), image.row(y + 1), image.row(height - 1 - y));
}

// Each entry equals its index, so grey samples can be written as indices unchanged: a sample of
// 200 finds the colour 200, 200, 200.
void writeGreyRamp(jas_stream_t& stream) {
    for (uint32_t index = 0; index < kMostColours; ++index) {
        const auto grey = static_cast<unsigned char>(index);
        stream.write(std::array<unsigned char, kColourBytes>{grey, grey, grey, 0});
    }
}

} // namespace

JasImagePtr decodeBmp(jas_stream_t& stream) {
    // The data offset counts from the bitmap's first byte, which need not be the stream's.
    const uint64_t start = stream.position();
    Header header;
    if (!stream.read(header.bytes.data(), header.bytes.size()) || !isSupported(header))
        return nullptr;
    const bool isIndexed = header.get(kDepth) == 8;
    const std::optional<Palette> palette = isIndexed ? readPalette(stream, header) : Palette();
    if (!palette || !stream.seek(start + header.get(kDataOffset)))
        return nullptr;

    const auto width = static_cast<uint32_t>(header.get(kWidth));
    // Widened first, because the magnitude of -2147483648 does not fit a signed 32-bit integer.
    const auto height = static_cast<uint32_t>(std::abs(int64_t{header.get(kHeight)}));
    JasImagePtr image = isIndexed ? readPackedImage(stream, {width, height}, kRowAlignment)
                                  : readBgrImage(stream, width, height, 3, kRowAlignment);
    // Flipping comes before the palette is applied, while an indexed pixel is still one byte.
    if (image && header.get(kHeight) > 0)
        flipVertically(*image);
    return image && isIndexed ? applyPalette(*image, *palette) : std::move(image);
}

bool encodeBmp(const jas_image_t& image, jas_stream_t& stream, const Options&) {
    std::optional<ColourRows> rows = getBgrRows(image);
    if (!rows || rows->shape().precision != 8)
        return false;
    const jas_image_cmptparm_t& shape = rows->shape();
    const uint32_t numColours = rows->isGrey() ? kMostColours : 0;
    const uint64_t dataOffset = kHeaderBytes + numColours * kColourBytes;
    const uint64_t rowBytes = getPaddedRowBytes(shape.width, rows->bitsPerPixel(), kRowAlignment);
    const uint64_t dataBytes = saturatedProduct({rowBytes, shape.height});
    // The header stores the width as a signed number and the file size in 32 bits. The height
    // needs no test of its own: a padded row takes at least 4 bytes, so the size limit keeps it
    // below 2^30.
    if (shape.width > INT32_MAX || !fitsWithin(dataOffset, dataBytes, UINT32_MAX))
        return false;

    Header header;
    // Fields that are not set here stay 0, among them the two that `isSupported` wants to be 0.
    header.set(kSignature, kMagic);
    header.set(kFileSize, dataOffset + dataBytes);
    header.set(kDataOffset, dataOffset);
    header.set(kInfoSize, kInfoBytes);
    header.set(kWidth, shape.width);
    header.set(kHeight, shape.height);
    header.set(kPlanes, 1);
    header.set(kDepth, rows->bitsPerPixel());
    header.set(kDataSize, dataBytes);
    header.set(kColoursUsed, numColours);
    stream.write(header.bytes);
    if (rows->isGrey())
        writeGreyRamp(stream);
    // The positive height in the header promises the bottom row first. Comparing before
    // decrementing ends the loop after row 0.
    for (size_t y = shape.height; y-- > 0;)
        writePaddedRow(stream, *rows, y, rowBytes);
    return true;
}

} // namespace Qorvane::Jas
