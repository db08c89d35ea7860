/*
 * Sets up the library's log output and supplies the loggers that the modules write to.
 * InitAllLogger reads the preferences and hangs appenders on the base logger; child loggers reach
 * them through their dotted names. QxFunctionLogger adds paired records around a scope, which stay
 * silent at the WARN level set here.
 */
#include "QxLogging.h"

#include <Qorvane/QxPreferences.h>

#include "QxFileHelper.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/nullappender.h>

#include <memory>
#include <sys/stat.h>

namespace Qorvane {
namespace {

/// Tells the library's own appenders from those of the host.
constexpr const char* kOwnAppenderName = "Qorvane.Output";

// File and console appenders share one name, so a single removal could leave the other behind. The
// loop ends when the lookup yields null.
void detachOwnAppenders(log4cplus::Logger& logger) {
    while (const log4cplus::SharedAppenderPtr appender = logger.getAppender(kOwnAppenderName))
        logger.removeAppender(appender);
}

// The name must be set, or the next InitAllLogger could not find this appender and records would
// be written twice.
void attachOwnAppender(log4cplus::Logger& logger, const log4cplus::SharedAppenderPtr& appender) {
    appender->setName(kOwnAppenderName);
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>("[%d{%Y-%m-%d_%H-%M-%S}] %-5p : %m%n"));
    logger.addAppender(appender);
}

// `trunc` empties the file each time the appender is created, so a repeated InitAllLogger discards
// the earlier records.
log4cplus::SharedAppenderPtr createFileAppender() {
    const QxString defaultPath = QxFileHelper::getTempDirectory() + "/Qorvane.log";
    const std::string path = QxPreferences::getString("QX_LOG_FILE", defaultPath).toStdString();
    log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(path, std::ios::trunc, /*immediateFlush=*/true));
    if (!QxFileHelper::isAccessible(path.c_str(), QxFileHelper::QX_ACCESS_WRITE))
        chmod(path.c_str(), 0644);
    return appender;
}

log4cplus::SharedAppenderPtr createConsoleAppender() {
    return log4cplus::SharedAppenderPtr(new log4cplus::ConsoleAppender(/*logToStdErr=*/true, /*immediateFlush=*/true));
}

} // namespace

// Old appenders go first, so a repeated call picks up changed preferences without doubling the
// output. The console is added beside the file or null appender, not in place of it.
bool InitAllLogger() {
    log4cplus::Logger& logger = getQxBaseLogger();
    detachOwnAppenders(logger);
    if (QxPreferences::getBool("QX_ENABLE_FILE_LOG", false))
        attachOwnAppender(logger, createFileAppender());
    else // log4cplus complains about a record that finds no appender at all.
        attachOwnAppender(logger, log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    if (QxPreferences::getBool("QX_ENABLE_CONSOLE_LOG", false))
        attachOwnAppender(logger, createConsoleAppender());
    logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    return true;
}

log4cplus::Logger& getQxBaseLogger() {
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Qorvane");
    return logger;
}

log4cplus::Logger& getImageReaderLogger() {
    static log4cplus::Logger logger = getChildLogger(getQxBaseLogger(), "ImageReader");
    return logger;
}

log4cplus::Logger getChildLogger(const log4cplus::Logger& parent, std::string_view name) {
    return log4cplus::Logger::getInstance(parent.getName() + '.' + std::string(name));
}

// `extra` is used only here and not stored, so a temporary will do. The members are set even when
// TRACE is off, because the destructor tests the level anew.
QxFunctionLogger::QxFunctionLogger(const log4cplus::Logger& logger, std::string_view function, std::string_view extra,
                                   const char* file, int line)
    : log4cplus::Logger(logger), m_function(function), m_file(file), m_line(line) {
    if (!isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        return;
    std::string message = "ENTER: " + std::string(function);
    if (!extra.empty())
        message.append("\t").append(extra);
    forcedLog(log4cplus::TRACE_LOG_LEVEL, message, m_file, m_line);
}

// If the level changes inside the scope, only one of the two records appears. This one carries the
// line where the scope began.
QxFunctionLogger::~QxFunctionLogger() {
    if (isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        forcedLog(log4cplus::TRACE_LOG_LEVEL, "EXIT:  " + std::string(m_function), m_file, m_line);
}

void writeError(const char*, const char*, const char*, int) noexcept {}

void traceAllocation(const void*, const char*, const char*, int) noexcept {}

} // namespace Qorvane
