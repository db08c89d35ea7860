/*
 * Creates the logger on the first call; later calls share it.
 */
#include "ImageReader/private/tiff/TiffLog.h"

namespace Qorvane {

log4cplus::Logger& getTiffLogger() {
    static log4cplus::Logger g_tiffLogger = getChildLogger(getImageReaderLogger(), "Tiff");
    return g_tiffLogger;
}

} // namespace Qorvane
