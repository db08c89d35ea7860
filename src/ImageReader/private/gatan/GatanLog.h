#pragma once

#include "QxLogging.h"

#include <exception>
#include <memory>
#include <utility>

namespace Qorvane {

/// The logger "Qorvane.ImageReader.Gatan".
log4cplus::Logger& getGatanLogger();

/// What the hooks are told of their caller. Pass the function's name; the rest fills itself in.
struct GatanCallSite {
    GatanCallSite(const char* function, const char* file = __builtin_FILE(), int line = __builtin_LINE())
        : m_function(function), m_file(file), m_line(line) {}

    const char* m_function;
    const char* m_file;
    int m_line;
};

/// Runs `action`. False when it threw, which is reported to `writeError`.
template <class Action>
bool runGuarded(const GatanCallSite& site, Action&& action) noexcept {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        writeError(error.what(), site.m_function, site.m_file, site.m_line);
    } catch (...) {
        writeError("Undefined error.", site.m_function, site.m_file, site.m_line);
    }
    return false;
}

/// A new object, reported to `traceAllocation`; null when it cannot be made.
template <class T, class... Arguments>
[[nodiscard]] std::unique_ptr<T> makeGuarded(const GatanCallSite& site, Arguments&&... arguments) {
    std::unique_ptr<T> object;
    if (runGuarded(site, [&] { object = std::make_unique<T>(std::forward<Arguments>(arguments)...); }))
        traceAllocation(object.get(), site.m_function, site.m_file, site.m_line);
    return object;
}

/// The same for the storage of a string or vector. False when it cannot be had.
template <class Container>
[[nodiscard]] bool resizeGuarded(const GatanCallSite& site, Container& container, size_t size) {
    if (!runGuarded(site, [&] { container.resize(size); }))
        return false;
    traceAllocation(container.data(), site.m_function, site.m_file, site.m_line);
    return true;
}

} // namespace Qorvane
