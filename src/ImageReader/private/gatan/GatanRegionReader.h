#pragma once

#include "ImageReader/private/gatan/GatanFct.h"

#include <cstdint>

namespace Qorvane {

/// The indices from `first` to `last`, both included.
struct GatanRange {
    int first;
    int last;

    bool isEmpty() const { return first > last; }
    bool isInside(int size) const { return first >= 0 && first <= last && last < size; }
    uint64_t getCount() const { return static_cast<uint64_t>(last - first) + 1; }
};

struct GatanBox {
    GatanRange x;
    GatanRange y;
    GatanRange z;
};

/// Does the work of `QpGatanReadArea`.
[[nodiscard]] GatanResult readGatanRegion(GatanImage& file, const GatanBox& box, const QxDataFormat& requested,
                                          unsigned char* buffer);

} // namespace Qorvane
