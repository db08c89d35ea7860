#pragma once

#include <Qorvane/QxDataFormat.h>

#include <tiffio.h>

#include <cstdint>

namespace Qorvane {

/// The pixels of one page: rows of interleaved components, without padding.
struct TiffPage {
    uint32_t width;
    uint32_t height;
    QxDataFormat format; ///< Has at least one component.
    unsigned long number;
    const unsigned char* pixels;
};

/// Whether a page can say what pixels of this format are. L, u and v codes are not RGB, and are
/// not written as if they were.
[[nodiscard]] bool canLabelTruly(const QxDataFormat& format);

/// Completes the directory being built, keeping the fields that are set already, and writes it with
/// its pixels. After a failure the handle is of no further use.
[[nodiscard]] bool writeTiffPage(TIFF* tiff, const TiffPage& page);

} // namespace Qorvane
