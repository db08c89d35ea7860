#pragma once

#include <Qorvane/QwImageWriterBase.h>

#include "QxModuleRegistry.h"

namespace Qorvane {

/// The process's writer modules. Nothing is locked.
class QwImageWriterManager : public QxUncopyable {
public:
    static QwImageWriterManager& getUniqueInstance();

    /// Stores a clone. False for a null module, an empty or taken name, or a null clone.
    bool addWriter(QwImageWriterBase* module);

    /// A new clone of the first module, in name order, that writes such a file; null when none does.
    std::unique_ptr<QwImageWriterBase> findWriter(const QxString& path) const;
    std::unique_ptr<QwImageWriterBase> findWriterUsingExtension(const QxString& extension) const;

    void removeAllWriters();

private:
    QwImageWriterManager() = default;

    QxModuleRegistry<QwImageWriterBase> m_writers;
};

} // namespace Qorvane
