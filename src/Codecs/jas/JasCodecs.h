#pragma once

#include "Codecs/jas/JasImage.h"
#include "Codecs/jas/JasOptions.h"
#include "Codecs/jas/JasStream.h"

// The codecs behind the format table, under the contracts of `jas_image_decode` and `jas_image_encode`.
// An encoder is given an image with at least one component, and need not look for write errors.

namespace Qorvane::Jas {

JasImagePtr decodeMif(jas_stream_t& stream);
JasImagePtr decodePnm(jas_stream_t& stream);
JasImagePtr decodeBmp(jas_stream_t& stream);
JasImagePtr decodeRas(jas_stream_t& stream);
JasImagePtr decodeJpeg2000(jas_stream_t& stream);
JasImagePtr decodeJpg(jas_stream_t& stream);
JasImagePtr decodePgx(jas_stream_t& stream);

bool encodeMif(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodePnm(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodeBmp(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodeRas(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodeJp2(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodeJpc(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodeJpg(const jas_image_t& image, jas_stream_t& stream, const Options& options);
bool encodePgx(const jas_image_t& image, jas_stream_t& stream, const Options& options);

} // namespace Qorvane::Jas
