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

/// Converts the region into `buffer`, which need not be aligned. When the file held fewer rows than
/// the region when the read began, it delivers the rows that it held, leaves the others untouched and
/// answers `QX_ERROR_IO`; it answers that too when the file is cut while it is read. Samples that need
/// no change (stored as read, in the machine's byte order) in whole rows of the section are read
/// straight into a buffer where no row is placed slowly, unless they are floats, or rows in the
/// reverse order, that fill streamingThreshold() (8 MiB) or more. A cut during such a direct read can
/// leave the row that it had reached holding its first bytes, and the rows from there on holding the
/// bytes that the kernel handed over for them, which may be zeros where the cut removed the bytes
/// during the read itself. Rows before the cut are whole, and rows that were cut before they were read
/// are left untouched. All other reads, those floats and reversed rows among them, go through a staging
/// buffer and deliver whole rows only, each once the file's size, asked after its read, showed that
/// the file still held it; but a row longer than 512 KiB of stored samples, which only a byte-swapped
/// header can give, is read in stretches, of which a cut can leave those before it delivered. Each
/// thread keeps a staging buffer of 516 KiB from its first such read on.
using QrMrcRegionReader = QxError (*)(const QrMrcStoredRegion& region, unsigned char* buffer);

/// The reader for that pair of encodings, or null when there is none.
QrMrcRegionReader findMrcRegionReader(QxDataFormat::QxEncodingType stored, QxDataFormat::QxEncodingType read);

} // namespace Qorvane
