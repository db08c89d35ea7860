// Encodes "jp2" containers and bare "jpc" code streams.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/Jpeg2000Options.h"
#include "Codecs/openjpeg/Encoder.h"

#include <algorithm>

namespace Qorvane::Jas {
namespace {

/// OpenJPEG's block coder works in 32 bits, of which the wavelet and its fractions take their share.
constexpr uint32_t kMostBits = 16;

Jpeg2000::ImageHandle toOpenJpegImage(const jas_image_t& image, const Jpeg2000Settings& settings) {
    const jas_image_cmptparm_t& shape = image.component(0);
    opj_image_cmptparm_t plane{};
    plane.dx = 1;
    plane.dy = 1;
    plane.w = shape.width;
    plane.h = shape.height;
    plane.x0 = settings.left;
    plane.y0 = settings.top;
    plane.prec = shape.precision;
    plane.sgnd = shape.isSigned ? 1 : 0;
    std::vector planes(image.numComponents(), plane);

    // A container that claimed sRGB with fewer than three components would be invalid.
    const OPJ_COLOR_SPACE colourSpace = planes.size() < 3 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
    Jpeg2000::ImageHandle result(opj_image_create(static_cast<OPJ_UINT32>(planes.size()), planes.data(), colourSpace));
    if (!result)
        return nullptr;
    result->x0 = settings.left;
    result->y0 = settings.top;
    result->x1 = settings.left + shape.width;
    result->y1 = settings.top + shape.height;
    for (size_t k = 0; k < planes.size(); ++k) {
        const std::span<OPJ_INT32> values(result->comps[k].data, shape.sampleCount());
        shape.sampleType().visit([&](auto t) { image.samples(k).load<decltype(t)>(values); });
    }
    return result;
}

std::optional<Jpeg2000::Bytes> makeFile(Jpeg2000::Format format, const jas_image_t& image, Jpeg2000Settings settings) {
    const Jpeg2000::ImageHandle source = toOpenJpegImage(image, settings);
    if (!source)
        return std::nullopt;
    return Jpeg2000::encode(format, *source, settings.parameters, {"GUARD_BITS=" + std::to_string(settings.guardBits)});
}

/// Lets a tile that covers the image along an axis reach far beyond it, which changes nothing that is coded.
bool enlargeTile(int& tileSize, int tileOrigin, uint64_t imageEnd) {
    const int64_t enlarged = 4 * std::max<int64_t>(tileSize, 32);
    if (tileOrigin + int64_t{tileSize} < static_cast<int64_t>(imageEnd) || tileOrigin + enlarged > INT32_MAX)
        return false;
    tileSize = static_cast<int>(enlarged);
    return true;
}

/// OpenJPEG sizes its output by a tile's nominal area, and fails when the markers that options add to
/// a small or noisy image exceed that. False when the tiles cannot be made to promise more room.
bool makeRoom(const jas_image_cmptparm_t& shape, Jpeg2000Settings& settings) {
    opj_cparameters_t& parameters = settings.parameters;
    const bool isWider = enlargeTile(parameters.cp_tdx, parameters.cp_tx0, uint64_t{settings.left} + shape.width);
    const bool isHigher = enlargeTile(parameters.cp_tdy, parameters.cp_ty0, uint64_t{settings.top} + shape.height);
    return isWider || isHigher;
}

bool encode(Jpeg2000::Format format, const jas_image_t& image, jas_stream_t& stream, const Options& options) {
    if (!image.isInterleaved() || image.component(0).precision > kMostBits)
        return false;
    std::optional<Jpeg2000Settings> settings = getJpeg2000Settings(image, options);
    if (!settings)
        return false;
    std::optional<Jpeg2000::Bytes> file = makeFile(format, image, *settings);
    if (!file && makeRoom(image.component(0), *settings))
        file = makeFile(format, image, *settings);
    if (file)
        stream.write(*file);
    return file.has_value();
}

} // namespace

bool encodeJp2(const jas_image_t& image, jas_stream_t& stream, const Options& options) {
    return image.colourSpace() != JasColourSpace::Unknown &&
           encode(Jpeg2000::Format::Container, image, stream, options);
}

bool encodeJpc(const jas_image_t& image, jas_stream_t& stream, const Options& options) {
    return encode(Jpeg2000::Format::CodeStream, image, stream, options);
}

} // namespace Qorvane::Jas
