// Start and stop: the only place that knows all the format modules.

#include <Qorvane/QrImageReader.h>
#include <Qorvane/QwImageWriter.h>
#include <Qorvane/QxInit.h>

#include "ImageReader/private/ERDAS/QrImageReaderERDAS.h"
#include "ImageReader/private/JasPer/QrImageReaderJasPer.h"
#include "ImageReader/private/gatan/QrImageReaderGatan.h"
#include "ImageReader/private/mrc/QrImageReaderMrc.h"
#include "ImageReader/private/tiff/QrImageReaderTiff.h"
#include "ImageReader/private/tiff/TiffInit.h"
#include "ImageWriter/private/JasPer/QwImageWriterJasPer.h"
#include "ImageWriter/private/tiff/QwImageWriterTiff.h"
#include "QrImageReaderManager.h"
#include "QwImageWriterManager.h"
#include "QxLogging.h"

#include <mutex>

namespace Qorvane {
namespace {

// Serialises calls of init: a second caller waits, then finds the flag that the first one set.
std::mutex s_mutex;
// Stays false when a step of init fails, so the next call runs all the steps again.
bool s_isInitialized = false;

// The prototype dies when this returns, so registration has to keep a clone, as
// QxModuleRegistry::add does.
template <class Reader>
bool registerReader() {
    Reader prototype;
    return QrImageReader::registerNewReader(&prototype);
}

template <class Writer>
bool registerWriter() {
    Writer prototype;
    return QwImageWriter::registerNewWriter(&prototype);
}

// The class-wide set-up comes before the first prototype is constructed. The order of registration
// does not decide which reader is tried first, since the registry walks its modules by name.
bool QrInitAllReader() {
    QrInitLibTiff();
    QrImageReaderERDAS::initClass();
    QrImageReaderJasPer::initClass();

    // `&=` evaluates its right side even when the flag is already false, so one refused reader
    // does not keep the later ones out. With `&&` they would be skipped.
    bool allRegistered = true;
    allRegistered &= registerReader<QrImageReaderTiff>();
    allRegistered &= registerReader<QrImageReaderERDAS>();
    allRegistered &= registerReader<QrImageReaderGatan>();
    allRegistered &= registerReader<QrImageReaderJasPer>();
    allRegistered &= registerReader<QrImageReaderMrc>();
    return allRegistered;
}

bool QrFinalizeAllReader() {
    QrImageReaderManager::getUniqueInstance().removeAllReaders();
    QrImageReaderERDAS::finishClass();
    return true;
}

bool QwInitAllWriters() {
    bool allRegistered = true;
    allRegistered &= registerWriter<QwImageWriterTiff>();
    allRegistered &= registerWriter<QwImageWriterJasPer>();
    return allRegistered;
}

bool QwFinalizeAllWriters() {
    QwImageWriterManager::getUniqueInstance().removeAllWriters();
    return true;
}

} // namespace

bool init() {
    const std::lock_guard lock(s_mutex);
    if (s_isInitialized)
        return true;

    // Every step runs even after a failure, so that whatever can work does.
    bool started = InitAllLogger();
    started &= QrInitAllReader();
    started &= QwInitAllWriters();
    QxString::initClass();
    s_isInitialized = started;
    return started;
}

// Clearing the flag lets a later init register the modules afresh.
bool finish() {
    QxString::exitClass();
    QrFinalizeAllReader();
    QwFinalizeAllWriters();
    s_isInitialized = false;
    return true;
}

} // namespace Qorvane
