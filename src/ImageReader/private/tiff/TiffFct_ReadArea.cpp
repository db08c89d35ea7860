// The function layer's region reader: decodes block after block and converts each into its place.

#include "ImageReader/private/tiff/TiffBlockDecoder.h"
#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffFct.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <Qorvane/QxBufferConversion.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace Qorvane {
namespace {

using Planes = std::array<unsigned char*, TiffReadPlan::kMostPlanes>;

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
    AreaReader(TIFF* tiff, const TiffLayout& layout, const TiffReadPlan& plan, TiffSpan columns, TiffSpan rows)
        : m_input(TiffInput::of(tiff)), m_layout(layout), m_plan(plan), m_columns(columns), m_rows(rows),
          m_takesWholeRows(plan.isVerbatim(layout) && !layout.isTiled && columns.size() == layout.width),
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
        if (!m_blocks)
            m_blocks = allocateZeroed(blockBytes * getNumBlocksHeld());

        const uint32_t step = m_layout.blockWidth;
        for (uint32_t left = m_columns.begin - m_columns.begin % step; left < m_columns.end; left += step) {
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
    bool m_takesWholeRows; ///< The output is made of the decoded rows, unchanged.
    std::unique_ptr<TiffBlockDecoder> m_decoder;
    QxBufferConversion m_converter;
    TiffBuffer m_blocks;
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
    AreaReader reader(tiff, layout, plan, columns, rows);
    if (!reader.hasPlausibleBlocks()) {
        LOG4CPLUS_ERROR(getTiffLogger(), "The file is too small for strips or tiles of the size that it claims");
        return QX_ERROR_INVALID_ARGUMENT;
    }

    const size_t planeBytes = size_t{columns.size()} * rows.size() * (requested.getNumBitsPerSample() / 8);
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
