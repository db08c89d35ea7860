/*
 * Delivers regions of a decoded JasPer image in the format that the host asks for. readInfo must
 * run first: it sets the axes and picks one sample type that fits all components. readData then
 * checks the region and passes pixels to a Delivery, either straight from an interleaved image in
 * one go or row by row from readDataTemplate, which interleaves separate components. The Delivery
 * keeps the converter and both buffer descriptions from one row to the next.
 */
#include "ImageReader/private/JasPer/QrImageJasPer.h"

#include <Qorvane/QxBufferConversion.h>
#include <Qorvane/QxBufferInfo.h>

#include "QxCheckedMath.h"
#include "QxEncoding.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"
#include "QxLogging.h"

#include <algorithm>

namespace Qorvane {
namespace {

/// The narrowest type that holds the values of every component.
std::optional<JasSampleType> findCommonSampleType(const jas_image_t& image) {
    unsigned signedBits = 0;
    unsigned unsignedBits = 0;
    for (size_t k = 0; k < image.numComponents(); ++k) {
        const jas_image_cmptparm_t& component = image.component(k);
        // A reference, so that the maximum updates the count for this component's signedness.
        unsigned& bits = component.isSigned ? signedBits : unsignedBits;
        bits = std::max(bits, component.precision);
    }
    const bool isSigned = signedBits != 0;
    // One signed component makes the common type signed, and unsigned values then need an extra
    // bit for the sign: signed 8 with unsigned 8 gives max(8, 9) = 9 bits.
    const unsigned precision = isSigned ? std::max(signedBits, unsignedBits + 1) : unsignedBits;
    // Unsigned 64 beside a signed component would need 65 bits, which gives no type.
    return precision <= 64 ? std::optional(JasSampleType::holding(precision, isSigned)) : std::nullopt;
}

QxDataFormat::QxEncodingType toEncoding(JasSampleType type) {
    // Relies on the numeric values of the encodings: the low part is the size in bytes and this
    // bit marks unsigned. Two unsigned bytes give 0x102, two signed ones 0x002.
    constexpr size_t kUnsignedBit = 0x100;
    return static_cast<QxDataFormat::QxEncodingType>(type.bytes | (type.isSigned ? 0 : kUnsignedBit));
}

// Undefined is left out, so setReadDataFormat accepts it only as part of the stored format.
bool isOffered(QxDataFormat::QxPixelType type) {
    return type == QxDataFormat::QX_PIXEL_MONO || type == QxDataFormat::QX_PIXEL_RGB ||
           type == QxDataFormat::QX_PIXEL_RGBA || type == QxDataFormat::QX_PIXEL_BGR ||
           type == QxDataFormat::QX_PIXEL_BGRA;
}

void addAxis(QxImageRegion& region, QxDimension::QxDimensionType type, uint64_t count) {
    // The last index is inclusive, so three components span 0 to 2. The count must be at least 1,
    // or the subtraction wraps.
    QxImageRegionFactory::addDimension(region, QxDimension(type, QxDimension::QX_UNIT_NONE, 0, count - 1, 1.0));
}

} // namespace

/// Converts interleaved pixels of the stored format into the host's buffer. The converter has no
/// layout for undefined pixels, so it is shown each of their samples as a grey pixel.
class QrImageJasPer::Delivery {
public:
    // With five undefined components, a region 100 pixels wide is described as 500 grey columns on
    // both sides.
    Delivery(const QrImageJasPer& image, unsigned char* buffer)
        : m_columnsPerPixel(image.hasUndefinedPixels() ? image.m_jasImage->numComponents() : 1),
          m_source(describe(image, image.m_dataFormat)), m_destination(describe(image, image.m_readDataFormat)) {
        if (isFloatEncoding(image.m_readDataFormat.getEncodingType()))
            m_destination.m_bufferType &= ~uint32_t{QX_BUFFER_SIGNED};
        m_destination.m_pData = buffer;
        // The cast loses nothing that matters: deliver refuses a row of more than 32 bits' worth
        // of columns before it converts.
        m_destination.m_width = static_cast<uint32_t>(image.m_imageRegion.getWidth() * m_columnsPerPixel);
        m_destination.m_height = static_cast<uint32_t>(image.m_imageRegion.getHeight());
    }

    /// Delivers `part` of `pixels`, whose rows are `rowLength` pixels long, from the buffer's row `firstRow` on.
    [[nodiscard]] QxError deliver(void* pixels, uint64_t rowLength, const JasRectangle& part, uint64_t firstRow) {
        if (rowLength * m_columnsPerPixel > UINT32_MAX)
            return QX_ERROR_CONVERSION;
        m_source.m_pData = static_cast<unsigned char*>(pixels);
        m_source.m_width = static_cast<uint32_t>(rowLength * m_columnsPerPixel);
        // Counted from the top of the pixels, not from the part: a part at row 10 with 20 rows
        // needs a source height of 30.
        m_source.m_height = static_cast<uint32_t>(part.y + part.height);
        m_source.m_offsetX = static_cast<uint32_t>(part.x * m_columnsPerPixel);
        m_source.m_offsetY = static_cast<uint32_t>(part.y);
        m_destination.m_offsetY = static_cast<uint32_t>(firstRow);
        return m_conversion.ConvertBuffer(&m_source, &m_destination) ? QX_ERROR_NONE : QX_ERROR_CONVERSION;
    }

private:
    static QxDataFormat describe(const QrImageJasPer& image, const QxDataFormat& format) {
        return {image.hasUndefinedPixels() ? QxDataFormat::QX_PIXEL_MONO : format.getPixelType(),
                format.getEncodingType()};
    }

    uint64_t m_columnsPerPixel;
    QxBufferConversion m_conversion;
    QxBufferInfo m_source;
    QxBufferInfo m_destination;
};

QxError QrImageJasPer::readInfo() {
    // Comes before the axes, because addAxis cannot describe an empty one.
    if (m_jasImage->numComponents() == 0)
        return QX_ERROR_NOT_SUPPORTED;
    addAxis(m_overallImageRegion, QxDimension::QX_DIM_X, m_jasImage->area().width);
    addAxis(m_overallImageRegion, QxDimension::QX_DIM_Y, m_jasImage->area().height);
    addAxis(m_overallImageRegion, QxDimension::QX_DIM_CHANNEL, m_jasImage->numComponents());

    // A single type is needed because interleaved pixels have one encoding for all their samples.
    const std::optional<JasSampleType> type = findCommonSampleType(*m_jasImage);
    if (!type) {
        LOG4CPLUS_ERROR(getImageReaderLogger(), "Unknown input cell type, reading JPEG2000 images might crash");
        return QX_ERROR_NOT_SUPPORTED;
    }
    m_dataFormat = QxDataFormat(guessPixelType(m_jasImage->numComponents()), toEncoding(*type));
    m_readDataFormat = m_dataFormat;
    return setImageRegion(m_overallImageRegion);
}

QxInfoTag* QrImageJasPer::getInfoTagRoot() const {
    // The image has no tags of its own; those of the file come from the reader's
    // getFileInfoTagRoot.
    return nullptr;
}

QxError QrImageJasPer::setReadDataFormat(const QxDataFormat& format) {
    if (!isSameFormat(format, m_dataFormat) && !isOffered(format.getPixelType()))
        return QX_ERROR_NOT_SUPPORTED;
    return QxImageBase::setReadDataFormat(format);
}

unsigned long QrImageJasPer::getReadBufferSize() const {
    if (!hasUndefinedPixels())
        return QxImageBase::getReadBufferSize();
    // All components count, whatever pixel type was requested, since the Delivery writes them all.
    // Five components read as 16-bit grey from a region of 100 by 50 take 2 * 5 * 100 * 50 = 50000
    // bytes.
    return saturatedProduct({getScalarBytes(m_readDataFormat.getEncodingType()), m_jasImage->numComponents(),
                             m_imageRegion.getWidth(), m_imageRegion.getHeight()});
}

QxError QrImageJasPer::readData(unsigned char* buffer) {
    if (!buffer)
        return QX_ERROR_NO_BUFFER;
    const QxAxisRange columns = getAxisRange(m_imageRegion, QxDimension::QX_DIM_X);
    const QxAxisRange rows = getAxisRange(m_imageRegion, QxDimension::QX_DIM_Y);
    const JasRectangle region{columns.first, rows.first, columns.count(), rows.count()};
    // Every component is checked before the first conversion, so a refusal leaves the buffer
    // untouched.
    for (size_t k = 0; k < m_jasImage->numComponents(); ++k) {
        if (!m_jasImage->contains(k, region))
            return QX_ERROR_IO;
    }
    // The converter would take the two halves of a complex number for one wide number.
    if (isComplexEncoding(m_readDataFormat.getEncodingType()))
        return QX_ERROR_CONVERSION;

    Delivery delivery(*this, buffer);
    // The pixels are already in the stored format, so the whole region goes through a single
    // conversion, with its origin as the offset into rows of the image's full width.
    if (m_jasImage->isInterleaved())
        return delivery.deliver(m_jasImage->pixels(), m_jasImage->component(0).width, region, 0);
    const QxDataFormat::QxEncodingType encoding = m_dataFormat.getEncodingType();
    // Recovers the sample type that readInfo encoded; visit then turns it into the template
    // argument.
    const JasSampleType type{getScalarBytes(encoding), !isUnsignedEncoding(encoding)};
    return type.visit([&](auto t) { return readDataTemplate<decltype(t)>(region, delivery); });
}

template <class T>
QxError QrImageJasPer::readDataTemplate(const JasRectangle& region, Delivery& delivery) const {
    // One line of one component at a time; the same matrix serves them all.
    std::optional<jas_matrix_t> matrix = jas_matrix_create(1, region.width);
    if (!matrix)
        return QX_ERROR_IO;
    // Looks into the matrix itself, so it shows each newly read line without a copy.
    const std::span<const int64_t> values = matrix->row(0);
    const size_t numComponents = m_jasImage->numComponents();
    std::vector<T> row(numComponents * region.width);
    for (uint64_t y = 0; y < region.height; ++y) {
        for (size_t k = 0; k < numComponents; ++k) {
            if (!jas_image_readcmpt(m_jasImage, k, {region.x, region.y + y, region.width, 1}, *matrix))
                return QX_ERROR_IO;
            // Component k of pixel x goes to x * numComponents + k: with three components,
            // component 1 of pixel 2 lands at index 7. The cast keeps the value, as T was chosen
            // to hold every component's range.
            for (size_t x = 0; x < values.size(); ++x)
                row[x * numComponents + k] = static_cast<T>(values[x]);
        }
        // The row buffer starts at the region's left edge, so the part has no offset; y is the row
        // in the host's buffer. Rows delivered before a failure stay written.
        const QxError error = delivery.deliver(row.data(), region.width, {0, 0, region.width, 1}, y);
        if (error != QX_ERROR_NONE)
            return error;
    }
    return QX_ERROR_NONE;
}

} // namespace Qorvane
