/*
 * Creates the module's child logger on the first call and returns that same object afterwards.
 */
#include "ImageReader/private/ERDAS/QrERDASLog.h"

namespace Qorvane {

log4cplus::Logger& getERDASLogger() {
    static log4cplus::Logger g_j2kLogger = getChildLogger(getImageReaderLogger(), "Jpeg2K");
    return g_j2kLogger;
}

} // namespace Qorvane
