#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include "Codecs/ncs/View.h"

#include <memory>

namespace Qorvane {

class QrImageERDAS;

/// The reader of JPEG 2000 files by path. Its name sorts first, so it is asked before the JasPer module.
class QrImageReaderERDAS : public QrImageReaderBase {
public:
    /// Starts the SDK layer, with the cache size that the host has set by now. Answers true.
    static bool initClass();

    /// Stops the SDK layer. Answers true.
    static bool finishClass();

    /// The code for an error of the SDK layer; `QX_ERROR_NOT_IMPLEMENTED`, and a record, if there is none.
    static QxError convertCode(const NCS::CError& error);

    /// A prototype, which has no view.
    QrImageReaderERDAS();

    /// A closed module with a view of its own; it shares nothing with the other.
    QrImageReaderERDAS(const QrImageReaderERDAS&);
    ~QrImageReaderERDAS() override;

    QrImageReaderBase* clone() override;
    const char* getName() const override;

    /// Accepts a file with one of the formats' extensions whose headers can be read.
    QxError canRead(const QxString& path) const override;
    QxError open(const QxString& path) override;

    /// `QX_ERROR_NOT_IMPLEMENTED`: streams are left to the JasPer module.
    QxError canRead(FILE* file) const override;
    QxError open(FILE* file) override;

    QxError close() override;

    /// One image while a file is open.
    unsigned long getNumImages() const override;
    QxImage* getImage(unsigned long index) const override;

    /// The image's own metadata. It has no "QrFileFormat".
    QxInfoTag* getFileInfoTagRoot() const override;

private:
    std::shared_ptr<NCS::CView> m_view;
    std::unique_ptr<QrImageERDAS> m_image;
};

} // namespace Qorvane
