#pragma once

#include <Qorvane/QxImageBase.h>

#include "Codecs/jas/JasImage.h"

namespace Qorvane {

/// Delivers regions of a decoded image. One of 2 or of more than 4 components has the pixel type
/// `QX_PIXEL_UNDEFINED`, and is delivered with all its components whatever the read format's pixel type.
class QrImageJasPer final : public QxImageBase {
public:
    /// `jasImage` is borrowed and must outlive this image, which is of no use before `readInfo`.
    explicit QrImageJasPer(const jas_image_t* jasImage) : m_jasImage(jasImage) {}

    /// Describes the image. Its encoding is the narrowest that holds the values of every component;
    /// `QX_ERROR_NOT_SUPPORTED` when there is no such encoding, or no component.
    [[nodiscard]] QxError readInfo();

    QxInfoTag* getInfoTagRoot() const override;

    /// Accepts the stored format, and grey, RGB and BGR with or without alpha in any encoding.
    QxError setReadDataFormat(const QxDataFormat& format) override;
    unsigned long getReadBufferSize() const override;

    /// `QX_ERROR_IO`, with nothing written, when the region leaves a subsampled component's own grid.
    QxError readData(unsigned char* buffer) override;

private:
    class Delivery;

    bool hasUndefinedPixels() const { return m_dataFormat.getPixelType() == QxDataFormat::QX_PIXEL_UNDEFINED; }

    /// Reads components that are not interleaved yet, as samples of the stored encoding's type `T`.
    template <class T>
    QxError readDataTemplate(const JasRectangle& region, Delivery& delivery) const;

    const jas_image_t* m_jasImage;
};

} // namespace Qorvane
