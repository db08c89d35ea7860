#pragma once

#include "Codecs/jas/JasColour.h"
#include "Codecs/jas/JasStream.h"

// The padded rows of "bmp" and "ras" files, whose colours are stored as blue, green, red.

namespace Qorvane::Jas {

/// Reads an 8-bit RGB image from rows padded to a multiple of `alignment` bytes. A pixel takes 3
/// bytes, or 4 of which the first is ignored. Null when the stream is too short, which is found out
/// before memory is taken.
JasImagePtr readBgrImage(jas_stream_t& stream, uint32_t width, uint32_t height, uint32_t pixelBytes, size_t alignment);

/// The rows to write; nothing for what neither format can express: signed samples, or an origin.
std::optional<ColourRows> getBgrRows(const jas_image_t& image);

/// Writes a row of 8- or 16-bit samples, and zeros up to `paddedBytes`.
void writePaddedRow(jas_stream_t& stream, ColourRows& rows, size_t y, uint64_t paddedBytes);

} // namespace Qorvane::Jas
