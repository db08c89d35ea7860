#pragma once

#include "Codecs/jas/JasImage.h"
#include "Codecs/jas/JasStream.h"

#include <string_view>

// The codec layer behind the JasPer modules: whole images, in the formats "mif", "pnm", "bmp", "ras",
// "jp2", "jpc", "jpg" and "pgx". A format id is a position in that list. The layer keeps no state
// but whether it is started, prints nothing, and never ends the process.

namespace Qorvane {

/// The id that stands for no format.
inline constexpr int kJasNoFormat = -1;

/// Makes the formats known.
void jas_init();

/// Makes them unknown again.
void jas_cleanup();

/// The format of the stream's next bytes, which are not consumed, or `kJasNoFormat`.
int jas_image_getfmt(jas_stream_t* stream);

/// The format of exactly that name, or `kJasNoFormat`. The name may be null.
int jas_image_strtofmt(const char* name);

/// The format's name; null for an unknown id.
const char* jas_image_fmttostr(int format);

/// Decodes one image and leaves the stream behind it. Null for corrupt, cut or unsupported data.
JasImagePtr jas_image_decode(jas_stream_t* stream, int format);

/// Appends the image to the stream. `options` holds words `name` or `name=value` between blanks.
/// False when the format cannot hold the image or an option is refused, which is found out before
/// anything is written, and when writing fails.
[[nodiscard]] bool jas_image_encode(const jas_image_t* image, jas_stream_t* stream, int format,
                                    std::string_view options);

} // namespace Qorvane
