#pragma once

#include <Qorvane/QwImageWriterBase.h>

#include <cstdio>
#include <memory>

namespace Qorvane {

/// Writes images in the format that the output's extension names. Call `Qorvane::init` first.
///
/// One writer is used by one thread at a time. The writer registry has no lock: register modules
/// before other threads open writers.
class QX_API QwImageWriter : public QxUncopyable {
public:
    QwImageWriter();

    /// Closes the output; call `close` yourself to learn whether that worked.
    ~QwImageWriter() override;

    /// Closes the previous output and creates or truncates this one.
    /// - `QX_ERROR_FILE_ACCESS`: it exists and cannot be written; the previous output stays open.
    /// - `QX_ERROR_NOT_SUPPORTED`: no module writes such a file.
    /// - Otherwise the code of a failed `close`, or of the module's `open`.
    QxError open(const QxString& path);

    /// The same for a stream, which stays the host's and must stay open until `close`. The
    /// extension is given in lower case and without its dot.
    QxError openUsingExtension(FILE* file, const QxString& extension);

    /// Whether opening would find a module: `QX_ERROR_NONE`, `QX_ERROR_FILE_ACCESS` or
    /// `QX_ERROR_NOT_SUPPORTED`. The output that this writer holds is not touched.
    QxError canWrite(const QxString& path) const;
    QxError canWriteUsingExtension(const QxString& extension) const;

    /// Finishes the output; succeeds when nothing is open. After a failure the module is kept.
    QxError close();

    /// The number of images written so far; 0 while nothing is open.
    virtual unsigned long getNumImages() const;

    /// Reads `image` through its own `readData` and stores it as image `index`. Its read buffer must
    /// have the size of one whole X-Y plane in the stored format, else `QX_ERROR_INVALID_ARGUMENT`.
    /// `QX_ERROR_NOT_SUPPORTED` while nothing is open; a failed read's code is passed on.
    QxError copyImage(QxImage* image, unsigned long index);

    /// Offers metadata, which the built-in writers ignore. Succeeds while nothing is open.
    QxError setFileInfoTagRoot(QxInfoTag* root);

    /// Sets an option of the open format. `QX_ERROR_IO` while nothing is open; otherwise the module
    /// may answer `QX_ERROR_OPTION_NAME`, `QX_ERROR_OPTION_TYPE` or `QX_ERROR_OPTION_NOT_SET`.
    QxError setOption(const QxString& name, const QxString& value);
    QxError setOption(const QxString& name, bool value);
    QxError setOption(const QxString& name, long value);
    QxError setOption(const QxString& name, double value);

    /// A literal is a text; without these the language would turn it into `true`.
    QxError setOption(const QxString& name, const char* value) { return setOption(name, QxString(value)); }
    QxError setOption(const QxString& name, const wchar_t* value) { return setOption(name, QxString(value)); }

    /// Reads an option. Fails like `setOption`, or with `QX_ERROR_OPTION_NOT_READ` when it has no value.
    QxError getOption(const QxString& name, QxString& value) const;
    QxError getOption(const QxString& name, bool& value) const;
    QxError getOption(const QxString& name, long& value) const;
    QxError getOption(const QxString& name, double& value) const;

    /// Registers a clone of `module`; the caller keeps its own object. False for a null module, an
    /// empty or taken name, or a null clone.
    static bool registerNewWriter(QwImageWriterBase* module);

private:
    std::unique_ptr<QwImageWriterBase> m_writer;
};

} // namespace Qorvane
