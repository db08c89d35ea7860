/*
 * Supplies the loggers of the buffer code and writes the trace scopes and refusals of conversions.
 * The conversion logger is a child of the buffer logger, which is a child of the base logger, and
 * each is created on first use.
 */
#include "QxBuffer/QxBufferLogging.h"

#include <sstream>

namespace Qorvane {
namespace {

constexpr const char* kConversionFile = "src/QxBuffer/QxBufferConversion_Template";
constexpr const char* kConversionName = "QxBufferConversion.ConvertBuffer";

const log4cplus::Logger& getConversionLogger() {
    // A function-local static is initialised once, even when several threads arrive together.
    static const log4cplus::Logger s_logger = getChildLogger(getQxBufferLogger(), kConversionName);
    return s_logger;
}

} // namespace

log4cplus::Logger& getQxBufferLogger() {
    static log4cplus::Logger s_logger = getChildLogger(getQxBaseLogger(), "QxBuffer");
    return s_logger;
}

ConversionScope::ConversionScope(ConversionLine line)
    : m_scope(getConversionLogger(), kConversionName, "", kConversionFile, static_cast<int>(line)) {}

ConversionScope::~ConversionScope() = default;

void logRefusal(ConversionLine line, const char* reason, const QxBufferInfo* source, const QxBufferInfo* destination) {
    const log4cplus::Logger& logger = getConversionLogger();
    // Checked before the message is built, so a disabled level costs no formatting; forcedLog()
    // can then skip the check.
    if (!logger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
        return;
    std::ostringstream message;
    message.imbue(std::locale::classic());
    // std::hex stays in force for both types below.
    message << reason << std::hex;
    if (source != nullptr)
        message << "\tInput buffer type: 0x" << source->m_bufferType;
    if (destination != nullptr)
        message << "\tOutput buffer type: 0x" << destination->m_bufferType;
    logger.forcedLog(log4cplus::ERROR_LOG_LEVEL, message.str(), kConversionFile, static_cast<int>(line));
}

} // namespace Qorvane
