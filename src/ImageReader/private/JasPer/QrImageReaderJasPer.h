#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include "Codecs/jas/JasFormats.h"
#include "ImageReader/private/JasPer/QrImageJasPer.h"
#include "ImageReader/private/JasPer/QrInfoTagJasPer.h"

#include <memory>

namespace Qorvane {

/// Reads every format of the codec layer, found by content. The file's one image is decoded whole by
/// `open`, and no file stays open afterwards. A host's stream is read from its position, which is restored.
class QrImageReaderJasPer final : public QrImageReaderBase {
public:
    QrImageReaderJasPer() = default;

    /// Opens the path that `other` was last given, if any.
    QrImageReaderJasPer(const QrImageReaderJasPer& other);
    ~QrImageReaderJasPer() override;

    /// Start and stop the codec layer, for the writer too. Both answer true.
    static bool initClass();
    static bool finishClass();

    QrImageReaderBase* clone() override;
    const char* getName() const override;

    QxError canRead(const QxString& path) const override;
    QxError canRead(FILE* file) const override;
    QxError canRead(jas_stream_t* stream) const;

    /// Does nothing when the image held came from that path.
    QxError open(const QxString& path) override;
    QxError open(FILE* file) override;
    QxError open(jas_stream_t* stream);
    QxError close() override;

    unsigned long getNumImages() const override;
    QxImage* getImage(unsigned long index) const override;
    QxInfoTag* getFileInfoTagRoot() const override;

private:
    QxString m_fileName;
    bool m_holdsNamedFile = false; ///< Whether the image came from `m_fileName`, not from a stream.
    JasImagePtr m_jasImage;
    std::unique_ptr<QrImageJasPer> m_image; ///< Borrows `m_jasImage`.
    std::unique_ptr<QrInfoTagJasPer> m_fileInfoTagRoot;
};

} // namespace Qorvane
