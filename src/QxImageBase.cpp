/*
 * Gives image classes the defaults for what they do not support, and keeps two formats and two
 * regions. The overall region bounds the current one. setImageRegion and setReadDataFormat choose
 * what a read covers and yields, and getReadBufferSize depends on both, so ask for it after them.
 */
#include <Qorvane/QxImageBase.h>

#include "QxCheckedMath.h"
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"

namespace Qorvane {

// The read format starts undefined, which getDeliveredDataFormat takes as a sign to use the stored
// format.
QxImageBase::QxImageBase()
    : m_dataFormat(QxDataFormat::QX_PIXEL_UNDEFINED, QxDataFormat::QX_ENCODING_UINT8), m_readDataFormat(m_dataFormat),
      m_overallImageRegion(QxImageRegionFactory::createEmtpyRegion()), m_imageRegion(m_overallImageRegion) {}

QxImageBase::~QxImageBase() = default;

const QxDimension& QxImageBase::getDimension(QxDimension::QxDimensionType type) const {
    return m_overallImageRegion.getDimension(type);
}

const QxDataFormat& QxImageBase::getDataFormat() const {
    return m_dataFormat;
}

bool QxImageBase::getDataRange(unsigned long, double& minimum, double& maximum) const {
    minimum = 0.0;
    maximum = 0.0;
    return false;
}

// Reading goes row by row: an image of 640 by 480 answers 640 for X and 1 for Y.
unsigned long QxImageBase::getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const {
    return type == QxDimension::QX_DIM_Y ? 1 : getAxisRange(getDimension(type)).count();
}

const QxImageRegion& QxImageBase::getOverallImageRegion() const {
    return m_overallImageRegion;
}

QxPalette* QxImageBase::getPalette() const {
    return nullptr;
}

QxInfoTag* QxImageBase::getInfoTagRoot() const {
    return nullptr;
}

// A refused region leaves the current one as it was.
QxError QxImageBase::setImageRegion(const QxImageRegion& region) {
    if (!isRegionInside(region, m_overallImageRegion))
        return QX_ERROR_OUT_OF_IMAGE;
    m_imageRegion = region;
    return QX_ERROR_NONE;
}

QxError QxImageBase::setReadDataFormat(const QxDataFormat& format) {
    m_readDataFormat = QxDataFormat(format.getPixelType(), format.getEncodingType());
    return QX_ERROR_NONE;
}

QxError QxImageBase::setImageSamplingSize(const QxImageSamplingSize&) {
    return QX_ERROR_NOT_SUPPORTED;
}

void QxImageBase::setPixelConverter(const QxPixelConverter&) {}

unsigned long QxImageBase::getReadBufferSize() const {
    const unsigned long pixelBytes = m_readDataFormat.getNumBitsPerSample() / 8;
    return saturatedProduct({pixelBytes, m_imageRegion.getWidth(), m_imageRegion.getHeight()});
}

} // namespace Qorvane
