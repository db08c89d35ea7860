/*
 * Describes one axis by its type, units, index range and resolution, handed back just as the
 * constructor received them.
 */
#include <Qorvane/QxDimension.h>

namespace Qorvane {

QxDimension::QxDimension(QxDimensionType type, QxDimensionUnits units, unsigned long first, unsigned long last,
                         double resolution)
    : m_type(type), m_units(units), m_first(first), m_last(last), m_resolution(resolution) {}

QxDimension::~QxDimension() = default;

QxDimension::QxDimensionType QxDimension::getType() const {
    return m_type;
}

// Succeeds for every dimension and does not compare the bounds, so a true result says nothing
// about their order.
bool QxDimension::getRange(unsigned long& first, unsigned long& last) const {
    first = m_first;
    last = m_last;
    return true;
}

QxDimension::QxDimensionUnits QxDimension::getResolutionUnits() const {
    return m_units;
}

double QxDimension::getResolution() const {
    return m_resolution;
}

} // namespace Qorvane
