/*
 * Keeps dimensions in the order of adding and looks them up by position. Positions are checked
 * against the current count before use, so a bad one is answered rather than followed.
 */
#include <Qorvane/QxDimensionCollection.h>

#include "QxImageSupport.h"

#include <algorithm>

namespace Qorvane {

QxDimensionCollection::QxDimensionCollection() = default;
QxDimensionCollection::QxDimensionCollection(const QxDimensionCollection& other) = default;
QxDimensionCollection::~QxDimensionCollection() = default;

bool QxDimensionCollection::isEmpty() const {
    return m_dimensions.empty();
}

unsigned long QxDimensionCollection::getNumDimensions() const {
    return m_dimensions.size();
}

// A position past the end yields getAbsentDimension() instead of an error; compare with
// getNumDimensions() first where the difference matters.
const QxDimension& QxDimensionCollection::getDimension(unsigned long position) const {
    return position < m_dimensions.size() ? m_dimensions[position] : getAbsentDimension();
}

// Scans the entries by type and leaves the collection unchanged when that type is present.
bool QxDimensionCollection::addDimension(const QxDimension& dimension) {
    const auto hasSameType = [&](const QxDimension& entry) { return entry.getType() == dimension.getType(); };
    if (std::any_of(m_dimensions.begin(), m_dimensions.end(), hasSameType))
        return false;
    m_dimensions.push_back(dimension);
    return true;
}

// Replaces an entry but does not append: a position equal to the count is refused.
bool QxDimensionCollection::setDimension(unsigned long position, const QxDimension& dimension) {
    if (position >= m_dimensions.size())
        return false;
    m_dimensions[position] = dimension;
    return true;
}

void QxDimensionCollection::clear() {
    m_dimensions.clear();
}

} // namespace Qorvane
