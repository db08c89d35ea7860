#pragma once

#include <Qorvane/QxPalette.h>

#include <vector>

namespace Qorvane {

/// The colour table behind every module's own palette class: red, green and blue of 16 bits each.
class QxRgbPalette : public QxPalette {
public:
    /// All black.
    explicit QxRgbPalette(size_t nbColours) : m_values(kValuesPerColour * nbColours) {}
    QxRgbPalette(const QxRgbPalette& other) : QxPalette(), m_values(other.m_values) {}

    const QxDataFormat& getValuesDataFormat() const override { return m_valuesDataFormat; }
    unsigned long getNumEntries() const override { return m_values.size(); }
    const unsigned short* getValues() const override { return m_values.data(); }

    /// False, with nothing stored, when there is no colour `index`.
    bool setOneValue(size_t index, unsigned short red, unsigned short green, unsigned short blue) {
        if (index >= m_values.size() / kValuesPerColour)
            return false;
        unsigned short* colour = &m_values[kValuesPerColour * index];
        colour[0] = red;
        colour[1] = green;
        colour[2] = blue;
        return true;
    }

private:
    static constexpr size_t kValuesPerColour = 3;

    QxDataFormat m_valuesDataFormat{QxDataFormat::QX_PIXEL_RGB, QxDataFormat::QX_ENCODING_UINT16};
    std::vector<unsigned short> m_values;
};

} // namespace Qorvane
