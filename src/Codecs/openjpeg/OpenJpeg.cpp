#include "Codecs/openjpeg/OpenJpeg.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace Qorvane::Jpeg2000 {
namespace {

/// Enough for headers. OpenJPEG reads a longer run of data straight into its place.
constexpr size_t kStreamBufferSize = 16384;

/// What a stream function answers at the end of the data or after an error.
constexpr OPJ_SIZE_T kNoBytes = static_cast<OPJ_SIZE_T>(-1);

/// The state of a stream. Its position may lie beyond the end of the data.
template <class Data>
struct Cursor {
    Data& data;
    uint64_t position = 0;

    static Cursor& of(void* userData) { return *static_cast<Cursor*>(userData); }

    static OPJ_BOOL seek(OPJ_OFF_T position, void* userData) noexcept {
        if (position < 0)
            return OPJ_FALSE;
        of(userData).position = static_cast<uint64_t>(position);
        return OPJ_TRUE;
    }

    static OPJ_OFF_T skip(OPJ_OFF_T count, void* userData) noexcept {
        return seek(static_cast<OPJ_OFF_T>(of(userData).position) + count, userData) ? count : -1;
    }

    static void destroy(void* userData) noexcept { delete &of(userData); }
};

template <class Data>
StreamHandle createStream(Data& data, OPJ_BOOL direction) {
    StreamHandle stream(opj_stream_create(kStreamBufferSize, direction));
    if (stream) {
        opj_stream_set_user_data(stream.get(), new Cursor<Data>{data}, Cursor<Data>::destroy);
        opj_stream_set_seek_function(stream.get(), Cursor<Data>::seek);
        opj_stream_set_skip_function(stream.get(), Cursor<Data>::skip);
    }
    return stream;
}

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T size, void* userData) noexcept {
    auto& cursor = Cursor<const ByteSource>::of(userData);
    if (cursor.position >= cursor.data.size())
        return kNoBytes;
    const size_t count = std::min(size, cursor.data.size() - cursor.position);
    if (!cursor.data.read(cursor.position, {static_cast<uint8_t*>(buffer), count}))
        return kNoBytes;
    cursor.position += count;
    return count;
}

OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T size, void* userData) noexcept {
    auto& cursor = Cursor<Bytes>::of(userData);
    try {
        cursor.data.resize(std::max(cursor.data.size(), cursor.position + size));
    } catch (const std::exception&) {
        return kNoBytes;
    }
    std::memcpy(cursor.data.data() + cursor.position, buffer, size);
    cursor.position += size;
    return size;
}

void noteFailure(const char*, void* hasFailed) noexcept {
    *static_cast<bool*>(hasFailed) = true;
}

} // namespace

StreamHandle createReadStream(const ByteSource& source) {
    StreamHandle stream = createStream(source, OPJ_STREAM_READ);
    if (stream) {
        opj_stream_set_user_data_length(stream.get(), source.size());
        opj_stream_set_read_function(stream.get(), readBytes);
    }
    return stream;
}

StreamHandle createWriteStream(Bytes& output) {
    StreamHandle stream = createStream(output, OPJ_STREAM_WRITE);
    if (stream)
        opj_stream_set_write_function(stream.get(), writeBytes);
    return stream;
}

Codec::Codec(opj_codec_t* codec) : m_codec(codec), m_hasFailed(codec == nullptr) {
    // Warnings and progress messages go nowhere unless a handler is set.
    if (m_codec)
        opj_set_error_handler(m_codec, noteFailure, &m_hasFailed);
}

Codec::~Codec() {
    opj_destroy_codec(m_codec);
}

void Codec::setThreadCount(unsigned threads) {
    // OpenJPEG counts the threads that it starts. When it cannot start them, it does without.
    opj_codec_set_threads(m_codec, threads > 1 ? static_cast<int>(threads) : 0);
}

} // namespace Qorvane::Jpeg2000
