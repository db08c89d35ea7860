/*
 * Presents one image of a DM file as a pixel source with dimensions, metadata and a read format.
 * init selects the image in the shared file, takes its description and builds its tag tree; only
 * after that do the format and region hold values that readData can use. The selection belongs to
 * the file and not to this object, so init and readData each select anew. readData then passes the
 * current region and format to QpGatanReadArea, which fills the buffer.
 */
#include "ImageReader/private/gatan/QrImageGatan.h"

#include "ImageReader/private/gatan/GatanLog.h"
#include "QxCheckedMath.h"
#include "QxEncoding.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"

namespace Qorvane {
namespace {

using enum QxDataFormat::QxPixelType;
using enum QxDimension::QxDimensionType;

// Grey can be spread to colour and binary widened to grey, but colour is not reduced to grey, and
// binary does not go to colour.
bool canDeliver(QxDataFormat::QxPixelType stored, QxDataFormat::QxPixelType requested) {
    const bool isColourRequested = requested == QX_PIXEL_RGB || requested == QX_PIXEL_RGBA;
    switch (stored) {
    case QX_PIXEL_BINARY:
        return requested == QX_PIXEL_BINARY || requested == QX_PIXEL_MONO;
    case QX_PIXEL_MONO:
        return requested == QX_PIXEL_MONO || isColourRequested;
    case QX_PIXEL_RGB:
    case QX_PIXEL_RGBA:
        return isColourRequested;
    default:
        return false;
    }
}

} // namespace

QrImageGatan::QrImageGatan(GatanImage* file, int index) : m_file(file), m_index(index) {}

bool QrImageGatan::init() {
    if (m_isInitialized)
        return true;
    if (QpGatanSelectSubImage(m_file, m_index) != QX_GATAN_SUCCESS || !readDescription())
        return false;

    // Metadata is optional: if the list or the entry yields nothing, the root stays null and the
    // image is still usable.
    GatanTagGroup* imageList = nullptr;
    if (QpGatanGetFieldByName(m_file, nullptr, "ImageList", &imageList) == QX_GATAN_SUCCESS && imageList)
        m_infoTagRoot = QrInfoTagGatan::createInfoTag(m_file, imageList, m_index, "Data");

    m_readDataFormat = m_dataFormat;
    m_imageRegion = m_overallImageRegion;
    // Set last, so that an init that failed is tried again at the next call.
    m_isInitialized = true;
    return true;
}

bool QrImageGatan::readDescription() {
    int info[QX_GATAN_INFO_LENGTH] = {};
    double scales[kGatanNumAxes] = {};
    if (QpGatanGetInfoSubImages(m_file, info, scales) != QX_GATAN_SUCCESS)
        return false;

    m_dataFormat = QxDataFormat(static_cast<QxDataFormat::QxPixelType>(info[QX_GATAN_INFO_PIXEL_TYPE]),
                                static_cast<QxDataFormat::QxEncodingType>(info[QX_GATAN_INFO_ENCODING]));
    for (const QxDimension::QxDimensionType axis : {QX_DIM_X, QX_DIM_Y, QX_DIM_Z}) {
        const int size = (info + QX_GATAN_INFO_SIZES)[axis];
        const auto units = static_cast<QxDimension::QxDimensionUnits>((info + QX_GATAN_INFO_UNITS)[axis]);
        // X and Y are added in any case, Z only for a real stack: 512 by 512 by 1 gives two axes,
        // each from 0 to 511.
        if (axis != QX_DIM_Z || size > 1)
            QxImageRegionFactory::addDimension(m_overallImageRegion,
                                               QxDimension(axis, units, 0, size - 1, scales[axis]));
    }

    auto& [x, y, z] = m_preferredReadSizes;
    return QpGatanGetPreferredSize(m_file, &x, &y, &z) == QX_GATAN_SUCCESS;
}

unsigned long QrImageGatan::getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const {
    return type >= QX_DIM_X && type <= QX_DIM_Z ? m_preferredReadSizes[type] : 0;
}

QxInfoTag* QrImageGatan::getInfoTagRoot() const {
    return m_infoTagRoot.get();
}

QxError QrImageGatan::setReadDataFormat(const QxDataFormat& format) {
    // The stored format itself is accepted even if canDeliver does not know its pixel type.
    if (!isSameFormat(format, m_dataFormat) && !canDeliver(m_dataFormat.getPixelType(), format.getPixelType()))
        return QX_ERROR_NOT_SUPPORTED;
    return QxImageBase::setReadDataFormat(format);
}

unsigned long QrImageGatan::getReadBufferSize() const {
    return saturatedProduct({QxImageBase::getReadBufferSize(), getAxisRange(m_imageRegion, QX_DIM_Z).count()});
}

QxError QrImageGatan::readData(unsigned char* buffer) {
    if (!buffer)
        return QX_ERROR_NO_BUFFER;
    // Another image of the file may have been selected since.
    if (QpGatanSelectSubImage(m_file, m_index) != QX_GATAN_SUCCESS)
        return QX_ERROR_IO;

    const auto first = [&](auto axis) { return static_cast<int>(getAxisRange(m_imageRegion, axis).first); };
    const auto last = [&](auto axis) { return static_cast<int>(getAxisRange(m_imageRegion, axis).last); };
    // Stands if the guarded call is cut short by an exception, so that an incomplete read is not
    // reported as a success.
    GatanResult result = QX_GATAN_REFUSED;
    runGuarded("readData", [&] {
        result = QpGatanReadArea(m_file, first(QX_DIM_X), last(QX_DIM_X), first(QX_DIM_Y), last(QX_DIM_Y),
                                 first(QX_DIM_Z), last(QX_DIM_Z), m_readDataFormat.getEncodingType(),
                                 m_readDataFormat.getPixelType(), buffer);
    });
    return result == QX_GATAN_SUCCESS ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

} // namespace Qorvane
