#pragma once

#include "QxLogging.h"

namespace Qorvane {

/// The logger "Qorvane.ImageReader.Jpeg2K".
log4cplus::Logger& getERDASLogger();

} // namespace Qorvane
