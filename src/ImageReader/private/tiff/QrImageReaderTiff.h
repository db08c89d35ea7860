#pragma once

#include "ImageReader/private/tiff/QrImageTiff.h"
#include "ImageReader/private/tiff/QrInfoTagTiff.h"
#include "QxFile.h"

#include <Qorvane/QrImageReaderBase.h>

#include <memory>
#include <vector>

namespace Qorvane {

/// Reads classic TIFF and BigTIFF files, one image for each directory.
class QrImageReaderTiff : public QrImageReaderBase {
public:
    QrImageReaderTiff() = default;

    /// A closed module: an open file cannot be shared.
    QrImageReaderTiff(const QrImageReaderTiff& other);
    ~QrImageReaderTiff() override;

    QrImageReaderBase* clone() override;
    const char* getName() const override;
    QxError canRead(const QxString& path) const override;

    /// Leaves the stream at its position.
    QxError canRead(FILE* file) const override;

    QxError open(const QxString& path) override;

    /// Reopens the stream for reading, where that is possible. A failure leaves it at its position.
    QxError open(FILE* file) override;
    QxError close() override;

    unsigned long getNumImages() const override;
    QxImage* getImage(unsigned long index) const override;
    QxInfoTag* getFileInfoTagRoot() const override;

private:
    QxError openHandle(FILE* file);

    TIFF* m_tiff = nullptr;

    /// One entry for each directory, null until its image is asked for.
    mutable std::vector<std::shared_ptr<QrImageTiff>> m_images;
    std::unique_ptr<QrInfoTagTiff> m_fileInfoTagRoot;

    /// The stream, unless it is the host's.
    QxFileHandle m_file;
};

} // namespace Qorvane
