#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include <cstdio>
#include <memory>

namespace Qorvane {

/// Opens an image file of any registered format. Call `Qorvane::init` first.
///
/// All that a reader hands out is borrowed: it is valid until the reader is closed, reopened or
/// destroyed. One reader is used by one thread at a time; different readers may run side by side.
class QX_API QrImageReader : public QxUncopyable {
public:
    QrImageReader();
    ~QrImageReader() override;

    /// Closes the previous file and opens this one with the first module that accepts it.
    /// - `QX_ERROR_FILE_ACCESS`: the process cannot read it; the previous file stays open.
    /// - `QX_ERROR_NOT_SUPPORTED`: no module accepts it, or it names no regular file (a pipe,
    ///   socket, device or directory), which no module is asked about.
    /// - Otherwise the code of a failed `close`, or of the module's `open`.
    QxError open(const QxString& path);

    /// The same for a stream, which stays the host's and must stay open until `close`.
    QxError open(FILE* file);

    /// Whether `open` would find a module: `QX_ERROR_NONE`, `QX_ERROR_FILE_ACCESS` or
    /// `QX_ERROR_NOT_SUPPORTED`. The file that this reader holds is not touched.
    QxError canRead(const QxString& path) const;
    QxError canRead(FILE* file) const;

    /// Succeeds when nothing is open. After a failure the module is kept, for another try.
    QxError close();

    /// 0 while nothing is open.
    unsigned long getNumImages() const;

    /// The image at `index`; null when there is none or its description is unusable.
    QxImage* getImage(unsigned long index) const;

    /// The root of the file's metadata; null while nothing is open.
    QxInfoTag* getFileInfoTagRoot() const;

    /// Registers a clone of `module`; the caller keeps its own object. False for a null module, an
    /// empty or taken name, or a null clone.
    static bool registerNewReader(QrImageReaderBase* module);

private:
    std::unique_ptr<QrImageReaderBase> m_reader;
};

} // namespace Qorvane
