/*
 * Builds small TIFF files from page descriptions, so that tests know what samples to expect and
 * can put wrong values into chosen fields. A page is first cut into strips or tiles, whose samples
 * come from the page's pattern. For uncompressed files a builder then lays down the header and,
 * page by page, the directory, its values, an optional EXIF directory and the pixels, working out
 * all offsets beforehand. Compressed files get the same blocks, but libtiff writes them to a
 * scratch file that is read back. The remaining functions make field values and patterns.
 */
#include "ImageReader/private/tiff/TiffFixtures.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace QxTest {
namespace {

// Writes the low `size` bytes of the number, at most 8, and drops the rest. A negative value
// stored as a 64-bit pattern thus comes out right at any width: -2 in two bytes, big-endian, is FF
// FE.
void appendNumber(Bytes& bytes, uint64_t number, size_t size, std::endian order) {
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(number >> 8 * (order == std::endian::little ? i : size - 1 - i)));
}

/// Samples of 2, 3, 4 or 8 bytes follow the file's byte order; all others are a stream of bits.
void appendRow(Bytes& bytes, const std::vector<uint64_t>& samples, unsigned bits, std::endian order) {
    if (bits % 8 == 0) {
        for (const uint64_t sample : samples)
            appendNumber(bytes, sample, bits / 8, bits <= 32 || bits == 64 ? order : std::endian::big);
        return;
    }
    // Bits run from the highest of each sample to the lowest, and fill each byte from the top. Two
    // 12-bit samples 0xABC and 0xDEF give AB CD EF: bit 8 is taken from the first sample by a
    // shift of 12 - 1 - 8 = 3 and lands in bit 7 of the second byte. Each call starts a new byte,
    // so a row of 37 one-bit samples takes 5 bytes and ends in 3 zero bits.
    for (size_t bit = 0; bit < samples.size() * bits; ++bit) {
        if (bit % 8 == 0)
            bytes.push_back(0);
        bytes.back() |= (samples[bit / bits] >> (bits - 1 - bit % bits) & 1) << (7 - bit % 8);
    }
}

// The box may reach beyond the page, as tiles at the right and bottom edges do. The padding then
// holds further values of the pattern and not zeros, so a reader that lets padding through yields
// wrong pixels. In a planar page the block has one sample per pixel, that of `plane`; otherwise
// all samples of a pixel stand together and `plane` is 0.
Bytes blockOf(const TiffPageSpec& page, const Box& box, uint32_t plane, std::endian order) {
    Bytes block;
    std::vector<uint64_t> row;
    for (size_t y = box.y; y < box.y + box.height; ++y) {
        row.clear();
        for (size_t x = box.x; x < box.x + box.width; ++x) {
            for (uint32_t sample = 0; sample < (page.isPlanar ? 1U : page.samples); ++sample)
                row.push_back(page.sampleAt(x, y, plane + sample));
        }
        appendRow(block, row, page.bits, order);
    }
    return block;
}

// Blocks come in the order in which TIFF numbers them: by plane, then downwards, then from left to
// right. The last strip is cut to the rows that remain, 21 - 16 = 5 for the default page, while
// tiles keep their full size. rowsPerStrip must not be 0 for a page without tiles, or the loop
// over rows would never advance.
std::vector<Bytes> blocksOf(const TiffPageSpec& page, std::endian order) {
    const size_t width = page.tileSide ? page.tileSide : page.width;
    const size_t height = page.tileSide ? page.tileSide : page.rowsPerStrip;
    std::vector<Bytes> blocks;
    for (uint32_t plane = 0; plane < (page.isPlanar ? page.samples : 1U); ++plane) {
        for (size_t y = 0; y < page.height; y += height) {
            const size_t rows = page.tileSide ? height : std::min(height, page.height - y);
            for (size_t x = 0; x < page.width; x += width)
                blocks.push_back(blockOf(page, {x, y, width, rows}, plane, order));
        }
    }
    return blocks;
}

TiffFields usualFields(const TiffPageSpec& page) {
    TiffFields fields = {
        {TIFFTAG_IMAGEWIDTH, {TIFF_LONG, {page.width}}},
        {TIFFTAG_IMAGELENGTH, {TIFF_LONG, {page.height}}},
        {TIFFTAG_BITSPERSAMPLE, {TIFF_SHORT, std::vector<uint64_t>(page.samples, page.bits)}},
        {TIFFTAG_COMPRESSION, {TIFF_SHORT, {COMPRESSION_NONE}}},
        {TIFFTAG_PHOTOMETRIC, {TIFF_SHORT, {page.photometric}}},
        {TIFFTAG_SAMPLESPERPIXEL, {TIFF_SHORT, {page.samples}}},
        {TIFFTAG_PLANARCONFIG, {TIFF_SHORT, {page.isPlanar ? 2U : 1U}}},
    };
    // Unsigned integers are the default of the format, so the field is left out for them.
    if (page.sampleFormat != SAMPLEFORMAT_UINT)
        fields[TIFFTAG_SAMPLEFORMAT] = {TIFF_SHORT, std::vector<uint64_t>(page.samples, page.sampleFormat)};
    if (page.tileSide)
        fields[TIFFTAG_TILEWIDTH] = fields[TIFFTAG_TILELENGTH] = {TIFF_LONG, {page.tileSide}};
    else
        fields[TIFFTAG_ROWSPERSTRIP] = {TIFF_LONG, {page.rowsPerStrip}};
    return fields;
}

class FileBuilder {
public:
    // A classic header is the byte order, 42 and a 4-byte offset, 8 bytes in all. BigTIFF has 43,
    // then the offset size 8 and a zero, and an 8-byte offset, 16 bytes in all. The first
    // directory follows at once, at twice the offset size in either case.
    explicit FileBuilder(TiffVariant variant) : m_order(variant.order), m_offsetSize(variant.isBig ? 8 : 4) {
        appendText(m_file, m_order == std::endian::little ? "II" : "MM");
        append<uint16_t>(m_file, variant.isBig ? 43 : 42, m_order);
        if (variant.isBig)
            appendBytes(m_file, toBytes<uint16_t>({8, 0}, m_order));
        appendNumber(m_file, 2 * m_offsetSize, m_offsetSize, m_order);
    }

    void addPage(const TiffPageSpec& page, bool isLast) {
        const std::vector<Bytes> blocks = blocksOf(page, m_order);
        const size_t start = m_file.size();

        // The size of a directory does not depend on the offsets in it.
        const size_t exifStart = start + directoryOf(fieldsOf(page, blocks, 0, 0), start, 0).size();
        const Bytes exif = page.exif.empty() ? Bytes() : directoryOf(page.exif, exifStart, 0);
        const size_t pixelsStart = exifStart + exif.size();
        size_t end = pixelsStart;
        for (const Bytes& block : blocks)
            end += block.size();

        // The link to the next directory is the end of this page's pixels, which is where the next
        // call starts writing. Links are never patched afterwards, so the caller has to say which
        // page is the last.
        appendBytes(m_file, directoryOf(fieldsOf(page, blocks, exifStart, pixelsStart), start, isLast ? 0 : end));
        appendBytes(m_file, exif);
        for (const Bytes& block : blocks)
            appendBytes(m_file, block);
    }

    const Bytes& file() const { return m_file; }

private:
    static TiffFields fieldsOf(const TiffPageSpec& page, const std::vector<Bytes>& blocks, size_t exifStart,
                               size_t pixelsStart) {
        TiffFields fields = usualFields(page);
        TiffValue& offsets = fields[page.tileSide ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS];
        TiffValue& sizes = fields[page.tileSide ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS];
        offsets.type = sizes.type = TIFF_LONG;
        for (const Bytes& block : blocks) {
            offsets.numbers.push_back(pixelsStart);
            sizes.numbers.push_back(block.size());
            pixelsStart += block.size();
        }
        if (!page.exif.empty())
            fields[TIFFTAG_EXIFIFD] = {TIFF_LONG, {exifStart}};
        // The page's own fields come after the computed ones, so a test can replace offsets,
        // counts or the EXIF link with wrong values. Fields without a type are erased last, which
        // also removes usual fields that the page overrides that way.
        for (const auto& [tag, value] : page.fields)
            fields[tag] = value;
        std::erase_if(fields, [](const auto& field) { return field.second.type == TIFF_NOTYPE; });
        return fields;
    }

    Bytes directoryOf(const TiffFields& fields, size_t start, size_t next) const {
        Bytes entries;
        appendNumber(entries, fields.size(), m_offsetSize == 8 ? 8 : 2, m_order);
        // At this point `entries` holds just the count. An entry takes 12 bytes, or 20 in BigTIFF,
        // and the link follows the entries. A classic directory of 10 entries at byte 8 thus has
        // its values from 8 + 2 + 120 + 4 = 134 on.
        const size_t valuesStart = start + entries.size() + fields.size() * (4 + 2 * m_offsetSize) + m_offsetSize;
        Bytes values;
        for (const auto& [tag, value] : fields) {
            // A rational is two 4-byte numbers that count as one value, so its 8 bytes are halved
            // here and the number of values is halved below.
            const size_t numbersPerValue = value.type == TIFF_RATIONAL || value.type == TIFF_SRATIONAL ? 2 : 1;
            Bytes data;
            for (const uint64_t number : value.numbers)
                appendNumber(data, number, TIFFDataWidth(value.type) / numbersPerValue, m_order);

            append<uint16_t>(entries, tag, m_order);
            append<uint16_t>(entries, value.type, m_order);
            appendNumber(entries, value.numbers.size() / numbersPerValue, m_offsetSize, m_order);
            // Values that fit stand in the entry itself, at its front and padded with zeros in
            // both byte orders: a big-endian SHORT of 3 becomes 00 03 00 00. Longer ones go behind
            // the directory, and the entry holds their offset.
            if (data.size() <= m_offsetSize) {
                data.resize(m_offsetSize);
                appendBytes(entries, data);
            } else {
                appendNumber(entries, valuesStart + values.size(), m_offsetSize, m_order);
                appendBytes(values, data);
            }
        }
        appendNumber(entries, next, m_offsetSize, m_order);
        appendBytes(entries, values);
        return entries;
    }

    std::endian m_order;
    size_t m_offsetSize;
    Bytes m_file;
};

void writeCompressed(const std::string& path, const TiffPageSpec& page, uint16_t compression) {
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tiff)
        throw std::runtime_error("cannot create " + path);
    // libtiff takes BitsPerSample as one number for all samples, so the first of each list is
    // enough.
    for (const auto& [tag, value] : usualFields(page))
        TIFFSetField(tiff.get(), tag, static_cast<uint32_t>(value.numbers[0]));
    // This has to follow the loop, which sets the compression to none, and precede the JPEG colour
    // mode, a setting that libtiff knows only once the JPEG codec is chosen.
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);

    const auto write = page.tileSide ? TIFFWriteEncodedTile : TIFFWriteEncodedStrip;
    uint32_t index = 0;
    // libtiff expects samples in the byte order of the machine and swaps them itself if need be.
    for (Bytes& block : blocksOf(page, std::endian::native)) {
        if (write(tiff.get(), index++, block.data(), static_cast<tmsize_t>(block.size())) < 0)
            throw std::runtime_error("cannot compress " + path);
    }
}

} // namespace

TiffValue tiffText(std::string_view text) {
    TiffValue value{TIFF_ASCII, {text.begin(), text.end()}};
    // The terminating zero is part of an ASCII value and is counted in its length.
    value.numbers.push_back(0);
    return value;
}

// Each double is carried as the integer with the same bits, so that it can be written in either
// byte order like any other number.
TiffValue tiffDoubles(const std::vector<double>& values) {
    return {TIFF_DOUBLE, fromBytes<uint64_t>(toBytes(values))};
}

uint64_t scrambled(uint32_t x, uint32_t y, uint32_t sample) {
    // Adding 1 keeps the first sample from being 0, which multiplying and shifting would leave at
    // 0. Both steps of a round can be undone, as the factor is odd, so different 64-bit inputs
    // give different results.
    uint64_t bits = (uint64_t{x} << 40 | uint64_t{y} << 8 | sample) + 1;
    for (int round = 0; round < 2; ++round) {
        bits *= 0x9E3779B97F4A7C15;
        bits ^= bits >> 32;
    }
    return bits;
}

uint64_t gradient(uint32_t x, uint32_t y, uint32_t sample) {
    return 20 + x + 2 * y + 60 * sample;
}

uint64_t TiffPageSpec::sampleAt(uint32_t x, uint32_t y, uint32_t sample) const {
    // Shifting by 64 would be undefined, so samples of 64 bits get their mask directly.
    return pattern(x, y, sample) & (bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1);
}

Bytes tiffFile(const std::vector<TiffPageSpec>& pages, TiffVariant variant) {
    FileBuilder builder(variant);
    for (const TiffPageSpec& page : pages)
        builder.addPage(page, &page == &pages.back());
    return builder.file();
}

Bytes tiffFileWithTilesAtZero(TiffPageSpec page, const std::vector<uint32_t>& tileColumns, TiffVariant variant) {
    // The directory keeps its size when its offsets change, so the tiles stay where they were.
    const std::vector<Bytes> blocks = blocksOf(page, variant.order);
    // The pixels end a one-page file, so taking off the size of all blocks gives the offset of the
    // first tile.
    uint64_t offset = tiffFile({page}, variant).size();
    for (const Bytes& block : blocks)
        offset -= block.size();
    // The division rounds up: a width of 37 with tiles of 16 gives 3 columns, and column 1 then
    // means tiles 1, 4 and so on. The offset moves on past tiles set to zero too, so that the
    // others keep their true places.
    const uint32_t tilesAcross = (page.width + page.tileSide - 1) / page.tileSide;
    TiffValue offsets{TIFF_LONG, {}};
    for (size_t tile = 0; tile < blocks.size(); ++tile) {
        const bool isAtZero = std::ranges::find(tileColumns, tile % tilesAcross) != tileColumns.end();
        offsets.numbers.push_back(isAtZero ? 0 : offset);
        offset += blocks[tile].size();
    }
    page.fields[TIFFTAG_TILEOFFSETS] = offsets;
    return tiffFile({page}, variant);
}

Bytes compressedTiffFile(const TiffPageSpec& page, uint16_t compression) {
    const ScratchDirectory directory;
    writeCompressed(directory.path("page.tif"), page, compression);
    // libtiff writes the directory when it closes the file, which has happened by the time
    // writeCompressed returns.
    return readFile(directory.path("page.tif"));
}

// The map holds all reds, then all greens, then all blues, 768 numbers for 8 bits. Index 40 gives
// 40, 215 and 280 & 0xFF = 24, each shifted into the high byte.
TiffValue tiffColorMap(unsigned bits) {
    const size_t size = size_t{1} << bits;
    TiffValue map{TIFF_SHORT, std::vector<uint64_t>(3 * size)};
    for (size_t i = 0; i < size; ++i) {
        map.numbers[i] = (i & 0xFF) << 8;
        map.numbers[size + i] = ((255 - i) & 0xFF) << 8;
        map.numbers[2 * size + i] = (7 * i & 0xFF) << 8;
    }
    return map;
}

} // namespace QxTest
