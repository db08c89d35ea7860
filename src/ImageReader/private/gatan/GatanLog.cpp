/*
 * Creates the child logger on the first call and then reuses it.
 */
#include "ImageReader/private/gatan/GatanLog.h"

namespace Qorvane {

log4cplus::Logger& getGatanLogger() {
    static log4cplus::Logger g_gatanLogger = getChildLogger(getImageReaderLogger(), "Gatan");
    return g_gatanLogger;
}

} // namespace Qorvane
