#pragma once

#include "ImageReader/private/tiff/QrInfoTagTiff.h"
#include "ImageReader/private/tiff/QrPaletteTiff.h"

#include <Qorvane/QxImageBase.h>

#include <tiffio.h>

#include <memory>

namespace Qorvane {

/// One directory of a TIFF file. The images of a file borrow the same handle, so each selects its
/// own directory before using it.
class QrImageTiff : public QxImageBase {
public:
    QrImageTiff(TIFF* tiff, unsigned long index);

    /// Describes the directory, once. False when it cannot be read; the image is then unusable.
    [[nodiscard]] bool init();

    /// The size of a strip or tile along X and Y, 0 along every other axis.
    unsigned long getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const override;
    QxPalette* getPalette() const override;

    /// One leaf for each field with a value, then those of the EXIF directory. Built on first request.
    QxInfoTag* getInfoTagRoot() const override;

    /// Looks at the pixel type only.
    QxError setReadDataFormat(const QxDataFormat& format) override;
    unsigned long getReadBufferSize() const override;
    QxError readData(unsigned char* buffer) override;

private:
    QxError selectDirectory() const;
    void readPalette();
    void readTags() const;

    /// The planes of pixels that a read of the current region delivers.
    unsigned long getNumPlanes() const;

    /// Reads the current region, extended up to the image's column `left` and row `top`.
    QxError readFrom(unsigned long left, unsigned long top, unsigned char* buffer) const;
    QxError readGuarded(unsigned char* buffer) const;

    /// Reads again after a first read of the region answered `failure`. When the retry fails too, the
    /// host's buffer holds what the first read left, so the answer is `failure` if that read may have
    /// written some of it (QX_ERROR_PARTIAL_READ, QX_ERROR_CONVERSION), and otherwise the retry's, but
    /// `failure` for a retry that failed partway, within a buffer of its own.
    QxError retryFromCorner(unsigned char* buffer, QxError failure) const;

    /// Reads from the image's corner on and cuts the region out; `failure` if that is hopeless. The
    /// host's buffer is written only on success.
    QxError readFromCorner(unsigned char* buffer, QxError failure) const;

    TIFF* m_tiff;
    unsigned long m_index;
    bool m_isInit = false;
    unsigned long m_preferredWidth = 0;
    unsigned long m_preferredHeight = 0;
    std::unique_ptr<QrPaletteTiff> m_palette;
    mutable std::unique_ptr<QrInfoTagTiff> m_infoTagRoot;
};

} // namespace Qorvane
