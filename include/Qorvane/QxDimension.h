#pragma once

#include <Qorvane/QxExport.h>

namespace Qorvane {

/// One axis of an image: its type, its range of indices and its calibration.
class QX_API QxDimension {
public:
    enum QxDimensionType : int {
        QX_DIM_X = 0, ///< Columns.
        QX_DIM_Y = 1, ///< Rows.
        QX_DIM_Z = 2, ///< Slices.
        QX_DIM_RESERVED_3 = 3,
        QX_DIM_CHANNEL = 4, ///< Samples, bands or components.
        QX_DIM_RESERVED_5 = 5,
        QX_DIM_RESERVED_6 = 6,
        QX_DIM_RESERVED_7 = 7,
        QX_DIM_NONE = 8, ///< No axis; never part of a region.
    };

    enum QxDimensionUnits : int {
        QX_UNIT_NONE = 0,
        QX_UNIT_INCH = 1,
        QX_UNIT_NANOMETER = 2,
        QX_UNIT_MICROMETER = 3,
        QX_UNIT_MILLIMETER = 4,
        QX_UNIT_CENTIMETER = 5,
        QX_UNIT_METER = 6,
        QX_UNIT_HECTOMETER = 7,
        QX_UNIT_KILOMETER = 8,
        QX_UNIT_MILLISECOND = 9,
        QX_UNIT_SECOND = 10,
        QX_UNIT_MINUTE = 11,
        QX_UNIT_HOUR = 12,
    };

    /// Stores all values unchecked. Both indices are inclusive.
    QxDimension(QxDimensionType type, QxDimensionUnits units, unsigned long first, unsigned long last,
                double resolution);
    QxDimension(const QxDimension&) = default;
    QxDimension& operator=(const QxDimension&) = default;
    virtual ~QxDimension();

    virtual QxDimensionType getType() const;

    /// Writes the first and the last index, both inclusive, and answers true.
    virtual bool getRange(unsigned long& first, unsigned long& last) const;
    virtual QxDimensionUnits getResolutionUnits() const;

    /// The resolution in the file format's own sense: pixels per unit in TIFF, units per pixel in DM.
    virtual double getResolution() const;

private:
    QxDimensionType m_type;
    QxDimensionUnits m_units;
    unsigned long m_first;
    unsigned long m_last;
    double m_resolution;
};

} // namespace Qorvane
