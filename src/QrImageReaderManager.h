#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include "QxModuleRegistry.h"

#include <mutex>

namespace Qorvane {

/// The process's reader modules. Every operation holds the lock throughout, probing included.
class QrImageReaderManager : public QxUncopyable {
public:
    static QrImageReaderManager& getUniqueInstance();

    /// Stores a clone. False for a null module, an empty or taken name, or a null clone.
    bool addReader(QrImageReaderBase* module);

    /// A new clone of the first module, in name order, that accepts the file; null when none does.
    /// A path that names no regular file (a pipe, socket, device or directory) reaches no module.
    std::unique_ptr<QrImageReaderBase> findReader(const QxString& path);
    std::unique_ptr<QrImageReaderBase> findReader(FILE* file);

    void removeAllReaders();

private:
    QrImageReaderManager() = default;

    std::mutex m_mutex;
    QxModuleRegistry<QrImageReaderBase> m_readers;
};

} // namespace Qorvane
