#pragma once

#include "ImageReader/private/tiff/TiffLayout.h"
#include "ImageReader/private/tiff/TiffReadPlan.h"

#include <memory>
#include <optional>

namespace Qorvane {

/// A run of rows or columns of the image; `end` is the first one beyond it.
struct TiffSpan {
    uint32_t begin = 0;
    uint32_t end = 0;

    uint32_t size() const { return end - begin; }
};

/// Turns the stored data of a handle's current directory into blocks of samples in the machine's
/// byte order. A block is one plane of a tile, of a strip, or of some rows of strips.
class TiffBlockDecoder {
public:
    /// The decoder that suits a read of `rows`. `isInPlace` tells that the caller's buffer can take
    /// whole decoded rows as they are.
    static std::unique_ptr<TiffBlockDecoder> create(TIFF* tiff, const TiffLayout& layout, const TiffReadPlan& plan,
                                                    TiffSpan rows, bool isInPlace);

    virtual ~TiffBlockDecoder() = default;

    /// The most bytes that `decode` writes.
    virtual uint64_t getBlockBytes() const = 0;

    /// The most bytes that decoding a block yields outside the caller's buffer, libtiff's included.
    virtual uint64_t getDecodedBytes() const { return getBlockBytes(); }

    /// The rows of the block that holds the first of the `wanted` rows. It may hold others, too.
    /// Empty when that row is missing from the file.
    virtual TiffSpan getBlockRows(TiffSpan wanted, uint16_t plane) const = 0;

    /// The pixels in a row of the block whose first column is `left`.
    virtual uint32_t getBlockWidth(uint32_t /*left*/) const { return m_layout.blockWidth; }

    /// Whether blocks had better be decoded straight into the caller's buffer than copied there.
    virtual bool prefersInPlace() const { return false; }

    /// Where the stored block at column `left` and row `top` begins in the file, if its bytes are
    /// the samples that `decode` would deliver, in rows of the layout's `rowBytes`, and lie whole
    /// within the file as it is now. Otherwise nothing, and the block is to be decoded.
    virtual std::optional<uint64_t> locatePlainBlock(uint32_t /*left*/, uint32_t /*top*/, uint16_t /*plane*/) {
        return std::nullopt;
    }

    /// Decodes the block at column `left`. `rows` begin as `getBlockRows` said, and may end earlier.
    [[nodiscard]] virtual bool decode(uint32_t left, TiffSpan rows, uint16_t plane, unsigned char* block) = 0;

protected:
    TiffBlockDecoder(TIFF* tiff, const TiffLayout& layout) : m_tiff(tiff), m_layout(layout) {}

    /// The image's rows that share a strip or tile with `row`.
    TiffSpan getStoredRows(uint32_t row) const;

    /// The same, but empty when the strips or tiles are uncompressed and larger than the whole file.
    TiffSpan getWholeBlockRows(uint32_t row) const;

    TIFF* m_tiff;
    const TiffLayout& m_layout;
};

} // namespace Qorvane
