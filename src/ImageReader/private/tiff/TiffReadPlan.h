#pragma once

#include "ImageReader/private/tiff/TiffLayout.h"

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxError.h>

namespace Qorvane {

/// The way from a directory's stored samples to a requested format, settled before anything is read.
struct TiffReadPlan {
    static constexpr unsigned kMostPlanes = 4;

    /// libtiff's RGBA interface works out the colours; otherwise the samples are taken as stored.
    bool usesRgbaInterface = false;

    /// The stored planes that are decoded together.
    unsigned numPlanes = 1;

    /// Whether those are the requested channel's plane. If not, all channels have the same pixels.
    bool followsChannel = false;

    /// The steps between decoding and conversion, in this order.
    bool interleavesPlanes = false;
    bool convertsInks = false;

    /// The `QxBufferType` sets that the converter is given.
    uint32_t sourceType = 0;
    uint32_t destinationType = 0;
    bool isInverted = false;

    /// How many of the converter's pixels make one of the image. A colour space that the converter
    /// does not know passes through it as a wider grey image.
    unsigned samplesPerColumn = 1;

    /// Whether the decoded bytes are already those to deliver.
    bool isVerbatim(const TiffLayout& layout) const;
};

/// Fills in `plan`, or answers why `stored` cannot be delivered as `requested`.
[[nodiscard]] QxError planRead(TIFF* tiff, const TiffLayout& layout, const QxDataFormat& stored,
                               const QxDataFormat& requested, TiffReadPlan& plan);

} // namespace Qorvane
