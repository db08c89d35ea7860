/*
 * Holds the writer modules in one process-wide registry and answers searches by asking them
 * whether they can write the path or extension.
 */
#include "QwImageWriterManager.h"

namespace Qorvane {

QwImageWriterManager& QwImageWriterManager::getUniqueInstance() {
    static QwImageWriterManager instance;
    return instance;
}

bool QwImageWriterManager::addWriter(QwImageWriterBase* module) {
    // The null test must come first, since the name is read through the pointer. Modules are keyed
    // by the Latin-1 form of their names.
    return module && m_writers.add(module->getName().toLatin1(), *module);
}

std::unique_ptr<QwImageWriterBase> QwImageWriterManager::findWriter(const QxString& path) const {
    return m_writers.cloneFirst([&](const QwImageWriterBase& writer) { return writer.canWrite(path); });
}

std::unique_ptr<QwImageWriterBase> QwImageWriterManager::findWriterUsingExtension(const QxString& extension) const {
    return m_writers.cloneFirst(
        [&](const QwImageWriterBase& writer) { return writer.canWriteUsingExtension(extension); });
}

void QwImageWriterManager::removeAllWriters() {
    m_writers.clear();
}

} // namespace Qorvane
