#pragma once

#include "Codecs/openjpeg/ByteSource.h"

#include <openjpeg.h>

#include <memory>

// Owners of OpenJPEG's handles, and its streams over our bytes.

namespace Qorvane::Jpeg2000 {

struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using ImageHandle = std::unique_ptr<opj_image_t, ImageDeleter>;

struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
using StreamHandle = std::unique_ptr<opj_stream_t, StreamDeleter>;

/// A stream that reads `source`, which must outlive it. Null when memory is short.
[[nodiscard]] StreamHandle createReadStream(const ByteSource& source);

/// A stream that writes into `output`, which is empty and must outlive it. Null when memory is short.
[[nodiscard]] StreamHandle createWriteStream(Bytes& output);

/// Owns a decoder or an encoder that prints nothing.
class Codec {
public:
    /// Takes what `opj_create_decompress` or `opj_create_compress` answered, null included.
    explicit Codec(opj_codec_t* codec);
    ~Codec();

    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    opj_codec_t* get() const { return m_codec; }

    /// Works on so many threads, whatever OPJ_NUM_THREADS says; with 1, on the calling thread alone.
    /// They end with the codec.
    void setThreadCount(unsigned threads);

    /// Whether OpenJPEG has reported an error. It carries on after some, and then answers success.
    bool hasFailed() const { return m_hasFailed; }

private:
    opj_codec_t* m_codec;
    bool m_hasFailed;
};

} // namespace Qorvane::Jpeg2000
