#pragma once

#include <Qorvane/QxError.h>
#include <Qorvane/QxImage.h>
#include <Qorvane/QxInfoTag.h>
#include <Qorvane/QxString.h>
#include <Qorvane/QxUncopyable.h>

#include <cstdio>

/// A reader module: one file format. Register it with `QrImageReader::registerNewReader`. The
/// registry keeps a clone as prototype, asks it about each file, and clones it again to open one.
///
/// `clone` and `canRead` run under the registry's lock and must not call back into a reader facade.
class QrImageReaderBase : public Qorvane::QxUncopyable {
public:
    ~QrImageReaderBase() override = default;

    /// A new, closed module of the same kind, owned by the caller.
    virtual QrImageReaderBase* clone() = 0;

    /// The module's unique name, valid as long as the module. Modules are asked in byte order of it.
    virtual const char* getName() const = 0;

    /// `QX_ERROR_NONE` when this module will open the file, any other code when it will not.
    virtual Qorvane::QxError canRead(const Qorvane::QxString& path) const = 0;

    /// The same for a stream as the host passed it: it may be null, and stays the host's.
    virtual Qorvane::QxError canRead(FILE* file) const = 0;

    virtual Qorvane::QxError open(const Qorvane::QxString& path) = 0;
    virtual Qorvane::QxError open(FILE* file) = 0;

    /// Releases the file and all that was made from it. Succeeds when nothing is open.
    virtual Qorvane::QxError close() = 0;

    virtual unsigned long getNumImages() const = 0;

    /// The image at `index`, or null. The module owns it until it is closed, reopened or destroyed.
    virtual Qorvane::QxImage* getImage(unsigned long index) const = 0;

    /// The root of the file's metadata, or null; owned like the images.
    virtual Qorvane::QxInfoTag* getFileInfoTagRoot() const = 0;
};
