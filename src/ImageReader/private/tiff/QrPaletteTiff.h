#pragma once

#include "QxRgbPalette.h"

namespace Qorvane {

/// The colour map of a TIFF directory.
class QrPaletteTiff : public QxRgbPalette {
public:
    using QxRgbPalette::QxRgbPalette;
};

} // namespace Qorvane
