/*
 * Turns an open ERDAS view into an image whose region is read line by line. The constructor
 * derives axes, pixel type and encoding from the file info, and setView tells the view which
 * rectangle to stream. readData then pulls the lines in order through readLines, which shifts the
 * samples and hands each row to the interleaving or the converting path. The view keeps its own
 * read position, so it must be set before a read and is set again after a failed one.
 */
#include "ImageReader/private/ERDAS/QrImageERDAS.h"

#include <Qorvane/QxBufferConversion.h>

#include "ImageReader/private/ERDAS/QrERDASLine.h"
#include "ImageReader/private/ERDAS/QrImageReaderERDAS.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"
#include "QxEncoding.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"
#include "QxLogging.h"

#include <numeric>

namespace Qorvane {
namespace {

/// By cell type.
constexpr QxDataFormat::QxEncodingType kEncodings[] = {
    QxDataFormat::QX_ENCODING_UINT8,   QxDataFormat::QX_ENCODING_UINT16, QxDataFormat::QX_ENCODING_UINT32,
    QxDataFormat::QX_ENCODING_UINT64,  QxDataFormat::QX_ENCODING_INT8,   QxDataFormat::QX_ENCODING_INT16,
    QxDataFormat::QX_ENCODING_INT32,   QxDataFormat::QX_ENCODING_INT64,  QxDataFormat::QX_ENCODING_FLOAT32,
    QxDataFormat::QX_ENCODING_FLOAT64,
};

bool isKnown(NCSCellType cellType) {
    // The cast makes a negative value huge, so one comparison rejects both ends: 0 to 9 are known.
    return static_cast<size_t>(cellType) < std::size(kEncodings);
}

QxDataFormat::QxEncodingType encodingOf(NCSCellType cellType) {
    if (isKnown(cellType))
        return kEncodings[cellType];
    // The fallback lets the constructor finish; readData refuses such a file before it reads a
    // line.
    LOG4CPLUS_ERROR(getImageReaderLogger(), "Unknown input cell type, reading JPEG2000 images might crash");
    return QxDataFormat::QX_ENCODING_UINT8;
}

QxDataFormat::QxPixelType pixelTypeOf(const NCSFileInfo& info) {
    switch (info.colourSpace) {
    case NCS_COLOUR_GREYSCALE:
        return QxDataFormat::QX_PIXEL_MONO;
    case NCS_COLOUR_YUV:
        return QxDataFormat::QX_PIXEL_LUV;
    case NCS_COLOUR_MULTIBAND:
        // Multiband names no colours, so the number of bands alone decides.
        return guessPixelType(info.bandCount);
    case NCS_COLOUR_SRGB:
        return info.bandCount <= 3 ? QxDataFormat::QX_PIXEL_RGB : QxDataFormat::QX_PIXEL_RGBA;
    case NCS_COLOUR_YCBCR:
        return QxDataFormat::QX_PIXEL_YCBCR;
    default:
        return QxDataFormat::QX_PIXEL_UNDEFINED;
    }
}

// The defaults serve axes without a physical unit, such as the channel axis.
struct Scale {
    QxDimension::QxDimensionUnits units = QxDimension::QX_UNIT_NONE;
    double resolution = 1.0;
};

Scale scaleOf(NCSCellUnit unit) {
    constexpr double kInchesPerFoot = 12.0;
    if (unit == NCS_UNIT_METRES)
        return {QxDimension::QX_UNIT_METER};
    // Feet are expressed in inches, so the resolution becomes 12.0.
    if (unit == NCS_UNIT_FEET)
        return {QxDimension::QX_UNIT_INCH, kInchesPerFoot};
    if (unit == NCS_UNIT_DEGREES) {
        // Degrees are logged and then treated like an unknown unit, with the default scale.
        LOG4CPLUS_ERROR(
            getImageReaderLogger(),
            "The underlying JPEG2000 image uses degrees as a cell unit, which is not yet supported by Qorvane");
    }
    return {};
}

QxImageRegion overallRegionOf(const NCSFileInfo& info) {
    QxImageRegion region = QxImageRegionFactory::createEmtpyRegion();
    // The last index is inclusive: a width of 512 gives the range 0 to 511.
    const auto addAxis = [&](QxDimension::QxDimensionType type, unsigned long size, const Scale& scale) {
        QxImageRegionFactory::addDimension(region, QxDimension(type, scale.units, 0, size - 1, scale.resolution));
    };
    const Scale scale = scaleOf(info.cellUnit);
    addAxis(QxDimension::QX_DIM_X, info.width, scale);
    addAxis(QxDimension::QX_DIM_Y, info.height, scale);
    // A single band gets no channel axis.
    if (info.bandCount > 1)
        addAxis(QxDimension::QX_DIM_CHANNEL, info.bandCount, {});
    return region;
}

// Applies to both ends of a conversion: the formats a host may request and the source types that
// readConverted takes. LUV and YCbCr are not among them, so such a file keeps its stored format
// but readData answers QX_ERROR_CONVERSION.
bool isDeliverable(QxDataFormat::QxPixelType pixelType) {
    return pixelType == QxDataFormat::QX_PIXEL_MONO || pixelType == QxDataFormat::QX_PIXEL_RGB ||
           pixelType == QxDataFormat::QX_PIXEL_RGBA || pixelType == QxDataFormat::QX_PIXEL_BGR ||
           pixelType == QxDataFormat::QX_PIXEL_BGRA;
}

/// What the converter is told that the stored pixels are. Bands without a meaning can pass for grey
/// when there is one, and for RGB when there are three; a fourth need not be an alpha.
QxDataFormat convertibleFormatOf(const QxDataFormat& stored, unsigned long bandCount) {
    if (stored.getPixelType() == QxDataFormat::QX_PIXEL_UNDEFINED && bandCount <= 3)
        return {guessPixelType(bandCount), stored.getEncodingType()};
    return stored;
}

} // namespace

// The tag root is built from the member m_view, not from the moved-from parameter, which relies on
// m_view being declared first.
QrImageERDAS::QrImageERDAS(std::shared_ptr<NCS::CView> view)
    : m_view(std::move(view)), m_infoTagRoot(std::make_unique<QrInfoTagERDAS>(m_view)) {
    const NCSFileInfo& info = *m_view->GetFileInfo();
    // Has to precede setView, which takes its band count from this region.
    m_overallImageRegion = overallRegionOf(info);
    m_dataFormat = QxDataFormat(pixelTypeOf(info), encodingOf(info.cellType));
    m_readDataFormat = m_dataFormat;
    m_imageRegion = m_overallImageRegion;
    setView(m_imageRegion); // A refusal shows when lines are read.
}

QxInfoTag* QrImageERDAS::getInfoTagRoot() const {
    return m_infoTagRoot.get();
}

unsigned long QrImageERDAS::getBandCount() const {
    return getAxisRange(m_overallImageRegion, QxDimension::QX_DIM_CHANNEL).count();
}

QxError QrImageERDAS::setImageRegion(const QxImageRegion& region) {
    // Saved up front, since the base class may have stored the new region by the time the view
    // refuses it.
    const QxImageRegion previous = m_imageRegion;
    QxError error = QxImageBase::setImageRegion(region);
    if (error == QX_ERROR_NONE)
        error = setView(region);
    if (error != QX_ERROR_NONE)
        m_imageRegion = previous;
    return error;
}

/// The region lies inside the image, whose sizes have 32 bits.
QxError QrImageERDAS::setView(const QxImageRegion& region) {
    // Lists every band, 0 to n - 1, as a region cannot select among them.
    std::vector<uint32_t> bands(getBandCount());
    std::iota(bands.begin(), bands.end(), 0);
    const QxAxisRange columns = getAxisRange(region, QxDimension::QX_DIM_X);
    const QxAxisRange rows = getAxisRange(region, QxDimension::QX_DIM_Y);
    // The requested size equals the rectangle's size, so pixels arrive unscaled: columns 100 to
    // 199 are asked for as 100 columns.
    return QrImageReaderERDAS::convertCode(m_view->SetView(bands.size(), bands.data(), columns.first, rows.first,
                                                           columns.last, rows.last, columns.count(), rows.count(), 0.0,
                                                           0.0, 0.0, 0.0));
}

// An undefined pixel type passes only as part of the stored format. The read encoding is then the
// stored one too, which is why readInterleaved can copy samples without converting them.
QxError QrImageERDAS::setReadDataFormat(const QxDataFormat& format) {
    if (!isSameFormat(format, m_dataFormat) && !isDeliverable(format.getPixelType()))
        return QX_ERROR_NOT_SUPPORTED;
    return QxImageBase::setReadDataFormat(format);
}

unsigned long QrImageERDAS::getReadBufferSize() const {
    if (m_readDataFormat.getPixelType() != QxDataFormat::QX_PIXEL_UNDEFINED)
        return QxImageBase::getReadBufferSize();
    // Undefined pixels are sized by the band count: five bands of 16 bits in a region of 100 by 50
    // need 2 * 5 * 100 * 50 = 50000 bytes.
    return saturatedProduct({getComponentBytes(m_readDataFormat.getEncodingType()), getBandCount(),
                             m_imageRegion.getWidth(), m_imageRegion.getHeight()});
}

QxError QrImageERDAS::readData(unsigned char* buffer) {
    if (!buffer)
        return QX_ERROR_NO_BUFFER;
    const NCSFileInfo& info = *m_view->GetFileInfo();
    // For an unknown cell type m_dataFormat holds just the fallback encoding, and a line buffer
    // sized by it need not fit what the view writes.
    if (!isKnown(info.cellType))
        return QX_ERROR_CONVERSION;

    QrERDASLine line(m_dataFormat, info.bandCount, m_imageRegion.getWidth());
    // The converter has no part in undefined pixels; their planes are interleaved directly.
    const bool isUndefined = m_readDataFormat.getPixelType() == QxDataFormat::QX_PIXEL_UNDEFINED;
    const QxError error = isUndefined ? readInterleaved(line, buffer) : readConverted(line, buffer);
    // Else the next read would start at the row where this one stopped.
    if (error != QX_ERROR_NONE)
        setView(m_imageRegion);
    return error;
}

QxError QrImageERDAS::readInterleaved(QrERDASLine& line, unsigned char* buffer) {
    return readLines(line, [&](uint32_t row) {
        // An interleaved row is as long as all the planes together. With five bands, 100 columns
        // and 2-byte samples that is 1000 bytes, so row 3 starts at byte 3000.
        line.interleave(buffer + row * line.bytes().size());
        return true;
    });
}

QxError QrImageERDAS::readConverted(QrERDASLine& line, unsigned char* buffer) {
    const QxDataFormat sourceFormat = convertibleFormatOf(m_dataFormat, getBandCount());
    // The converter would take the two halves of a complex value for one number.
    if (!isDeliverable(sourceFormat.getPixelType()) || isComplexEncoding(m_readDataFormat.getEncodingType()))
        return QX_ERROR_CONVERSION;
    // Described once for all rows, because readLines refills the same line buffer in place.
    QxBufferInfo source(sourceFormat);
    line.describe(source, sourceFormat.getNumComponents());

    QxBufferInfo destination(m_readDataFormat);
    destination.m_width = m_imageRegion.getWidth();
    destination.m_height = m_imageRegion.getHeight();
    destination.m_pData = buffer;

    QxBufferConversion converter;
    // The destination describes the whole buffer; just its vertical offset moves from row to row.
    return readLines(line, [&](uint32_t row) {
        destination.m_offsetY = row;
        return converter.ConvertBuffer(&source, &destination);
    });
}

/// Reads each row of the region into `line`, with its samples at the top of their cells, and hands it on.
QxError QrImageERDAS::readLines(QrERDASLine& line, const std::function<bool(uint32_t row)>& deliver) {
    const size_t sampleBytes = getScalarBytes(m_dataFormat.getEncodingType());
    const size_t bits = m_view->GetFileInfo()->bands[0].bits;
    // Moves the significant bits to the top of the cell: 12 bits in a 2-byte sample give 16 - 12 =
    // 4, so 0x0FFF becomes 0xFFF0. A bit count of zero, or one that fills the cell, gives no
    // shift. The first band's bit count applies to every band.
    const unsigned shift = bits > 0 && bits < 8 * sampleBytes ? 8 * sampleBytes - bits : 0;

    const unsigned long height = m_imageRegion.getHeight();
    for (uint32_t row = 0; row < height; ++row) {
        if (!line.read(*m_view))
            return QX_ERROR_IO;
        // Done in place before delivery, since deliver reads from this same buffer.
        if (shift != 0)
            autoshift(line.bytes(), shift, sampleBytes);
        if (!deliver(row))
            return QX_ERROR_CONVERSION;
    }
    return QX_ERROR_NONE;
}

void QrImageERDAS::autoshift(std::span<unsigned char> line, unsigned shift, size_t sampleBytes) {
    // The argument's value is unused; its type selects the word. The line's size must be a
    // multiple of that word, and the shift smaller than its bit count.
    withSampleWord(sampleBytes, [line, shift]<class Word>(Word) {
        // Small words are promoted to int for the shift, and the cast drops what moved past the
        // top. The bytes carry no alignment promise, hence the unaligned load and store.
        for (size_t offset = 0; offset < line.size(); offset += sizeof(Word))
            storeUnaligned(&line[offset], static_cast<Word>(loadUnaligned<Word>(&line[offset]) << shift));
    });
}

} // namespace Qorvane
