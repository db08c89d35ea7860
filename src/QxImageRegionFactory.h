#pragma once

#include <Qorvane/QxImageRegion.h>

namespace Qorvane {

/// How the modules build regions: unlike a host, they also set units and resolutions.
class QxImageRegionFactory {
public:
    QxImageRegionFactory() = delete;

    /// One index along every axis.
    static QxImageRegion createEmtpyRegion();

    /// Copies `dimension`, unchecked, into the slot of its type. False when that names no axis.
    static bool addDimension(QxImageRegion& region, const QxDimension& dimension);
};

} // namespace Qorvane
