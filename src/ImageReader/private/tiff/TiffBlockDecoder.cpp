#include "ImageReader/private/tiff/TiffBlockDecoder.h"

#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>

namespace Qorvane {
namespace {

/// Where rows can be taken in any number, a block has about this size: it stays in the cache, and
/// the calls per block cost nothing beside it.
constexpr uint64_t kBandBytes = 256 << 10;

/// A compressed strip up to this size is decoded in the cache and copied, which takes no longer
/// than decoding it in place and keeps a failed strip out of the caller's buffer.
constexpr uint64_t kCachedStripBytes = 1 << 20;

/// A larger compressed strip is not held whole. Decoding it by rows is slower, and for very short
/// rows much slower.
constexpr uint64_t kLargestHeldStripBytes = 64 << 20;
constexpr uint64_t kShortestStreamedRowBytes = 1024;

void logMissingRow(uint32_t row) {
    LOG4CPLUS_ERROR(getTiffLogger(), "Data of row " << row << " is missing from the file");
}

uint32_t getBandHeight(const TiffLayout& layout, TiffSpan rows) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(kBandBytes / layout.rowBytes(), 1, rows.size()));
}

/// Whether the codec can stop before the end of a strip.
bool decodesPartly(const TiffLayout& layout) {
    return layout.compression != COMPRESSION_JBIG && layout.compression != COMPRESSION_WEBP;
}

template <class Sample>
void swapSamples(unsigned char* bytes, size_t size) {
    for (size_t offset = 0; offset < size; offset += sizeof(Sample))
        storeUnaligned(bytes + offset, byteSwapped(loadUnaligned<Sample>(bytes + offset)));
}

/// Makes a short last Deflate strip safe to decode. Some writers pad it to the height of the others,
/// and libtiff's faster inflater then stops early without a word; zlib fills every row.
class ShortStripGuard {
public:
    ShortStripGuard(TIFF* tiff, const TiffLayout& layout, TiffSpan strip) : m_tiff(tiff) {
        const bool isDeflate =
            layout.compression == COMPRESSION_ADOBE_DEFLATE || layout.compression == COMPRESSION_DEFLATE;
        if (!isDeflate || layout.isTiled || strip.size() == layout.blockHeight)
            return;
        m_usualInflater = getFieldOr<int>(tiff, TIFFTAG_DEFLATE_SUBCODEC);
        TIFFSetField(tiff, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    }

    ~ShortStripGuard() {
        if (m_usualInflater)
            TIFFSetField(m_tiff, TIFFTAG_DEFLATE_SUBCODEC, *m_usualInflater);
    }

    ShortStripGuard(const ShortStripGuard&) = delete;
    ShortStripGuard& operator=(const ShortStripGuard&) = delete;

private:
    TIFF* m_tiff;
    std::optional<int> m_usualInflater;
};

/// Uncompressed strips, read from the file without libtiff: only the rows that are wanted, and
/// neighbouring strips in one go.
class PlainStripDecoder final : public TiffBlockDecoder {
public:
    PlainStripDecoder(TIFF* tiff, const TiffLayout& layout, TiffSpan rows, bool isInPlace)
        : TiffBlockDecoder(tiff, layout), m_file(TiffInput::of(tiff).getFile()), m_rowBytes(layout.rowBytes()),
          m_reversesBits(getFieldOr<uint16_t>(tiff, TIFFTAG_FILLORDER) == FILLORDER_LSB2MSB),
          m_swapsBytes(TIFFIsByteSwapped(tiff) && layout.bitsPerSample > 8) {
        // Bytes that nothing looks at again need not stay in the cache.
        const bool isFinal = isInPlace && !m_reversesBits && !m_swapsBytes;
        m_bandHeight = isFinal ? rows.size() : getBandHeight(layout, rows);
    }

    uint64_t getBlockBytes() const override { return m_bandHeight * m_rowBytes; }
    uint64_t getDecodedBytes() const override { return std::max(m_rowBytes, kBandBytes); }
    bool prefersInPlace() const override { return true; }

    TiffSpan getBlockRows(TiffSpan wanted, uint16_t plane) const override {
        const uint64_t wantedBytes = std::min(wanted.size(), m_bandHeight) * m_rowBytes;
        const uint64_t skippedBytes = (wanted.begin % m_layout.blockHeight) * m_rowBytes;
        const uint64_t presentBytes =
            measureRun(TIFFComputeStrip(m_tiff, wanted.begin, plane), skippedBytes + wantedBytes);
        if (presentBytes < skippedBytes + m_rowBytes) {
            logMissingRow(wanted.begin);
            return {};
        }
        return {wanted.begin, wanted.begin + static_cast<uint32_t>((presentBytes - skippedBytes) / m_rowBytes)};
    }

    bool decode(uint32_t, TiffSpan rows, uint16_t plane, unsigned char* block) override {
        const uint64_t stripOffset = TIFFGetStrileOffset(m_tiff, TIFFComputeStrip(m_tiff, rows.begin, plane));
        const size_t size = rows.size() * m_rowBytes;
        if (m_file.read(stripOffset + (rows.begin % m_layout.blockHeight) * m_rowBytes, block, size) != size)
            return false;
        if (m_reversesBits)
            TIFFReverseBits(block, static_cast<tmsize_t>(size));
        if (m_swapsBytes)
            swapBytes(block, size);
        return true;
    }

private:
    /// How many bytes of rows, up to `limit`, the file has in one piece from the start of `strip` on.
    uint64_t measureRun(uint32_t strip, uint64_t limit) const {
        const uint64_t start = TIFFGetStrileOffset(m_tiff, strip);
        const uint64_t fileSize = m_file.getFileSize(checkedSum({start, limit}).value_or(UINT64_MAX));
        if (start == 0 || start > fileSize)
            return 0;
        limit = std::min(limit, fileSize - start);

        const uint64_t fullStripBytes = saturatedProduct({m_layout.blockHeight, m_rowBytes});
        uint64_t length = 0;
        bool isFull = true;
        for (; isFull && length < limit && TIFFGetStrileOffset(m_tiff, strip) == start + length; ++strip) {
            const uint64_t stripBytes = std::min(TIFFGetStrileByteCount(m_tiff, strip), fullStripBytes);
            isFull = stripBytes == fullStripBytes;
            length += std::min(stripBytes, limit - length);
        }
        return length;
    }

    void swapBytes(unsigned char* block, size_t size) const {
        switch (m_layout.bitsPerSample) {
        case 16:
            return swapSamples<uint16_t>(block, size);
        case 24:
            return TIFFSwabArrayOfTriples(block, static_cast<tmsize_t>(size / 3));
        case 32:
            return swapSamples<uint32_t>(block, size);
        case 64:
            return swapSamples<uint64_t>(block, size);
        default:
            return;
        }
    }

    TiffFileCache& m_file;
    uint64_t m_rowBytes;
    bool m_reversesBits;
    bool m_swapsBytes;
    uint32_t m_bandHeight;
};

/// Compressed strips, each from its first row to the last that is wanted.
class StripDecoder final : public TiffBlockDecoder {
public:
    StripDecoder(TIFF* tiff, const TiffLayout& layout, TiffSpan rows)
        : TiffBlockDecoder(tiff, layout),
          m_mostRows(decodesPartly(layout) ? std::min(layout.blockHeight, rows.end - getStoredRows(rows.begin).begin)
                                           : layout.blockHeight) {}

    uint64_t getBlockBytes() const override { return saturatedProduct({m_mostRows, m_layout.rowBytes()}); }
    bool prefersInPlace() const override { return getBlockBytes() > kCachedStripBytes; }

    TiffSpan getBlockRows(TiffSpan wanted, uint16_t) const override {
        const TiffSpan strip = getStoredRows(wanted.begin);
        return {strip.begin, decodesPartly(m_layout) ? std::min(strip.end, wanted.end) : strip.end};
    }

    bool decode(uint32_t, TiffSpan rows, uint16_t plane, unsigned char* block) override {
        const ShortStripGuard guard(m_tiff, m_layout, getStoredRows(rows.begin));
        const auto size = static_cast<tmsize_t>(rows.size() * m_layout.rowBytes());
        return TIFFReadEncodedStrip(m_tiff, TIFFComputeStrip(m_tiff, rows.begin, plane), block, size) == size;
    }

private:
    uint32_t m_mostRows;
};

/// Compressed strips that are too large to hold, a few rows at a time. libtiff has one decoding
/// position, so this serves one plane at a time, from top to bottom.
class ScanlineDecoder final : public TiffBlockDecoder {
public:
    ScanlineDecoder(TIFF* tiff, const TiffLayout& layout, TiffSpan rows)
        : TiffBlockDecoder(tiff, layout), m_rows(rows), m_bandHeight(getBandHeight(layout, rows)) {}

    uint64_t getBlockBytes() const override { return m_bandHeight * m_layout.rowBytes(); }

    uint64_t getDecodedBytes() const override {
        return saturatedProduct({m_rows.begin % m_layout.blockHeight + m_bandHeight, m_layout.rowBytes()});
    }

    TiffSpan getBlockRows(TiffSpan wanted, uint16_t) const override {
        return {wanted.begin, wanted.begin + std::min(wanted.size(), m_bandHeight)};
    }

    bool decode(uint32_t, TiffSpan rows, uint16_t plane, unsigned char* block) override {
        if (rows.begin == m_rows.begin && !rewindStrip(rows.begin, plane))
            return false;
        // A codec reaches a row only through the rows above it in its strip. Those are dropped.
        const uint32_t first = rows.begin == m_rows.begin ? getStoredRows(rows.begin).begin : rows.begin;
        for (uint32_t row = first; row < rows.end; ++row) {
            const uint32_t rowInBlock = row < rows.begin ? 0 : row - rows.begin;
            if (TIFFReadScanline(m_tiff, block + rowInBlock * m_layout.rowBytes(), row, plane) <= 0)
                return false;
        }
        return true;
    }

private:
    /// After decoding a strip in one piece, libtiff still believes that it stands at its first row.
    bool rewindStrip(uint32_t row, uint16_t plane) {
        if (TIFFCurrentStrip(m_tiff) != TIFFComputeStrip(m_tiff, row, plane))
            return true;
        if (!TiffInput::of(m_tiff).reloadDirectory())
            return false;
        decodeJpegToRgb(m_tiff, m_layout);
        return true;
    }

    TiffSpan m_rows;
    uint32_t m_bandHeight;
};

/// Whether libtiff passes uncompressed blocks on as they are stored: it reverses the bits of the
/// other fill order, and swaps the bytes of samples wider than a byte that are not in the machine's order.
bool keepsStoredBytes(TIFF* tiff, const TiffLayout& layout) {
    return layout.compression == COMPRESSION_NONE &&
           getFieldOr<uint16_t>(tiff, TIFFTAG_FILLORDER) != FILLORDER_LSB2MSB &&
           (!TIFFIsByteSwapped(tiff) || layout.bitsPerSample <= 8);
}

class TileDecoder final : public TiffBlockDecoder {
public:
    TileDecoder(TIFF* tiff, const TiffLayout& layout)
        : TiffBlockDecoder(tiff, layout), m_keepsStoredBytes(keepsStoredBytes(tiff, layout)) {}

    uint64_t getBlockBytes() const override { return saturatedProduct({m_layout.blockHeight, m_layout.rowBytes()}); }
    TiffSpan getBlockRows(TiffSpan wanted, uint16_t) const override { return getWholeBlockRows(wanted.begin); }

    std::optional<uint64_t> locatePlainBlock(uint32_t left, uint32_t top, uint16_t plane) override {
        if (!m_keepsStoredBytes)
            return std::nullopt;
        const uint32_t tile = TIFFComputeTile(m_tiff, left, top, 0, plane);
        const uint64_t offset = TIFFGetStrileOffset(m_tiff, tile);
        const uint64_t size = getBlockBytes();
        // A tile at offset 0, or one whose bytes the file lacks, is left to libtiff, which says what is wrong.
        const uint64_t end = checkedSum({offset, size}).value_or(UINT64_MAX);
        if (offset == 0 || isPlainBlockShort(m_tiff, m_layout, tile, size) ||
            end > TiffInput::of(m_tiff).getFile().getFileSize(end))
            return std::nullopt;
        return offset;
    }

    bool decode(uint32_t left, TiffSpan rows, uint16_t plane, unsigned char* block) override {
        const uint32_t tile = TIFFComputeTile(m_tiff, left, rows.begin, 0, plane);
        if (isPlainBlockShort(m_tiff, m_layout, tile, getBlockBytes())) {
            logMissingRow(rows.begin);
            return false;
        }
        const auto size = static_cast<tmsize_t>(getBlockBytes());
        return TIFFReadEncodedTile(m_tiff, tile, block, size) == size;
    }

private:
    bool m_keepsStoredBytes;
};

/// Strips or tiles as 8-bit RGBA pixels.
class RgbaDecoder final : public TiffBlockDecoder {
public:
    RgbaDecoder(TIFF* tiff, const TiffLayout& layout) : TiffBlockDecoder(tiff, layout) {}

    ~RgbaDecoder() override {
        if (m_rawTile)
            TIFFReadBufferSetup(m_tiff, nullptr, 1);
    }

    uint64_t getBlockBytes() const override {
        return saturatedProduct({m_layout.blockWidth, getStoredRows(0).size(), sizeof(uint32_t)});
    }

    uint64_t getDecodedBytes() const override {
        const uint64_t numPlanes = m_layout.hasSeparatePlanes ? TiffReadPlan::kMostPlanes : 1;
        const uint64_t storedBytes = saturatedProduct({m_layout.blockHeight, m_layout.rowBytes(), numPlanes});
        return checkedSum({getBlockBytes(), storedBytes}).value_or(UINT64_MAX);
    }

    TiffSpan getBlockRows(TiffSpan wanted, uint16_t) const override { return getWholeBlockRows(wanted.begin); }
    uint32_t getBlockWidth(uint32_t left) const override {
        return std::min(m_layout.blockWidth, m_layout.width - left);
    }

    bool decode(uint32_t left, TiffSpan rows, uint16_t, unsigned char* block) override {
        if (m_layout.isTiled && m_layout.compression == COMPRESSION_NONE && !m_rawTile)
            lendRawTileBuffer();
        const ShortStripGuard guard(m_tiff, m_layout, rows);
        auto* raster = reinterpret_cast<unsigned int*>(block);
        const int result = m_layout.isTiled ? QxReadRGBATile(m_tiff, left, rows.begin, raster)
                                            : QxReadRGBAStrip(m_tiff, rows.begin, raster);
        // Red is the lowest byte of each word.
        if constexpr (std::endian::native == std::endian::big)
            swapSamples<uint32_t>(block, getBlockBytes());
        return result > 0;
    }

private:
    /// libtiff 4.5 takes an uncompressed tile for damaged unless its read buffer has exactly the
    /// tile's size, which a buffer of its own, rounded up to kilobytes, seldom has.
    void lendRawTileBuffer() {
        const tmsize_t size = TIFFTileSize(m_tiff);
        m_rawTile = allocateZeroed(size);
        TIFFReadBufferSetup(m_tiff, m_rawTile.get(), size);
    }

    TiffBuffer m_rawTile;
};

} // namespace

std::unique_ptr<TiffBlockDecoder> TiffBlockDecoder::create(TIFF* tiff, const TiffLayout& layout,
                                                           const TiffReadPlan& plan, TiffSpan rows, bool isInPlace) {
    if (plan.usesRgbaInterface)
        return std::make_unique<RgbaDecoder>(tiff, layout);
    if (layout.isTiled)
        return std::make_unique<TileDecoder>(tiff, layout);
    if (layout.compression == COMPRESSION_NONE)
        return std::make_unique<PlainStripDecoder>(tiff, layout, rows, isInPlace);

    auto strips = std::make_unique<StripDecoder>(tiff, layout, rows);
    const bool needsBlock = !isInPlace || rows.begin % layout.blockHeight != 0;
    const bool canStream =
        plan.numPlanes == 1 && decodesPartly(layout) && layout.rowBytes() >= kShortestStreamedRowBytes;
    if (needsBlock && canStream && strips->getBlockBytes() > kLargestHeldStripBytes)
        return std::make_unique<ScanlineDecoder>(tiff, layout, rows);
    return strips;
}

TiffSpan TiffBlockDecoder::getStoredRows(uint32_t row) const {
    const uint32_t top = row - row % m_layout.blockHeight;
    return {top, top + std::min(m_layout.blockHeight, m_layout.height - top)};
}

TiffSpan TiffBlockDecoder::getWholeBlockRows(uint32_t row) const {
    if (m_layout.compression != COMPRESSION_NONE)
        return getStoredRows(row);
    const uint64_t storedBytes = m_layout.isTiled ? TIFFTileSize64(m_tiff) : TIFFStripSize64(m_tiff);
    if (storedBytes <= TiffInput::of(m_tiff).getFile().getFileSize(storedBytes))
        return getStoredRows(row);
    logMissingRow(row);
    return {};
}

} // namespace Qorvane
