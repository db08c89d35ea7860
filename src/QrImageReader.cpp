/*
 * Forwards image reading to the registered module that accepts a file. Opening asks the
 * process-wide registry for a module and keeps it in m_reader; the getters pass their calls on to
 * it. While none is held they answer 0 or null, so they may be called before a file is open.
 */
#include <Qorvane/QrImageReader.h>

#include "QrImageReaderManager.h"
#include "QxFileHelper.h"

namespace Qorvane {
namespace {

QrImageReaderManager& registry() {
    return QrImageReaderManager::getUniqueInstance();
}

bool isReadable(const QxString& path) {
    return QxFileHelper::isAccessible(path, QxFileHelper::QX_ACCESS_READ);
}

} // namespace

QrImageReader::QrImageReader() = default;

QrImageReader::~QrImageReader() {
    close();
}

QxError QrImageReader::open(const QxString& path) {
    if (!isReadable(path))
        return QX_ERROR_FILE_ACCESS;
    // The second lambda dereferences m_reader, so it may run only once the module that the first
    // one found is stored there.
    return replaceModule(
        m_reader, [&] { return registry().findReader(path); }, [&] { return m_reader->open(path); });
}

QxError QrImageReader::open(FILE* file) {
    return replaceModule(
        m_reader, [&] { return registry().findReader(file); }, [&] { return m_reader->open(file); });
}

QxError QrImageReader::canRead(const QxString& path) const {
    if (!isReadable(path))
        return QX_ERROR_FILE_ACCESS;
    // The clone that the registry returns dies with this expression, so a probe leaves m_reader
    // and its open file alone.
    return registry().findReader(path) ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QrImageReader::canRead(FILE* file) const {
    return registry().findReader(file) ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QrImageReader::close() {
    return closeModule(m_reader);
}

unsigned long QrImageReader::getNumImages() const {
    return m_reader ? m_reader->getNumImages() : 0;
}

QxImage* QrImageReader::getImage(unsigned long index) const {
    return m_reader ? m_reader->getImage(index) : nullptr;
}

QxInfoTag* QrImageReader::getFileInfoTagRoot() const {
    return m_reader ? m_reader->getFileInfoTagRoot() : nullptr;
}

bool QrImageReader::registerNewReader(QrImageReaderBase* module) {
    return registry().addReader(module);
}

} // namespace Qorvane
