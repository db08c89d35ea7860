#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxUncopyable.h>

namespace Qorvane {

/// The colour table of an image, which owns it.
class QX_API QxPalette : public QxUncopyable {
public:
    ~QxPalette() override;

    /// The layout of the values; RGB of `QX_ENCODING_UINT16` in the built-in palettes.
    virtual const QxDataFormat& getValuesDataFormat() const = 0;

    /// The number of values, not of colours: three for each colour in the built-in palettes.
    virtual unsigned long getNumEntries() const = 0;

    /// The values, colour after colour; valid as long as the palette.
    virtual const unsigned short* getValues() const = 0;
};

} // namespace Qorvane
