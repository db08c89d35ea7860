/*
 * Runs one OpenJPEG encoder from set-up to finished bytes in memory, where each step starts only
 * if those before it succeeded.
 */
#include "Codecs/openjpeg/Encoder.h"

namespace Qorvane::Jpeg2000 {
namespace {

bool setExtraOptions(const Codec& codec, const std::vector<std::string>& options) {
    std::vector<const char*> texts;
    texts.reserve(options.size() + 1);
    for (const std::string& option : options)
        texts.push_back(option.c_str());
    // OpenJPEG gets no count and reads the texts up to this null, hence the extra place reserved.
    texts.push_back(nullptr);
    return opj_encoder_set_extra_options(codec.get(), texts.data());
}

} // namespace

std::optional<Bytes> encode(Format format, opj_image_t& image, opj_cparameters_t& parameters,
                            const std::vector<std::string>& extraOptions, unsigned threads) {
    Codec codec(opj_create_compress(format == Format::Container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    // The order matters: extra options act on a codec that is already set up, and must come before
    // compression starts.
    if (codec.hasFailed() || !opj_setup_encoder(codec.get(), &parameters, &image) ||
        !setExtraOptions(codec, extraOptions))
        return std::nullopt;
    codec.setThreadCount(threads);

    Bytes file;
    const StreamHandle stream = createWriteStream(file);
    // `&&` stops at the first failure, so a null stream never reaches OpenJPEG.
    const bool isWritten = stream && opj_start_compress(codec.get(), &image, stream.get()) &&
                           opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    if (!isWritten || codec.hasFailed())
        return std::nullopt;
    return file;
}

} // namespace Qorvane::Jpeg2000
