#pragma once

#include "Codecs/jas/JasImage.h"
#include "Codecs/jas/JasOptions.h"

#include <openjpeg.h>

#include <optional>

namespace Qorvane::Jas {

/// What the options of the "jp2" and "jpc" encoders come to in OpenJPEG's terms.
struct Jpeg2000Settings {
    opj_cparameters_t parameters;
    uint32_t left; ///< The image's origin on the reference grid.
    uint32_t top;
    int guardBits;
};

/// The settings for an interleaved image; nothing when an option is refused. docs/formats.md lists them.
std::optional<Jpeg2000Settings> getJpeg2000Settings(const jas_image_t& image, const Options& options);

} // namespace Qorvane::Jas
