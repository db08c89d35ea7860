// The function layer's region reader: decodes block after block and converts each into its place.

#include "ImageReader/private/tiff/TiffBlockDecoder.h"
#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffFct.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"
#include "QxFile.h"

#include <Qorvane/QxBufferConversion.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace Qorvane {
namespace {

using Planes = std::array<unsigned char*, TiffReadPlan::kMostPlanes>;

/// The most bytes of stored rows that are read before they are copied into place: few enough to stay
/// in the cache, and enough that a call to read costs nothing beside the copying.
constexpr uint64_t kStagedBytes = uint64_t{2} << 20;

/// Blocks below this size are read through the read-ahead, which serves blocks that lie side by side.
constexpr uint64_t kSmallBlockBytes = 4096;

/// The staging buffer that each thread keeps, enough for the usual amount and its slots' placement.
constexpr uint64_t kMostKeptStagingBytes = kStagedBytes + (uint64_t{1} << 16);

TiffSpan overlap(TiffSpan a, TiffSpan b) {
    const uint32_t begin = std::max(a.begin, b.begin);
    return {begin, std::max(begin, std::min(a.end, b.end))};
}

void interleave(const Planes& planes, unsigned numPlanes, size_t sampleBytes, size_t numPixels, unsigned char* pixels) {
    for (size_t pixel = 0; pixel < numPixels; ++pixel) {
        for (unsigned plane = 0; plane < numPlanes; ++plane)
            pixels = std::copy_n(planes[plane] + pixel * sampleBytes, sampleBytes, pixels);
    }
}

/// Turns CMYK pixels into RGB pixels in place; those end up packed at the start.
template <class Sample>
void convertInksToRgb(unsigned char* pixels, size_t numPixels) {
    constexpr uint32_t kFull = std::numeric_limits<Sample>::max();
    for (size_t pixel = 0; pixel < numPixels; ++pixel) {
        Sample inks[4];
        std::memcpy(inks, pixels + pixel * sizeof inks, sizeof inks);
        for (size_t colour = 0; colour < 3; ++colour) {
            const auto light = static_cast<Sample>((kFull - inks[colour]) * (kFull - inks[3]) / kFull);
            storeUnaligned(pixels + (pixel * 3 + colour) * sizeof(Sample), light);
        }
    }
}

/// Whether one read misleads the next, unless the directory is loaded again. The logarithmic codecs
/// keep the sample type that they first delivered, and the RGBA interface writes its own into the
/// directory. The old JPEG codec does not find its way back to a strip that it has begun.
bool spoilsDirectory(const TiffLayout& layout) {
    return layout.compression == COMPRESSION_SGILOG || layout.compression == COMPRESSION_SGILOG24 ||
           layout.compression == COMPRESSION_OJPEG;
}

/// One read of one box, for any number of channels.
class AreaReader {
public:
    AreaReader(TIFF* tiff, const TiffLayout& layout, const TiffReadPlan& plan, TiffSpan columns, TiffSpan rows,
               unsigned pixelBytes)
        : m_input(TiffInput::of(tiff)), m_layout(layout), m_plan(plan), m_columns(columns), m_rows(rows),
          m_pixelBytes(pixelBytes),
          m_takesWholeRows(plan.isVerbatim(layout) && !layout.isTiled && columns.size() == layout.width),
          m_takesStoredPixels(plan.isVerbatim(layout) && layout.isTiled &&
                              uint64_t{layout.samplesPerPlane()} * layout.bitsPerSample == uint64_t{8} * pixelBytes),
          m_decoder(TiffBlockDecoder::create(tiff, layout, plan, rows, m_takesWholeRows)) {}

    ~AreaReader() {
        if (spoilsDirectory(m_layout))
            m_input.forgetDirectory();
    }

    /// Whether the file is large enough to be believed about the size of its blocks.
    bool hasPlausibleBlocks() const {
        const uint64_t bytes = saturatedProduct({m_decoder->getDecodedBytes(), getNumBlocksHeld()});
        return m_input.isPlausibleDecodedSize(bytes);
    }

    QxError readPlane(uint16_t channel, unsigned char* output) {
        m_firstPlane = m_plan.followsChannel ? channel : 0;
        m_output = output;
        for (uint32_t row = m_rows.begin; row < m_rows.end;) {
            const TiffSpan blockRows = getBlockRows(row);
            if (blockRows.size() == 0)
                return getReadFailure();
            if (const QxError error = fitsInPlace(blockRows) ? readInPlace(blockRows) : readAndConvert(blockRows))
                return error;
            row = blockRows.end;
        }
        return QX_ERROR_NONE;
    }

private:
    /// The decoded planes and, behind them, room to interleave them.
    unsigned getNumBlocksHeld() const { return m_plan.numPlanes * (m_plan.interleavesPlanes ? 2 : 1); }

    QxError getReadFailure() const { return m_hasDelivered ? QX_ERROR_PARTIAL_READ : QX_ERROR_IO; }

    /// The rows around `row` that make one block in every plane.
    TiffSpan getBlockRows(uint32_t row) const {
        TiffSpan rows{0, m_layout.height};
        for (unsigned plane = 0; plane < m_plan.numPlanes; ++plane)
            rows = overlap(rows, m_decoder->getBlockRows({row, m_rows.end}, m_firstPlane + plane));
        return rows;
    }

    bool fitsInPlace(TiffSpan rows) const {
        return m_takesWholeRows && m_decoder->prefersInPlace() && rows.begin >= m_rows.begin && rows.end <= m_rows.end;
    }

    bool decode(uint32_t left, TiffSpan rows, unsigned plane, unsigned char* block) {
        return m_input.decodesIntact([&] { return m_decoder->decode(left, rows, m_firstPlane + plane, block); });
    }

    QxError readInPlace(TiffSpan rows) {
        // The block is decoded into the host's buffer as it goes, so a failure can leave part of it there.
        if (!decode(0, rows, 0, m_output + (rows.begin - m_rows.begin) * m_layout.rowBytes()))
            return QX_ERROR_PARTIAL_READ;
        m_hasDelivered = true;
        return QX_ERROR_NONE;
    }

    QxError readAndConvert(TiffSpan rows) {
        const size_t blockBytes = m_decoder->getBlockBytes();
        const uint32_t step = m_layout.blockWidth;
        for (uint32_t left = m_columns.begin - m_columns.begin % step; left < m_columns.end; left += step) {
            if (m_takesStoredPixels && locateStoredRun(left, rows.begin)) {
                if (const QxError error = copyStoredRun(left, rows))
                    return error;
                left += (m_storedRun.size() - 1) * step;
                continue;
            }

            if (!m_blocks)
                m_blocks = allocateZeroed(blockBytes * getNumBlocksHeld());
            Planes planes{};
            for (unsigned plane = 0; plane < m_plan.numPlanes; ++plane) {
                planes[plane] = m_blocks.get() + plane * blockBytes;
                if (!decode(left, rows, plane, planes[plane]))
                    return getReadFailure();
            }
            const TiffSpan columns{left, left + m_decoder->getBlockWidth(left)};
            prepare(planes, columns, rows);
            if (!convert(planes, columns, rows))
                return QX_ERROR_CONVERSION;
            m_hasDelivered = true;
        }
        return QX_ERROR_NONE;
    }

    /// Notes where the blocks from column `left` on, as far as the box goes and up to the first that
    /// is to be decoded, keep their stored pixels. Whether there is any.
    bool locateStoredRun(uint32_t left, uint32_t top) {
        m_storedRun.clear();
        for (; left < m_columns.end; left += m_layout.blockWidth) {
            const std::optional<uint64_t> offset = m_decoder->locatePlainBlock(left, top, m_firstPlane);
            if (!offset)
                break;
            m_storedRun.push_back(*offset);
        }
        return !m_storedRun.empty();
    }

    /// Copies the box's pixels of the blocks that `locateStoredRun` found, from column `left` on. The
    /// kernel's copy into short rows far apart is several times slower than into one run of bytes, so
    /// the rows of the blocks are read side by side into a buffer that stays in the cache, and then
    /// copied into the host's buffer row after row of the image. A read that fails leaves its rows of
    /// the host's buffer untouched.
    QxError copyStoredRun(uint32_t left, TiffSpan rows) {
        const TiffSpan wanted = overlap(rows, m_rows);
        const size_t numBlocks = m_storedRun.size();
        const uint64_t rowBytes = m_layout.rowBytes();
        const auto rowsAtOnce =
            static_cast<uint32_t>(std::clamp<uint64_t>(kStagedBytes / (numBlocks * rowBytes), 1, wanted.size()));
        unsigned char* const staged = getStaging(numBlocks * (rowsAtOnce * rowBytes + kSlowPlacementBytes));
        // Reading ahead serves small blocks, which lie side by side; a few rows of large ones it only slows down.
        const bool readsAhead = m_decoder->getBlockBytes() < kSmallBlockBytes;
        m_pieces.resize(numBlocks);

        const size_t outputRowBytes = size_t{m_columns.size()} * m_pixelBytes;
        // A run that follows a decoded block begins at that block's right edge, not at the box's first column.
        const size_t runStart = size_t{std::max(left, m_columns.begin) - m_columns.begin} * m_pixelBytes;
        for (uint32_t top = wanted.begin; top < wanted.end; top += rowsAtOnce) {
            const uint32_t numRows = std::min(rowsAtOnce, wanted.end - top);
            const size_t size = numRows * rowBytes;
            // Blocks that follow each other in the file are read in one go.
            Run run;
            unsigned char* slot = staged;
            for (size_t block = 0; block < numBlocks; ++block, slot += size) {
                const uint64_t offset = m_storedRun[block] + (top - rows.begin) * rowBytes;
                if (run.size == 0 || offset != run.offset + run.size || slot != run.slot + run.size) {
                    if (!read(run, readsAhead))
                        return getReadFailure();
                    // The kernel would copy slowly into a slot just past the offset; a few bytes further it does not.
                    slot = skipSlowPlacement(slot, offset);
                    run = {offset, slot, 0};
                }
                run.size += size;
                const uint32_t blockLeft = left + static_cast<uint32_t>(block) * m_layout.blockWidth;
                const TiffSpan columns = overlap({blockLeft, blockLeft + m_layout.blockWidth}, m_columns);
                m_pieces[block] = {slot + size_t{columns.begin - blockLeft} * m_pixelBytes,
                                   size_t{columns.size()} * m_pixelBytes};
            }
            if (!read(run, readsAhead))
                return getReadFailure();
            for (uint32_t row = top; row < top + numRows; ++row) {
                unsigned char* place = m_output + (row - m_rows.begin) * outputRowBytes + runStart;
                const size_t rowInSlot = (row - top) * rowBytes;
                for (const Piece& piece : m_pieces) {
                    std::memcpy(place, piece.stored + rowInSlot, piece.size);
                    place += piece.size;
                }
            }
            m_hasDelivered = true;
        }
        return QX_ERROR_NONE;
    }

    /// The wanted part of the first staged row of a block.
    struct Piece {
        const unsigned char* stored;
        size_t size;
    };

    /// Stored bytes to be read into a slot of the staging buffer.
    struct Run {
        uint64_t offset = 0;
        unsigned char* slot = nullptr;
        size_t size = 0;
    };

    bool read(const Run& run, bool readsAhead) {
        TiffFileCache& file = m_input.getFile();
        const size_t count =
            readsAhead ? file.read(run.offset, run.slot, run.size) : file.readStraight(run.offset, run.slot, run.size);
        return count == run.size;
    }

    /// At least `size` bytes for staged rows. Each thread keeps the usual amount, so that a read costs
    /// neither an allocation nor page faults; a read of a few very long rows has its own.
    unsigned char* getStaging(size_t size) {
        thread_local TiffBuffer kept;
        thread_local size_t keptBytes = 0;
        if (size > kMostKeptStagingBytes) {
            m_staging = allocateZeroed(size);
            return m_staging.get();
        }
        if (keptBytes < size) {
            kept.reset();
            keptBytes = 0;
            kept = allocateZeroed(size);
            keptBytes = size;
        }
        return kept.get();
    }

    /// Brings a decoded block into the form that the plan's source type describes.
    void prepare(Planes& planes, TiffSpan columns, TiffSpan rows) const {
        const size_t numPixels = size_t{columns.size()} * rows.size();
        if (m_plan.interleavesPlanes) {
            unsigned char* pixels = m_blocks.get() + m_plan.numPlanes * m_decoder->getBlockBytes();
            interleave(planes, m_plan.numPlanes, m_layout.bitsPerSample / 8, numPixels, pixels);
            planes = {pixels};
        }
        if (m_plan.convertsInks && m_layout.bitsPerSample == 8)
            convertInksToRgb<uint8_t>(planes[0], numPixels);
        else if (m_plan.convertsInks)
            convertInksToRgb<uint16_t>(planes[0], numPixels);

        // Of all bit fields only these are decoded in the machine's byte order.
        if (m_layout.bitsPerSample == 24 && std::endian::native == std::endian::little) {
            for (unsigned plane = 0; plane < m_plan.numPlanes; ++plane)
                TIFFSwabArrayOfTriples(planes[plane], static_cast<tmsize_t>(numPixels * m_layout.samplesPerPlane()));
        }
    }

    bool convert(const Planes& planes, TiffSpan columns, TiffSpan rows) {
        if (m_plan.usesRgbaInterface || !m_layout.isPacked())
            return convertRows(planes, columns, rows);

        // Stored rows are padded to whole bytes, which the converter's packed rows are not.
        const TiffSpan wanted = overlap(rows, m_rows);
        for (uint32_t row = wanted.begin; row < wanted.end; ++row) {
            Planes rowPlanes{};
            for (unsigned plane = 0; plane < m_plan.numPlanes; ++plane)
                rowPlanes[plane] = planes[plane] + (row - rows.begin) * m_layout.rowBytes();
            if (!convertRows(rowPlanes, columns, {row, row + 1}))
                return false;
        }
        return true;
    }

    bool convertRows(Planes planes, TiffSpan columns, TiffSpan rows) {
        const uint32_t firstColumn = std::max(columns.begin, m_columns.begin);
        const uint32_t firstRow = std::max(rows.begin, m_rows.begin);
        const auto place = [&](QxBufferInfo& buffer, TiffSpan bufferColumns, TiffSpan bufferRows) {
            buffer.m_width = bufferColumns.size() * m_plan.samplesPerColumn;
            buffer.m_height = bufferRows.size();
            buffer.m_offsetX = (firstColumn - bufferColumns.begin) * m_plan.samplesPerColumn;
            buffer.m_offsetY = firstRow - bufferRows.begin;
        };

        QxBufferInfo source;
        place(source, columns, rows);
        source.m_bufferType = m_plan.sourceType;
        source.m_isInverted = m_plan.isInverted;
        source.m_pData = planes[0];
        if (m_plan.sourceType & QX_BUFFER_SEPARATE_PLANE) {
            source.m_nbPlanes = static_cast<uint8_t>(m_plan.numPlanes);
            source.m_pData = reinterpret_cast<unsigned char*>(planes.data());
        }

        QxBufferInfo destination;
        place(destination, m_columns, m_rows);
        destination.m_bufferType = m_plan.destinationType;
        destination.m_pData = m_output;
        return m_converter.ConvertBuffer(&source, &destination);
    }

    TiffInput& m_input;
    const TiffLayout& m_layout;
    const TiffReadPlan& m_plan;
    TiffSpan m_columns;
    TiffSpan m_rows;
    unsigned m_pixelBytes;    ///< Of a pixel that is delivered.
    bool m_takesWholeRows;    ///< The output is made of the decoded rows, unchanged.
    bool m_takesStoredPixels; ///< The output is made of parts of the stored rows of tiles, unchanged.
    std::unique_ptr<TiffBlockDecoder> m_decoder;
    QxBufferConversion m_converter;
    TiffBuffer m_blocks;
    std::vector<uint64_t> m_storedRun; ///< Where the blocks that keep their stored pixels begin in the file.
    TiffBuffer m_staging;
    std::vector<Piece> m_pieces;
    uint16_t m_firstPlane = 0;
    unsigned char* m_output = nullptr;
    bool m_hasDelivered = false;
};

bool liesWithin(int first, int last, uint32_t extent) {
    return 0 <= first && first <= last && last < static_cast<int>(extent);
}

/// Whether the blocks have the rows that the layout implies, and the converter can count their columns.
QxError checkBlocks(TIFF* tiff, const TiffLayout& layout, const TiffReadPlan& plan) {
    const uint64_t widestRow = uint64_t{std::max(layout.width, layout.blockWidth)} * plan.samplesPerColumn;
    if (layout.rowBytes() == 0 || layout.blockHeight == 0 || widestRow > INT_MAX)
        return QX_ERROR_INVALID_ARGUMENT;
    if (plan.usesRgbaInterface)
        return QX_ERROR_NONE;
    const uint64_t decodedRowBytes = layout.isTiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff);
    return decodedRowBytes == layout.rowBytes() ? QX_ERROR_NONE : QX_ERROR_UNSUPPORTED_LAYOUT;
}

TiffSpan toSpan(int first, int last) {
    return {static_cast<uint32_t>(first), static_cast<uint32_t>(last) + 1};
}

} // namespace

bool deliversOnePlane(QxDataFormat::QxPixelType storedType, QxDataFormat::QxPixelType readType) {
    return (storedType == QxDataFormat::QX_PIXEL_MONO || storedType == QxDataFormat::QX_PIXEL_MONO_ALPHA) &&
           (readType == QxDataFormat::QX_PIXEL_RGB || readType == QxDataFormat::QX_PIXEL_RGBA);
}

QxError QpTiffReadArea(TIFF* tiff, int x0, int x1, int y0, int y1, int c0, int c1,
                       QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType, void* buffer) {
    QX_TRACE_SCOPE_WITH(trace, getTiffLogger(), __func__,
                        "RangeX:  " << x0 << '-' << x1 << "\tRangeY:  " << y0 << '-' << y1 << "\tRangeC:  " << c0 << '-'
                                    << c1 << std::hex << "\tDataType:  " << encoding << " - ColorType:  " << pixelType);
    if (!buffer || !tiff)
        return QX_ERROR_INVALID_ARGUMENT;
    // A copy: reading may have the directory loaded again.
    const TiffLayout layout = TiffInput::of(tiff).getLayout();
    if (!liesWithin(x0, x1, layout.width) || !liesWithin(y0, y1, layout.height))
        return QX_ERROR_INVALID_ARGUMENT;

    decodeJpegToRgb(tiff, layout);
    const QxDataFormat stored(getColorTypeForCurDir(tiff), getDataTypeForCurDir(tiff));
    const QxDataFormat requested(pixelType, encoding);
    TiffReadPlan plan;
    if (const QxError error = planRead(tiff, layout, stored, requested, plan))
        return error;
    if (const QxError error = checkBlocks(tiff, layout, plan))
        return error;

    const TiffSpan columns = toSpan(x0, x1);
    const TiffSpan rows = toSpan(y0, y1);
    const auto pixelBytes = static_cast<unsigned>(requested.getNumBitsPerSample() / 8);
    AreaReader reader(tiff, layout, plan, columns, rows, pixelBytes);
    if (!reader.hasPlausibleBlocks()) {
        LOG4CPLUS_ERROR(getTiffLogger(), "The file is too small for strips or tiles of the size that it claims");
        return QX_ERROR_INVALID_ARGUMENT;
    }

    const size_t planeBytes = size_t{columns.size()} * rows.size() * pixelBytes;
    const int lastChannel = deliversOnePlane(stored.getPixelType(), pixelType) ? c0 : c1;
    auto* output = static_cast<unsigned char*>(buffer);
    for (int channel = c0; channel <= lastChannel; ++channel, output += planeBytes) {
        if (channel != c0 && !plan.followsChannel)
            std::memcpy(output, buffer, planeBytes);
        else if (const QxError error = reader.readPlane(static_cast<uint16_t>(channel), output))
            return error;
    }
    return QX_ERROR_NONE;
}

} // namespace Qorvane
