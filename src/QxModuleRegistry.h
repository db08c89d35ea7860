#pragma once

#include <Qorvane/QxError.h>

#include <map>
#include <memory>
#include <string>

// What the reading and the writing side have in common.

namespace Qorvane {

/// Prototypes of modules, in byte order of their names.
template <class Module>
class QxModuleRegistry {
public:
    /// Stores a clone. False for an empty or taken name and for a null clone.
    bool add(const char* name, Module& module) {
        if (!name || *name == '\0' || m_prototypes.contains(name))
            return false;
        std::unique_ptr<Module> prototype(module.clone());
        if (!prototype)
            return false;
        m_prototypes.emplace(name, std::move(prototype));
        return true;
    }

    /// A clone of the first prototype for which `probe` answers no error; null when there is none.
    template <class Probe>
    std::unique_ptr<Module> cloneFirst(Probe probe) const {
        for (const auto& [name, prototype] : m_prototypes) {
            if (probe(*prototype) == QX_ERROR_NONE)
                return std::unique_ptr<Module>(prototype->clone());
        }
        return nullptr;
    }

    void clear() { m_prototypes.clear(); }

private:
    std::map<std::string, std::unique_ptr<Module>> m_prototypes;
};

/// Closes and destroys a facade's module. One that fails to close is kept, for another try.
template <class Module>
QxError closeModule(std::unique_ptr<Module>& module) {
    const QxError error = module ? module->close() : QX_ERROR_NONE;
    if (error == QX_ERROR_NONE)
        module.reset();
    return error;
}

/// Closes a facade's module, puts the one that `find` answers in its place and lets `open` open it.
/// The new module is kept even when that fails.
template <class Module, class Find, class Open>
QxError replaceModule(std::unique_ptr<Module>& module, Find find, Open open) {
    if (const QxError error = closeModule(module))
        return error;
    module = find();
    return module ? open() : QX_ERROR_NOT_SUPPORTED;
}

} // namespace Qorvane
