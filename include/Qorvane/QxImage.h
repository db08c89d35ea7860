#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxDimension.h>
#include <Qorvane/QxError.h>
#include <Qorvane/QxImageRegion.h>
#include <Qorvane/QxImageSamplingSize.h>
#include <Qorvane/QxInfoTag.h>
#include <Qorvane/QxPalette.h>
#include <Qorvane/QxUncopyable.h>

namespace Qorvane {

class QxPixelConverter;

/// One image. To read it, choose a region and a read format, then call `readData` with a buffer of
/// `getReadBufferSize` bytes.
///
/// Every pointer and reference that an image answers is borrowed and lives as long as the image.
/// The images of one reader share their file: use them from one thread at a time.
class QX_API QxImage : public QxUncopyable {
public:
    ~QxImage() override;

    /// The whole image's axis of that type; an axis that the image lacks has the range 0 to 0.
    virtual const QxDimension& getDimension(QxDimension::QxDimensionType type) const = 0;

    /// The format in which the pixels are stored.
    virtual const QxDataFormat& getDataFormat() const = 0;

    /// True when the image knows the range of its values and has written it. No built-in image
    /// looks at the first argument.
    virtual bool getDataRange(unsigned long, double& minimum, double& maximum) const = 0;

    /// How many indices along that axis a read should cover at a time; 0 for no preference.
    virtual unsigned long getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const = 0;

    /// The whole image.
    virtual const QxImageRegion& getOverallImageRegion() const = 0;

    /// The colour table, or null when the image has none.
    virtual QxPalette* getPalette() const = 0;

    /// The root of the image's metadata, or null when it has none.
    virtual QxInfoTag* getInfoTagRoot() const = 0;

    /// Chooses the part that `readData` delivers; at first that is the whole image.
    /// `QX_ERROR_OUT_OF_IMAGE`, with the previous region kept, when it leaves the image.
    virtual QxError setImageRegion(const QxImageRegion& region) = 0;

    /// Chooses the format that `readData` delivers. `QX_ERROR_NOT_SUPPORTED`, with the previous
    /// format kept, when the image does not offer it. Some formats are refused only by `readData`.
    virtual QxError setReadDataFormat(const QxDataFormat& format) = 0;

    /// No built-in image resamples: all answer an error code.
    virtual QxError setImageSamplingSize(const QxImageSamplingSize& size) = 0;

    /// Has no effect in any built-in image.
    virtual void setPixelConverter(const QxPixelConverter& converter) = 0;

    /// The bytes that `readData` needs for the current region and read format. The file decides
    /// this number: check it before allocating.
    virtual unsigned long getReadBufferSize() const = 0;

    /// Writes the current region, in the read format and the machine's byte order, row after row
    /// without padding, into a buffer of at least `getReadBufferSize` bytes. `QX_ERROR_NO_BUFFER`
    /// for a null buffer; after any other error code the buffer may be partly written.
    virtual QxError readData(unsigned char* buffer) = 0;

    /// The width of the whole image, whatever the current region.
    virtual unsigned long getWidth() const;

    /// The height of the whole image, whatever the current region.
    virtual unsigned long getHeight() const;
};

} // namespace Qorvane
