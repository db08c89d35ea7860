#pragma once

#include "Codecs/jas/JasImage.h"
#include "Codecs/jas/JasStream.h"

#include <bit>
#include <vector>

// Uncompressed samples, as the small formats store them.

namespace Qorvane::Jas {

/// Reads a grey or RGB image of `count` interleaved components of up to 32 bits. A sample takes as
/// few whole bytes as its precision needs, and the bits above the precision are ignored.
/// Null when the stream is too short, which is found out before memory is taken.
JasImagePtr readRawImage(jas_stream_t& stream, const jas_image_cmptparm_t& shape, size_t count, std::endian order);

/// Reads an unsigned grey image of up to 32 bits whose samples are packed from the high bit of each
/// byte, in rows padded to a multiple of `alignment` bytes. Null as for `readRawImage`.
JasImagePtr readPackedImage(jas_stream_t& stream, const jas_image_cmptparm_t& shape, size_t alignment);

/// The bytes of a row of `width` pixels, padded to a multiple of `alignment`.
uint64_t getPaddedRowBytes(uint32_t width, uint32_t bitsPerPixel, size_t alignment);

/// The largest precision that `writeRawSamples` handles.
inline constexpr unsigned kMostRawBits = 16;

/// Writes samples held as in an image of that shape: big-endian, without bits above the precision.
void writeRawSamples(jas_stream_t& stream, const jas_image_cmptparm_t& shape, std::span<const unsigned char> samples);

} // namespace Qorvane::Jas
