#pragma once

#include "QxLogging.h"

namespace Qorvane {

/// The logger "Qorvane.ImageReader.Tiff", shared by the TIFF reader and writer.
log4cplus::Logger& getTiffLogger();

} // namespace Qorvane
