#pragma once

#include <Qorvane/QxImage.h>

namespace Qorvane {

/// The state and default behaviour that images share. A derived image fills in the four fields and
/// supplies `getInfoTagRoot` and `readData`.
class QX_API QxImageBase : public QxImage {
public:
    /// One pixel, with both formats `QX_PIXEL_UNDEFINED` of `QX_ENCODING_UINT8`.
    QxImageBase();
    ~QxImageBase() override;

    const QxDimension& getDimension(QxDimension::QxDimensionType type) const override;
    const QxDataFormat& getDataFormat() const override;

    /// Writes 0 to both and answers false.
    bool getDataRange(unsigned long, double& minimum, double& maximum) const override;

    /// 1 along Y, the whole extent along every other axis.
    unsigned long getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const override;
    const QxImageRegion& getOverallImageRegion() const override;

    /// Null.
    QxPalette* getPalette() const override;

    /// Pure, but has a body that answers null.
    QxInfoTag* getInfoTagRoot() const override = 0;

    /// Accepts a region that lies inside the overall region along all eight axes.
    QxError setImageRegion(const QxImageRegion& region) override;

    /// Accepts every format.
    QxError setReadDataFormat(const QxDataFormat& format) override;

    /// `QX_ERROR_NOT_SUPPORTED`.
    QxError setImageSamplingSize(const QxImageSamplingSize& size) override;
    void setPixelConverter(const QxPixelConverter& converter) override;

    /// The size of one X-Y plane of the current region; the largest `unsigned long` when it is larger.
    unsigned long getReadBufferSize() const override;

protected:
    QxDataFormat m_dataFormat;          ///< How the pixels are stored.
    QxDataFormat m_readDataFormat;      ///< How `readData` delivers them.
    QxImageRegion m_overallImageRegion; ///< The whole image.
    QxImageRegion m_imageRegion;        ///< The part that `readData` delivers.
};

} // namespace Qorvane
