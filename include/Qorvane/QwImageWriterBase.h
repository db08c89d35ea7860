#pragma once

#include <Qorvane/QxError.h>
#include <Qorvane/QxImage.h>
#include <Qorvane/QxInfoTag.h>
#include <Qorvane/QxString.h>
#include <Qorvane/QxUncopyable.h>

#include <cstdio>

namespace Qorvane {

/// A writer module: one file format. Register it with `QwImageWriter::registerNewWriter`. The
/// registry keeps a clone as prototype, asks it about each output, and clones it again to write one.
/// `QwImageWriter` forwards the host's arguments unchecked and the module's codes unchanged.
class QwImageWriterBase : public QxUncopyable {
public:
    ~QwImageWriterBase() override = default;

    /// A new, closed module of the same kind, owned by the caller.
    virtual QwImageWriterBase* clone() const = 0;

    /// The module's unique name, valid as long as the module. Modules are asked in byte order of it.
    virtual const QxString& getName() const = 0;

    /// `QX_ERROR_NONE` when this module will write such a file, any other code when it will not.
    virtual QxError canWrite(const QxString& path) const = 0;
    virtual QxError canWriteUsingExtension(const QxString& extension) const = 0;

    virtual QxError open(const QxString& path) = 0;

    /// Writes into a stream that stays the host's.
    virtual QxError openUsingExtension(FILE* file, const QxString& extension) = 0;

    /// Finishes and releases the output. Succeeds when nothing is open.
    virtual QxError close() = 0;

    /// The number of images that the output holds so far.
    virtual unsigned long getNumImages() const = 0;

    /// Stores the image, which is only borrowed for the call.
    virtual QxError copyImage(QxImage* image, unsigned long index) = 0;

    /// Offers metadata for the file; the tree stays the caller's.
    virtual QxError setFileInfoTagRoot(QxInfoTag* root) = 0;

    virtual QxError setOption(const QxString& name, const QxString& value) = 0;
    virtual QxError setOption(const QxString& name, bool value) = 0;
    virtual QxError setOption(const QxString& name, long value) = 0;
    virtual QxError setOption(const QxString& name, double value) = 0;

    virtual QxError getOption(const QxString& name, QxString& value) const = 0;
    virtual QxError getOption(const QxString& name, bool& value) const = 0;
    virtual QxError getOption(const QxString& name, long& value) const = 0;
    virtual QxError getOption(const QxString& name, double& value) const = 0;
};

} // namespace Qorvane
