/*
 * Presents one TIFF directory as an image with a region, pixel formats, palette, tags and pixels.
 * init() has to succeed first, since it fills in the formats and regions that the other methods
 * work from. The handle's current directory is state shared with the file's other images, so the
 * paths that read tags or pixels select their own directory again. readData() first reads the
 * region straight into the host's buffer; if that fails for less than the full width and height,
 * it decodes from the image's corner into a temporary buffer and copies the region out.
 */
#include "ImageReader/private/tiff/QrImageTiff.h"

#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffFct.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxCheckedMath.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"

#include <algorithm>
#include <cstring>

namespace Qorvane {
namespace {

using enum QxDataFormat::QxPixelType;
using enum QxDimension::QxDimensionType;

QxDimension::QxDimensionUnits toUnits(uint32_t resolutionUnit) {
    switch (resolutionUnit) {
    case RESUNIT_INCH:
        return QxDimension::QX_UNIT_INCH;
    case RESUNIT_CENTIMETER:
        return QxDimension::QX_UNIT_CENTIMETER;
    default:
        return QxDimension::QX_UNIT_NONE;
    }
}

// Axis ranges are inclusive, so a width of 640 becomes 0 to 639. Width and height must not be 0
// here, because the subtraction would leave the valid range; init() rejects such directories
// before calling.
QxImageRegion toRegion(const TiffInfoTab& info) {
    const auto units = toUnits(info.resolutionUnit);
    QxImageRegion region = QxImageRegionFactory::createEmtpyRegion();
    QxImageRegionFactory::addDimension(region, {QX_DIM_X, units, 0, info.width - 1, info.xResolution});
    QxImageRegionFactory::addDimension(region, {QX_DIM_Y, units, 0, info.height - 1, info.yResolution});
    // A single channel adds no channel dimension; three channels add the range 0 to 2.
    if (info.channels > 1)
        QxImageRegionFactory::addDimension(region,
                                           {QX_DIM_CHANNEL, QxDimension::QX_UNIT_NONE, 0, info.channels - 1, 1.0});
    return region;
}

// Binary pixels can be read as any type and colour pixels as any colour type, but never as grey.
// Grey pixels keep their exact type or become colour, so QX_PIXEL_MONO_ALPHA is not readable as
// QX_PIXEL_MONO.
bool isReadableAs(QxDataFormat::QxPixelType stored, QxDataFormat::QxPixelType read) {
    switch (stored) {
    case QX_PIXEL_BINARY:
        return true;
    case QX_PIXEL_MONO:
    case QX_PIXEL_MONO_ALPHA:
        return read == stored || isColourType(read);
    case QX_PIXEL_RGB:
    case QX_PIXEL_RGBA:
    case QX_PIXEL_YCBCR:
    case QX_PIXEL_CIELAB:
    case QX_PIXEL_CMYK:
    case QX_PIXEL_LUV:
        return isColourType(read);
    default:
        return false;
    }
}

constexpr int kTextSize = 256;
// Room for the text of one value: the directory's own fields get this much, those of the EXIF
// directory only kTextSize.
constexpr int kLongValueSize = 65535;

/// Adds a leaf for each of the current directory's `count` field definitions that has a value.
void addFields(TIFF* tiff, int count, int valueSize, QrInfoTagTiff& root) {
    char name[kTextSize];
    char description[kTextSize];
    const auto value = std::make_unique_for_overwrite<char[]>(valueSize);
    for (int i = 0; i < count; ++i) {
        // One field that gives no value must not end the loop, since later ones may still have
        // theirs.
        if (QpTiffGetField(tiff, i, name, kTextSize, value.get(), valueSize, description, kTextSize) != QX_ERROR_NONE)
            continue;
        if (name[0] != '\0' && value[0] != '\0' && std::strcmp(name, "SubIFD") != 0)
            root.adoptChild(std::make_unique<QrInfoTagTiff>(name, value.get(), description));
    }
}

} // namespace

// The handle is only stored here and used by later calls, so it must stay open for as long as the
// image is in use.
QrImageTiff::QrImageTiff(TIFF* tiff, unsigned long index) : m_tiff(tiff), m_index(index) {}

// A failed call leaves m_isInit false, so the next call tries again; after a success, further
// calls return at once.
bool QrImageTiff::init() {
    if (m_isInit)
        return true;
    TiffInfoTab info{0, 0, 0, RESUNIT_NONE, QxDataFormat::QX_ENCODING_NONE, QX_PIXEL_UNDEFINED, 0.0, 0.0};
    if (selectDirectory() != QX_ERROR_NONE || QpTiffGetInfoSubImages(m_tiff, info) != QX_ERROR_NONE)
        return false;
    if (info.width == 0 || info.height == 0)
        return false;

    m_dataFormat = QxDataFormat(info.colorType, info.dataType);
    // Until setReadDataFormat() chooses otherwise, pixels are delivered in the stored format.
    m_readDataFormat = m_dataFormat;
    m_overallImageRegion = toRegion(info);
    m_imageRegion = m_overallImageRegion;

    int width = 0;
    int height = 0;
    // Failure here is not fatal: both preferred sizes then stay 0.
    if (QpTiffGetPreferredSize(m_tiff, &width, &height) == QX_ERROR_NONE) {
        m_preferredWidth = static_cast<uint32_t>(width);
        m_preferredHeight = static_cast<uint32_t>(height);
    }
    readPalette();
    m_isInit = true;
    return true;
}

QxError QrImageTiff::selectDirectory() const {
    return QpTiffSelectSubImage(m_tiff, static_cast<int>(m_index));
}

void QrImageTiff::readPalette() {
    int size = 0;
    if (QpTiffGetColormapSize(m_tiff, &size) != QX_ERROR_NONE || size <= 0)
        return;
    std::vector<int> red(size);
    std::vector<int> green(size);
    std::vector<int> blue(size);
    if (QpTiffGetColormap(m_tiff, red.data(), green.data(), blue.data()) != QX_ERROR_NONE)
        return;
    // Created only once the whole map has been read, so getPalette() gives either a complete
    // palette or null.
    m_palette = std::make_unique<QrPaletteTiff>(size);
    for (int i = 0; i < size; ++i)
        m_palette->setOneValue(i, red[i], green[i], blue[i]);
}

unsigned long QrImageTiff::getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const {
    if (type == QX_DIM_X)
        return m_preferredWidth;
    return type == QX_DIM_Y ? m_preferredHeight : 0;
}

QxPalette* QrImageTiff::getPalette() const {
    return m_palette.get();
}

// Returns null if the directory cannot be selected or reports no fields; nothing is cached then,
// and the next request tries again.
QxInfoTag* QrImageTiff::getInfoTagRoot() const {
    if (!m_infoTagRoot && selectDirectory() == QX_ERROR_NONE)
        readTags();
    return m_infoTagRoot.get();
}

void QrImageTiff::readTags() const {
    int count = 0;
    if (QpTiffGetNbFields(m_tiff, &count) != QX_ERROR_NONE || count < 1)
        return;
    m_infoTagRoot = std::make_unique<QrInfoTagTiff>();
    addFields(m_tiff, count, kLongValueSize, *m_infoTagRoot);

    const QxInfoTag* exifOffset = m_infoTagRoot->getChild("EXIFIFDOffset");
    if (!exifOffset || exifOffset->getValue() == "0")
        return;
    if (QpTiffSelectExifDir(m_tiff) == QX_ERROR_NONE && QpTiffGetNbFields(m_tiff, &count) == QX_ERROR_NONE)
        addFields(m_tiff, count, kTextSize, *m_infoTagRoot);
    // The EXIF directory may now be the current one on the shared handle, so the image's own is
    // selected again, even if reading the EXIF fields failed.
    selectDirectory();
}

QxError QrImageTiff::setReadDataFormat(const QxDataFormat& format) {
    // Checks against the stored type, not the current read type, so an earlier choice does not
    // narrow later ones.
    if (!isReadableAs(m_dataFormat.getPixelType(), format.getPixelType()))
        return QX_ERROR_NOT_SUPPORTED;
    return QxImageBase::setReadDataFormat(format);
}

unsigned long QrImageTiff::getNumPlanes() const {
    if (deliversOnePlane(m_dataFormat.getPixelType(), m_readDataFormat.getPixelType()))
        return 1;
    return getAxisRange(m_imageRegion, QX_DIM_CHANNEL).count();
}

// The product saturates instead of wrapping, so a huge region cannot appear to need a small
// buffer.
unsigned long QrImageTiff::getReadBufferSize() const {
    return saturatedProduct({QxImageBase::getReadBufferSize(), getNumPlanes()});
}

QxError QrImageTiff::readData(unsigned char* buffer) {
    if (!buffer)
        return QX_ERROR_NO_BUFFER;
    if (selectDirectory() != QX_ERROR_NONE)
        return QX_ERROR_IO;

    const QxError result = readGuarded(buffer);
    // With the full width and height, a retry from the corner would repeat the same read, so the
    // first answer is final.
    if (result == QX_ERROR_NONE || (m_imageRegion.getWidth() == getWidth() && m_imageRegion.getHeight() == getHeight()))
        return result;
    LOG4CPLUS_WARN(getTiffLogger(),
                   __func__ << ": Read region failled. Try to read full image and extract region manually");
    return retryFromCorner(buffer, result);
}

// Only the left and top edges vary; the right and bottom edges and the channels come from the
// region. The buffer must hold the whole extended area, and the caller must have selected the
// directory.
QxError QrImageTiff::readFrom(unsigned long left, unsigned long top, unsigned char* buffer) const {
    const QxAxisRange channels = getAxisRange(m_imageRegion, QX_DIM_CHANNEL);
    return QpTiffReadArea(m_tiff, static_cast<int>(left), static_cast<int>(getAxisRange(m_imageRegion, QX_DIM_X).last),
                          static_cast<int>(top), static_cast<int>(getAxisRange(m_imageRegion, QX_DIM_Y).last),
                          static_cast<int>(channels.first), static_cast<int>(channels.last),
                          m_readDataFormat.getEncodingType(), m_readDataFormat.getPixelType(), buffer);
}

// Turns an exception from the read into a log entry and QX_ERROR_CONVERSION, which lets readData()
// go on to the retry.
QxError QrImageTiff::readGuarded(unsigned char* buffer) const {
    try {
        return readFrom(getAxisRange(m_imageRegion, QX_DIM_X).first, getAxisRange(m_imageRegion, QX_DIM_Y).first,
                        buffer);
    } catch (const std::exception& error) {
        writeError(error.what(), "readData", __FILE__, __LINE__);
    } catch (...) {
        writeError("Undefined error.", "readData", __FILE__, __LINE__);
    }
    return QX_ERROR_CONVERSION;
}

QxError QrImageTiff::retryFromCorner(unsigned char* buffer, QxError failure) const {
    const QxError error = readFromCorner(buffer, failure);
    // A first read that failed in conversion may have delivered blocks before; any other answer but a
    // partial read comes before anything is written. So the host's buffer may be written only after
    // these two, and no answer of the retry may then claim that it is not.
    if (error == QX_ERROR_NONE)
        return QX_ERROR_NONE;
    if (failure == QX_ERROR_PARTIAL_READ || failure == QX_ERROR_CONVERSION)
        return failure;
    return error == QX_ERROR_PARTIAL_READ ? failure : error;
}

QxError QrImageTiff::readFromCorner(unsigned char* buffer, QxError failure) const {
    const QxAxisRange columns = getAxisRange(m_imageRegion, QX_DIM_X);
    const QxAxisRange rows = getAxisRange(m_imageRegion, QX_DIM_Y);
    const uint64_t pixelBytes = m_readDataFormat.getNumBitsPerSample() / 8;
    // Rows start at column 0 and end at the region's last column, not the image's. For columns 10
    // to 19, rows 5 to 14 and 3 bytes a pixel, rowBytes is 60 and one plane takes 60 * 15 = 900
    // bytes.
    const uint64_t rowBytes = (columns.last + 1) * pixelBytes;
    const uint64_t size = saturatedProduct({rowBytes, rows.last + 1, getNumPlanes()});
    // A format of fewer than 8 bits makes pixelBytes 0 and ends here, as the cut below works in
    // whole bytes.
    if (size == 0)
        return QX_ERROR_INVALID_ARGUMENT;
    // Checked before allocating, so a size implausible for this input costs no memory and the
    // first failure stands.
    if (!TiffInput::of(m_tiff).isPlausibleDecodedSize(size))
        return failure;

    const TiffBuffer corner = allocateZeroed(size);
    if (selectDirectory() != QX_ERROR_NONE)
        return QX_ERROR_IO;
    if (const QxError error = readFrom(0, 0, corner.get()))
        return error;

    // Planes follow one another in the corner buffer, each rows.last + 1 rows high, while the
    // host's rows are packed without gaps. In the example above, row 5 of plane 1 starts at (15 +
    // 5) * 60 = 1200, and bytes 1230 up to 1260 are copied.
    for (uint64_t plane = 0; plane < getNumPlanes(); ++plane) {
        for (uint64_t row = rows.first; row <= rows.last; ++row) {
            const unsigned char* pixels = corner.get() + (plane * (rows.last + 1) + row) * rowBytes;
            buffer = std::copy(pixels + columns.first * pixelBytes, pixels + rowBytes, buffer);
        }
    }
    return QX_ERROR_NONE;
}

} // namespace Qorvane
