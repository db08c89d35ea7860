#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include "ImageReader/private/gatan/QrImageGatan.h"
#include "ImageReader/private/gatan/QrInfoTagGatan.h"

#include <memory>
#include <vector>

namespace Qorvane {

/// The reader module for DigitalMicrograph files of versions 3 and 4, which it knows by content.
class QrImageReaderGatan : public QrImageReaderBase {
public:
    QrImageReaderGatan() = default;
    ~QrImageReaderGatan() override;

    QrImageReaderBase* clone() override;
    const char* getName() const override;
    QxError canRead(const QxString& path) const override;
    QxError canRead(FILE* file) const override;

    /// `QX_ERROR_IO` for a damaged file or a path that is already open, `QX_ERROR_INVALID_ARGUMENT`
    /// for a file without an image list. Even after a failure the path counts as open until `close`.
    QxError open(const QxString& path) override;
    QxError open(FILE* file) override;
    QxError close() override;

    unsigned long getNumImages() const override;
    QxImage* getImage(unsigned long index) const override;
    QxInfoTag* getFileInfoTagRoot() const override;

private:
    GatanResult readFile(const QxString& path, int version);
    std::unique_ptr<QrInfoTagGatan> createFileInfoTagRoot(int version) const;

    GatanImage* m_file = nullptr;                                // Borrowed from the function layer.
    mutable std::vector<std::unique_ptr<QrImageGatan>> m_images; // Each is null until it is asked for.
    std::unique_ptr<QrInfoTagGatan> m_fileInfoTagRoot;
};

} // namespace Qorvane
