#pragma once

#include <Qorvane/QxDimension.h>

#include <memory>

class QxImageRegionImpl;

namespace Qorvane {

/// A box over all eight axis types. To read part of an image, copy its overall region, narrow the
/// copy with `setRange` and hand it to `QxImage::setImageRegion`.
class QX_API QxImageRegion {
public:
    /// One index (0 to 0) along every axis, without units and with resolution 1.
    QxImageRegion();
    QxImageRegion(const QxImageRegion& other);
    QxImageRegion& operator=(const QxImageRegion& other);
    virtual ~QxImageRegion();

    /// The axis of that type, valid as long as the region; a `QX_DIM_NONE` axis for any other value.
    const QxDimension& getDimension(QxDimension::QxDimensionType type) const;

    /// Writes the axis's inclusive range. False, with nothing written, when `type` names no axis.
    bool getRange(QxDimension::QxDimensionType type, unsigned long& first, unsigned long& last) const;

    /// Sets the axis's inclusive range, keeping its units and resolution. False, with nothing
    /// changed, when `last` is below `first` or `type` names no axis.
    bool setRange(QxDimension::QxDimensionType type, unsigned long first, unsigned long last);

    unsigned long getWidth() const;
    unsigned long getHeight() const;

private:
    friend class QxImageRegionFactory;

    std::unique_ptr<QxImageRegionImpl> m_impl;
};

} // namespace Qorvane
