#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sstream>
#include <string>
#include <string_view>

namespace Qorvane {

/// Gives the base logger the outputs that the settings ask for, in place of those of an earlier
/// call, and the level WARN. Appenders that the host attached stay. Answers true.
bool InitAllLogger();

/// The logger "Qorvane", from which all others inherit outputs and level.
log4cplus::Logger& getQxBaseLogger();

/// The logger "Qorvane.ImageReader".
log4cplus::Logger& getImageReaderLogger();

/// The logger named by the parent's name, a dot and `name`. This takes a lock: keep the result.
log4cplus::Logger getChildLogger(const log4cplus::Logger& parent, std::string_view name);

/// A trace scope, and the logger for the records written inside it. While TRACE is enabled it logs
/// its start and its end. `function` and `file` must outlive it.
class QxFunctionLogger : public log4cplus::Logger {
public:
    QxFunctionLogger(const log4cplus::Logger& logger, std::string_view function, std::string_view extra,
                     const char* file, int line);
    ~QxFunctionLogger() override;

    QxFunctionLogger(const QxFunctionLogger&) = delete;
    QxFunctionLogger& operator=(const QxFunctionLogger&) = delete;

private:
    std::string_view m_function;
    const char* m_file;
    int m_line;
};

/// What `write` puts into a stream; empty, without calling it, unless TRACE is enabled.
template <class Writer>
std::string buildTraceText(const log4cplus::Logger& logger, Writer write) {
    if (!logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        return {};
    std::ostringstream text;
    write(text);
    return text.str();
}

/// Places for a debugger to stop at: a caught error, and an allocation or release. They do nothing.
void writeError(const char* message, const char* function, const char* file, int line) noexcept;
void traceAllocation(const void* pointer, const char* function, const char* file, int line) noexcept;

} // namespace Qorvane

/// Declares the trace scope `variable` on the child `function` of `moduleLogger`, looked up once.
#define QX_TRACE_SCOPE(variable, moduleLogger, function)                                                               \
    static const log4cplus::Logger variable##Logger = Qorvane::getChildLogger(moduleLogger, function);                 \
    const Qorvane::QxFunctionLogger variable(variable##Logger, function, {}, __FILE__, __LINE__)

/// The same with an extra text, written as for a log record and built only while TRACE is enabled.
#define QX_TRACE_SCOPE_WITH(variable, moduleLogger, function, extra)                                                   \
    static const log4cplus::Logger variable##Logger = Qorvane::getChildLogger(moduleLogger, function);                 \
    const auto variable##Extra = [&](std::ostream& qxText) { qxText << extra; }; /* NOLINT(*-macro-parentheses) */     \
    const Qorvane::QxFunctionLogger variable(                                                                          \
        variable##Logger, function, Qorvane::buildTraceText(variable##Logger, variable##Extra), __FILE__, __LINE__)

/// Writes `text` at INFO, whatever the logger's level.
#define QX_LOG_NOTICE(logger, text) (logger).forcedLog(log4cplus::INFO_LOG_LEVEL, text, __FILE__, __LINE__)
