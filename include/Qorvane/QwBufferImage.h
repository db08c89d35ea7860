#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxDimensionCollection.h>
#include <Qorvane/QxError.h>
#include <Qorvane/QxExport.h>
#include <Qorvane/QxImageBase.h>

namespace Qorvane {

/// Presents pixels that the host holds as an image, to hand them to a writer or to read them back
/// in another format or by region. A new image stands at its overall region, with its stored format
/// as read format.
///
/// One thread at a time may use an image; several images may share the same pixels.
class QX_API QwBufferImage : public QxImageBase {
public:
    /// `pixels` holds the whole image in `format`, its first pixel at the first byte and its rows
    /// without gaps. It is borrowed: keep it alive and unchanged while the image is used.
    ///
    /// The first two entries of `dimensions` give the X and the Y range, whatever their types; the
    /// ranges need not start at 0. With fewer than two entries the image cannot be read.
    QwBufferImage(const unsigned char* pixels, const QxDataFormat& format, const QxDimensionCollection& dimensions);

    /// Null: there is no metadata.
    QxInfoTag* getInfoTagRoot() const override;

    /// Writes the current region in the read format into `buffer`, which holds at least
    /// getReadBufferSize() bytes.
    ///
    /// Answers QX_ERROR_NO_BUFFER for a null buffer, and QX_ERROR_CONVERSION for a pair of formats
    /// that QxBufferConversion::ConvertBuffer() refuses. Complex pixels can be read in their stored
    /// format only, and not at all with 64-bit parts. YUV pixels must be stored as bytes.
    QxError readData(unsigned char* buffer) override;

private:
    friend const unsigned char* peekHostPixels(const QxImage& image);

    const unsigned char* m_pixels;
};

} // namespace Qorvane
