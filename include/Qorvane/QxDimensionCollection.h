#pragma once

#include <Qorvane/QxDimension.h>

#include <vector>

namespace Qorvane {

/// An ordered list of axes, with which a host describes a pixel buffer of its own.
class QX_API QxDimensionCollection {
public:
    QxDimensionCollection();
    QxDimensionCollection(const QxDimensionCollection& other);
    QxDimensionCollection& operator=(const QxDimensionCollection&) = delete;
    virtual ~QxDimensionCollection();

    bool isEmpty() const;
    unsigned long getNumDimensions() const;

    /// The axis at `position`, valid until the list changes; beyond the end, a `QX_DIM_NONE` axis.
    const QxDimension& getDimension(unsigned long position) const;

    /// Appends a copy. False, with nothing added, when the list holds an axis of that type.
    bool addDimension(const QxDimension& dimension);

    /// Overwrites the axis at `position`, whatever the other axes' types. False beyond the end.
    bool setDimension(unsigned long position, const QxDimension& dimension);

    void clear();

private:
    std::vector<QxDimension> m_dimensions;
};

} // namespace Qorvane
