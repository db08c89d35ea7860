#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxError.h>

#include <bit>
#include <cstdint>
#include <cstdio>

// The way of an MRC file's samples into the host's buffer.

namespace Qorvane {

/// A rectangle of at least one sample in a file, which may end before the rectangle does.
struct QrMrcStoredRegion {
    FILE* file;
    uint64_t position;  ///< Of the first sample, in bytes.
    uint64_t rowStride; ///< From one row to the next, in bytes.
    size_t width;
    size_t height;
    std::endian byteOrder;
    bool isUpsideDown; ///< The file's first row is the buffer's last.
    uint64_t fileSize; ///< When the read begins. The file may shrink while it goes on.
};

/// Converts the region into `buffer`, which need not be aligned. When the file ends early, or is cut
/// while it is read, it delivers the rows that arrived whole, leaves the others untouched and answers
/// `QX_ERROR_IO`. (A row longer than 256 KiB of stored samples, which only a byte-swapped header can
/// give, is read in stretches: a cut during its read can leave its first stretches delivered.)
using QrMrcRegionReader = QxError (*)(const QrMrcStoredRegion& region, unsigned char* buffer);

/// The reader for that pair of encodings, or null when there is none.
QrMrcRegionReader findMrcRegionReader(QxDataFormat::QxEncodingType stored, QxDataFormat::QxEncodingType read);

} // namespace Qorvane
