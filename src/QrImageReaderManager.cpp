#include "QrImageReaderManager.h"

#include "QxFileHelper.h"

namespace Qorvane {

QrImageReaderManager& QrImageReaderManager::getUniqueInstance() {
    static QrImageReaderManager instance;
    return instance;
}

bool QrImageReaderManager::addReader(QrImageReaderBase* module) {
    const std::lock_guard lock(m_mutex);
    return module && m_readers.add(module->getName(), *module);
}

std::unique_ptr<QrImageReaderBase> QrImageReaderManager::findReader(const QxString& path) {
    // A probe may open the path, which would wait for ever on a pipe without a writer, and with the
    // lock held every other thread's probe would wait too.
    if (!QxFileHelper::isRegularFile(path))
        return nullptr;
    const std::lock_guard lock(m_mutex);
    return m_readers.cloneFirst([&](const QrImageReaderBase& reader) { return reader.canRead(path); });
}

std::unique_ptr<QrImageReaderBase> QrImageReaderManager::findReader(FILE* file) {
    const std::lock_guard lock(m_mutex);
    return m_readers.cloneFirst([&](const QrImageReaderBase& reader) { return reader.canRead(file); });
}

void QrImageReaderManager::removeAllReaders() {
    const std::lock_guard lock(m_mutex);
    m_readers.clear();
}

} // namespace Qorvane
