/*
 * Stores a region as eight axis slots behind a pointer, and answers ranges and extents from them.
 * Calls on QxImageRegion pass through to QxImageRegionImpl, which checks the axis type before it
 * touches a slot. Hosts change only the indices, through setRange, while the factory replaces a
 * whole slot.
 */
#include <Qorvane/QxImageRegion.h>

#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"

#include <vector>

using Qorvane::QxDimension;

/// The eight slots of a region; slot i holds the axis of type i.
class QxImageRegionImpl {
public:
    // The slots are filled in type order, because the type later serves as the index.
    QxImageRegionImpl() {
        m_dimensions.reserve(Qorvane::kNumAxisTypes);
        for (int i = 0; i < Qorvane::kNumAxisTypes; ++i)
            m_dimensions.emplace_back(static_cast<QxDimension::QxDimensionType>(i), QxDimension::QX_UNIT_NONE, 0, 0,
                                      1.0);
    }

    const QxDimension& getDimension(QxDimension::QxDimensionType type) const {
        return isAxis(type) ? m_dimensions[type] : Qorvane::getAbsentDimension();
    }

    bool getRange(QxDimension::QxDimensionType type, unsigned long& first, unsigned long& last) const {
        return isAxis(type) && m_dimensions[type].getRange(first, last);
    }

    // Units and resolution are carried over from the old axis. `old` may refer to the very slot
    // being replaced, which works because the new dimension is complete before it is assigned. A
    // type that is no axis yields the absent dimension here and is then refused by setDimension.
    bool setRange(QxDimension::QxDimensionType type, unsigned long first, unsigned long last) {
        const QxDimension& old = getDimension(type);
        return first <= last && setDimension({type, old.getResolutionUnits(), first, last, old.getResolution()});
    }

    bool setDimension(const QxDimension& dimension) {
        if (!isAxis(dimension.getType()))
            return false;
        m_dimensions[dimension.getType()] = dimension;
        return true;
    }

private:
    // QX_DIM_NONE equals kNumAxisTypes, so it is refused too.
    static bool isAxis(QxDimension::QxDimensionType type) { return type >= 0 && type < Qorvane::kNumAxisTypes; }

    std::vector<QxDimension> m_dimensions;
};

namespace Qorvane {

QxImageRegion::QxImageRegion() : m_impl(std::make_unique<QxImageRegionImpl>()) {}

// Each region owns its slots, so changing a copy leaves the source alone.
QxImageRegion::QxImageRegion(const QxImageRegion& other) : m_impl(std::make_unique<QxImageRegionImpl>(*other.m_impl)) {}

QxImageRegion& QxImageRegion::operator=(const QxImageRegion& other) {
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

QxImageRegion::~QxImageRegion() = default;

const QxDimension& QxImageRegion::getDimension(QxDimension::QxDimensionType type) const {
    return m_impl->getDimension(type);
}

bool QxImageRegion::getRange(QxDimension::QxDimensionType type, unsigned long& first, unsigned long& last) const {
    return m_impl->getRange(type, first, last);
}

bool QxImageRegion::setRange(QxDimension::QxDimensionType type, unsigned long first, unsigned long last) {
    return m_impl->setRange(type, first, last);
}

// Both ends count: columns 10 to 19 give 19 - 10 + 1 = 10.
unsigned long QxImageRegion::getWidth() const {
    return getAxisRange(*this, QxDimension::QX_DIM_X).count();
}

unsigned long QxImageRegion::getHeight() const {
    return getAxisRange(*this, QxDimension::QX_DIM_Y).count();
}

QxImageRegion QxImageRegionFactory::createEmtpyRegion() {
    return {};
}

bool QxImageRegionFactory::addDimension(QxImageRegion& region, const QxDimension& dimension) {
    return region.m_impl->setDimension(dimension);
}

} // namespace Qorvane
