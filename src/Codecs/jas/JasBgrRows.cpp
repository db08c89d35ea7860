/*
 * Converts between padded rows of blue, green, red and interleaved images. Reading takes one
 * padded row at a time into a buffer and reverses its colours into the image. For writing, a
 * caller gets the reordered rows once from `getBgrRows`, then passes them to `writePaddedRow` for
 * each row, in whatever vertical order its format wants.
 */
#include "Codecs/jas/JasBgrRows.h"

#include "Codecs/jas/JasRawSamples.h"
#include "QxCheckedMath.h"

namespace Qorvane::Jas {
namespace {

void reverseColours(const unsigned char* source, size_t sourceStep, unsigned char* target, size_t numPixels) {
    for (size_t x = 0; x < numPixels; ++x) {
        target[3 * x] = source[sourceStep * x + 2];
        target[3 * x + 1] = source[sourceStep * x + 1];
        target[3 * x + 2] = source[sourceStep * x];
    }
}

} // namespace

JasImagePtr readBgrImage(jas_stream_t& stream, uint32_t width, uint32_t height, uint32_t pixelBytes, size_t alignment) {
    const uint64_t rowBytes = getPaddedRowBytes(width, 8 * pixelBytes, alignment);
    if (saturatedProduct({rowBytes, height}) > stream.remaining())
        return nullptr;
    JasImagePtr image = createColourImage({width, height}, 3);
    if (!image)
        return nullptr;
    std::vector<unsigned char> row(rowBytes);
    for (size_t y = 0; y < height; ++y) {
        if (!stream.read(row.data(), row.size()))
            return nullptr;
        // Starts at byte 0 of a 3-byte pixel, or at byte 1 of a 4-byte one to skip its unused
        // first byte.
        reverseColours(&row[pixelBytes - 3], pixelBytes, image->row(y), width);
    }
    return image;
}

std::optional<ColourRows> getBgrRows(const jas_image_t& image) {
    if (image.component(0).isSigned || image.area().x != 0 || image.area().y != 0)
        return std::nullopt;
    return ColourRows::of(image, ColourRows::Order::Bgr);
}

void writePaddedRow(jas_stream_t& stream, ColourRows& rows, size_t y, uint64_t paddedBytes) {
    const std::span<const unsigned char> samples = rows.row(y);
    writeRawSamples(stream, rows.shape(), samples);
    // These four zero bytes are the most that can be padded, and `paddedBytes` must not be less
    // than the row's samples, or the difference wraps.
    constexpr uint32_t kPadding = 0;
    stream.write(&kPadding, paddedBytes - samples.size());
}

} // namespace Qorvane::Jas
