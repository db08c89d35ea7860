#pragma once

#include <Qorvane/QwImageWriterBase.h>

#include "Codecs/jas/JasFormats.h"
#include "ImageWriter/QwSourceImage.h"

#include <map>
#include <string>

namespace Qorvane {

/// Writes one image in the codec layer's format that the extension names. The layer must have been
/// started by `QrImageReaderJasPer::initClass`.
class QwImageWriterJasPer final : public QwImageWriterBase {
public:
    QwImageWriterJasPer() = default;

    /// Copies no options. When `other` holds a path, creates that file anew.
    QwImageWriterJasPer(const QwImageWriterJasPer& other);

    QwImageWriterBase* clone() const override;
    const QxString& getName() const override;

    /// The extension of a path may be in any case; one given alone must be in lower case.
    QxError canWrite(const QxString& path) const override;
    QxError canWriteUsingExtension(const QxString& extension) const override;

    /// Does nothing when that path is the one open.
    QxError open(const QxString& path) override;
    QxError openUsingExtension(FILE* file, const QxString& extension) override;

    /// `QX_ERROR_IO` when not everything reached the file; the writer is closed all the same.
    QxError close() override;

    unsigned long getNumImages() const override;

    /// Writes an image of integers that stands at its overall region and stored format.
    QxError copyImage(QxImage* image, unsigned long index) override;

    /// Has no effect.
    QxError setFileInfoTagRoot(QxInfoTag* root) override;

    /// Options are kept as text, across `close`, and only the encoder judges them.
    QxError setOption(const QxString& name, const QxString& value) override;
    QxError setOption(const QxString& name, bool value) override;
    QxError setOption(const QxString& name, long value) override;
    QxError setOption(const QxString& name, double value) override;

    /// Succeeds with `value` unchanged when the text does not start with a value of its type.
    QxError getOption(const QxString& name, QxString& value) const override;
    QxError getOption(const QxString& name, bool& value) const override;
    QxError getOption(const QxString& name, long& value) const override;
    QxError getOption(const QxString& name, double& value) const override;

private:
    /// Closes the previous output and chooses the format of the next.
    QxError prepareOutput(const QxString& extension);

    /// Writes an image whose samples are of type `T`.
    template <class T>
    QxError copyImageTemplate(QwSourceImage& source);

    template <class Value>
    QxError parseOption(const QxString& name, Value& value) const;

    /// All options as words `name=value`, in the order of their names.
    std::string getOptionText() const;

    QxString m_fileName; ///< Not empty exactly while `m_stream` is a file that the writer opened.
    std::map<QxString, QxString> m_options;
    int m_format = kJasNoFormat;
    JasStreamPtr m_stream;
    JasImagePtr m_jasImage;
};

} // namespace Qorvane
