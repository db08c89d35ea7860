/*
 * Presents one section of an MRC file as a grey image. The constructor sets the formats, and
 * initialize must then set the region from nx and ny before any pixels are read. readData picks a
 * region reader for the pair of stored and requested encodings, has locateRegion work out where
 * the region starts in the file and how its rows lie, and lets the reader fill the buffer. The
 * header data are shared, while the tag tree is read only when it is first asked for.
 */
#include "ImageReader/private/mrc/QrImageMrc.h"

#include "QxCheckedMath.h"
#include "QxEncoding.h"
#include "QxFile.h"
#include "QxImageRegionFactory.h"

namespace Qorvane {
namespace {

/// An axis of no indices runs from 0 to the largest index, so that its extent wraps to 0.
QxDimension makeAxis(QxDimension::QxDimensionType type, int extent) {
    return {type, QxDimension::QX_UNIT_NONE, 0, static_cast<unsigned long>(extent) - 1, 1.0};
}

// The encodings that a caller may ask for; the stored one is not checked here.
bool isAcceptedEncoding(QxDataFormat::QxEncodingType encoding) {
    switch (encoding) {
    case QxDataFormat::QX_ENCODING_INT8:
    case QxDataFormat::QX_ENCODING_UINT8:
    case QxDataFormat::QX_ENCODING_INT16:
    case QxDataFormat::QX_ENCODING_UINT16:
    case QxDataFormat::QX_ENCODING_FLOAT32:
        return true;
    default:
        return false;
    }
}

} // namespace

QrImageMrc::QrImageMrc(FILE* file, TagTreeReader readTagTree, std::shared_ptr<const QxMrcMainMetaInfo> mainMetaInfo,
                       int z)
    : m_file(file), m_readTagTree(std::move(readTagTree)), m_mainMetaInfo(std::move(mainMetaInfo)), m_sectionIndex(z) {
    m_dataFormat = QxDataFormat(QxDataFormat::QX_PIXEL_MONO, m_mainMetaInfo->getMode().encoding);
    // Reads deliver INT16 until the caller chooses otherwise, whatever the file stores.
    m_readDataFormat = QxDataFormat(QxDataFormat::QX_PIXEL_MONO, QxDataFormat::QX_ENCODING_INT16);
}

bool QrImageMrc::initialize() {
    const int nx = m_mainMetaInfo->getInteger("nx");
    const int ny = m_mainMetaInfo->getInteger("ny");
    // A negative size would become a huge unsigned extent in makeAxis. Zero passes and gives an
    // empty region.
    if (nx < 0 || ny < 0)
        return false;
    QxImageRegionFactory::addDimension(m_overallImageRegion, makeAxis(QxDimension::QX_DIM_X, nx));
    QxImageRegionFactory::addDimension(m_overallImageRegion, makeAxis(QxDimension::QX_DIM_Y, ny));
    m_imageRegion = m_overallImageRegion;
    return true;
}

bool QrImageMrc::getDataRange(unsigned long, double& minimum, double& maximum) const {
    minimum = m_mainMetaInfo->getFloat("aMin");
    maximum = m_mainMetaInfo->getFloat("aMax");
    return true;
}

unsigned long QrImageMrc::getDimensionPreferredReadSize(QxDimension::QxDimensionType) const {
    return 0;
}

QxInfoTag* QrImageMrc::getInfoTagRoot() const {
    if (!m_infoTagRoot)
        m_infoTagRoot = m_readTagTree();
    return m_infoTagRoot.get();
}

QxError QrImageMrc::setReadDataFormat(const QxDataFormat& format) {
    // Does not look at the stored encoding: a pair without a region reader is found only by
    // readData.
    if (format.getPixelType() != QxDataFormat::QX_PIXEL_MONO || !isAcceptedEncoding(format.getEncodingType()))
        return QX_ERROR_NOT_SUPPORTED;
    return QxImageBase::setReadDataFormat(format);
}

QxError QrImageMrc::setImageSamplingSize(const QxImageSamplingSize&) {
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageMrc::readData(unsigned char* buffer) {
    if (!buffer)
        return QX_ERROR_NO_BUFFER;
    const QrMrcRegionReader readRegion =
        findMrcRegionReader(m_dataFormat.getEncodingType(), m_readDataFormat.getEncodingType());
    if (!readRegion || !m_mainMetaInfo->getMode().isReadable)
        return QX_ERROR_NOT_IMPLEMENTED;
    // Comes after the checks above, so a missing conversion is reported even for an empty region,
    // and before locateRegion, whose arithmetic expects at least one pixel.
    if (getReadBufferSize() == 0)
        return QX_ERROR_NONE;

    const std::optional<QrMrcStoredRegion> region = locateRegion();
    return region ? readRegion(*region, buffer) : QX_ERROR_IO;
}

std::optional<QrMrcStoredRegion> QrImageMrc::locateRegion() const {
    // A negative "next" can move a section into the header, whose bytes are no pixels.
    const int64_t sectionPosition = m_mainMetaInfo->imageBytePositionInFile(m_sectionIndex);
    // Compared as signed numbers, so a position below 0 is refused too and the cast to uint64_t
    // further down keeps its value.
    if (sectionPosition < int64_t{MrcLayout::kMainHeaderSize})
        return std::nullopt;

    unsigned long x0 = 0;
    unsigned long x1 = 0;
    unsigned long y0 = 0;
    unsigned long y1 = 0;
    getCurrentRegionProperties(x0, x1, y0, y1);

    // The extents are below 2^31 and a pixel has at most 4 bytes: only the sum can overflow.
    const uint64_t pixelBytes = getBytesPerPixel(m_dataFormat);
    const uint64_t rowStride = getWidth() * pixelBytes;
    // With rows of 200 bytes and pixels of 2, a region that starts at x 10 and y 2 begins 2 * 200
    // + 10 * 2 = 420 bytes into the section.
    const auto position = checkedSum({static_cast<uint64_t>(sectionPosition), y0 * rowStride, x0 * pixelBytes});
    if (!position)
        return std::nullopt;
    // Both ends of a range are included, so x from 10 to 19 is a width of 10. A file size that
    // cannot be found is passed on as 0.
    return QrMrcStoredRegion{.file = m_file,
                             .position = *position,
                             .rowStride = rowStride,
                             .width = x1 - x0 + 1,
                             .height = y1 - y0 + 1,
                             .byteOrder = m_mainMetaInfo->endiannessReversed ? std::endian::big : std::endian::little,
                             .isUpsideDown = !m_mainMetaInfo->mrc2014,
                             .fileSize = getStreamSize(m_file).value_or(0)};
}

void QrImageMrc::getCurrentRegionProperties(unsigned long& x0, unsigned long& x1, unsigned long& y0,
                                            unsigned long& y1) const {
    m_imageRegion.getRange(QxDimension::QX_DIM_X, x0, x1);
    m_imageRegion.getRange(QxDimension::QX_DIM_Y, y0, y1);
}

unsigned long QrImageMrc::getBytesPerPixel(const QxDataFormat& format) {
    return getComponentBytes(format.getEncodingType()) * format.getNumComponents();
}

} // namespace Qorvane
