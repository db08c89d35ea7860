#pragma once

#include "QxRgbPalette.h"

namespace Qorvane {

/// The module's colour table. No DM image has one.
class QrPaletteGatan : public QxRgbPalette {
public:
    using QxRgbPalette::QxRgbPalette;
};

} // namespace Qorvane
