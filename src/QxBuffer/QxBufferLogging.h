#pragma once

#include "QxLogging.h"

#include <Qorvane/QxBufferInfo.h>

namespace Qorvane {

/// The logger "Qorvane.QxBuffer".
log4cplus::Logger& getQxBufferLogger();

/// Where the records of QxBufferInfo say they come from.
constexpr const char* kBufferInfoFile = "src/QxBuffer/QxBufferInfo";

/// Where the records of a conversion say they come from. The lines identify the records to those who
/// search logs, so they are fixed and do not move with the code.
enum class ConversionLine {
    Dispatch = 563,
    Yuv411Destination = 594,
    Yuv422Destination = 621,
    Yuv444Destination = 648,
    YuvSource = 656,
    BayerDestination = 703,
    NoRoute = 714,
    Entry = 834,
};

/// A trace scope named "QxBufferConversion.ConvertBuffer", on the logger of that name.
class ConversionScope {
public:
    explicit ConversionScope(ConversionLine line);
    ~ConversionScope();

private:
    QxFunctionLogger m_scope;
};

/// Logs at ERROR why a conversion is refused: `reason`, followed by the type set of the source and
/// of the destination, as far as they are given.
void logRefusal(ConversionLine line, const char* reason, const QxBufferInfo* source = nullptr,
                const QxBufferInfo* destination = nullptr);

} // namespace Qorvane
