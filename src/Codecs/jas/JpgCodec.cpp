// JPEG through libjpeg, whose errors come back here by longjmp instead of ending the process.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasColour.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace Qorvane::Jas {
namespace {

constexpr size_t kBufferBytes = size_t{64} * 1024;
constexpr int kDefaultQuality = 75;

/// Every scan of a progressive file passes over the whole image, however few bytes it takes.
constexpr int kMostScans = 100;

/// Turns libjpeg's errors, and its warnings of damaged data, into a false answer of `run`.
class ErrorTrap : public jpeg_error_mgr {
public:
    ErrorTrap() : jpeg_error_mgr() {
        jpeg_std_error(this);
        error_exit = leave;
        emit_message = onMessage;
    }

    /// An error jumps out of `calls`, which must therefore hold nothing that has a destructor.
    template <class Calls>
    [[nodiscard]] bool run(Calls calls) {
        if (setjmp(m_exit) != 0)
            return false;
        calls();
        return true;
    }

    template <class Codec>
    [[noreturn]] static void leave(Codec* codec) {
        std::longjmp(static_cast<ErrorTrap*>(codec->err)->m_exit, 1);
    }

private:
    /// After most warnings libjpeg would go on with made-up pixels. Two concern only the header.
    static void onMessage(j_common_ptr codec, int level) {
        const int code = codec->err->msg_code;
        if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_NOT_SEQUENTIAL)
            leave(codec);
    }

    std::jmp_buf m_exit{};
};

class Source : public jpeg_source_mgr {
public:
    explicit Source(jas_stream_t& stream) : jpeg_source_mgr(), m_stream(stream), m_buffer(kBufferBytes) {
        init_source = [](j_decompress_ptr) {};
        fill_input_buffer = fill;
        skip_input_data = skip;
        resync_to_restart = jpeg_resync_to_restart;
        term_source = [](j_decompress_ptr codec) { reposition(codec, 0); };
    }

private:
    static boolean fill(j_decompress_ptr codec) {
        auto& self = *static_cast<Source*>(codec->src);
        self.next_input_byte = self.m_buffer.data();
        self.bytes_in_buffer = self.m_stream.readSome(self.m_buffer.data(), self.m_buffer.size());
        if (self.bytes_in_buffer == 0)
            ErrorTrap::leave(codec);
        return TRUE;
    }

    /// Keeps the buffer where it can: a file of many short segments would otherwise refill it for each.
    static void skip(j_decompress_ptr codec, long signedCount) {
        const auto count = static_cast<size_t>(std::max(signedCount, 0L));
        if (count > codec->src->bytes_in_buffer) {
            reposition(codec, count);
        } else {
            codec->src->next_input_byte += count;
            codec->src->bytes_in_buffer -= count;
        }
    }

    /// Empties the buffer and moves the stream to `count` bytes behind what libjpeg has used.
    static void reposition(j_decompress_ptr codec, size_t count) {
        auto& self = *static_cast<Source*>(codec->src);
        const uint64_t used = self.m_stream.position() - self.bytes_in_buffer;
        self.bytes_in_buffer = 0;
        if (!self.m_stream.seek(used + count))
            ErrorTrap::leave(codec);
    }

    jas_stream_t& m_stream;
    std::vector<JOCTET> m_buffer;
};

class Destination : public jpeg_destination_mgr {
public:
    explicit Destination(jas_stream_t& stream) : jpeg_destination_mgr(), m_stream(stream), m_buffer(kBufferBytes) {
        init_destination = [](j_compress_ptr codec) { drain(codec, 0); };
        empty_output_buffer = [](j_compress_ptr codec) { return drain(codec, kBufferBytes); };
        term_destination = [](j_compress_ptr codec) { drain(codec, kBufferBytes - codec->dest->free_in_buffer); };
    }

private:
    static boolean drain(j_compress_ptr codec, size_t count) {
        auto& self = *static_cast<Destination*>(codec->dest);
        self.m_stream.write(self.m_buffer.data(), count);
        self.next_output_byte = self.m_buffer.data();
        self.free_in_buffer = self.m_buffer.size();
        return TRUE;
    }

    jas_stream_t& m_stream;
    std::vector<JOCTET> m_buffer;
};

/// Owns a `jpeg_decompress_struct` or `jpeg_compress_struct`, created or not, and its error trap.
template <class Codec>
struct Session {
    ErrorTrap trap;
    Codec codec{};

    Session() { codec.err = &trap; }
    ~Session() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&codec)); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

void limitScans(j_common_ptr codec) {
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > kMostScans)
        ErrorTrap::leave(codec);
}

/// Null for ink colours, which would pass for RGBA, and for a size that the file cannot justify.
JasImagePtr createImageFor(jpeg_decompress_struct& codec, uint64_t fileSize) {
    if (codec.out_color_space != JCS_GRAYSCALE && codec.out_color_space != JCS_RGB)
        return nullptr;
    const jas_image_cmptparm_t shape{codec.image_width, codec.image_height};
    const auto count = static_cast<size_t>(codec.num_components);
    // With several scans libjpeg also keeps a coefficient for each sample.
    const size_t bytesPerSample = 1 + (jpeg_has_multiple_scans(&codec) ? sizeof(JCOEF) : 0);
    if (!isPlausibleDecodedSize(shape.sampleCount() * count * bytesPerSample, fileSize))
        return nullptr;
    return createColourImage(shape, count);
}

int getQuality(const Options& options) {
    const int64_t quality = parseLeadingInteger(options.find("quality").value_or("")).value_or(-1);
    return quality < 0 ? kDefaultQuality : static_cast<int>(std::clamp<int64_t>(quality, 1, 100));
}

} // namespace

JasImagePtr decodeJpg(jas_stream_t& stream) {
    Source source(stream);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    Session<jpeg_decompress_struct> session;
    jpeg_decompress_struct& codec = session.codec;

    const bool hasHeader = session.trap.run([&] {
        jpeg_create_decompress(&codec);
        codec.src = &source;
        codec.progress = &progress;
        jpeg_read_header(&codec, TRUE);
    });
    JasImagePtr image = hasHeader ? createImageFor(codec, stream.size()) : nullptr;
    if (!image)
        return nullptr;

    const bool hasPixels = session.trap.run([&] {
        jpeg_start_decompress(&codec);
        while (codec.output_scanline < codec.output_height) {
            JSAMPROW row = image->row(codec.output_scanline);
            jpeg_read_scanlines(&codec, &row, 1);
        }
        jpeg_finish_decompress(&codec);
    });
    return hasPixels ? std::move(image) : nullptr;
}

bool encodeJpg(const jas_image_t& image, jas_stream_t& stream, const Options& options) {
    std::optional<ColourRows> rows = ColourRows::of(image);
    if (!rows || rows->shape().precision != 8 || rows->shape().isSigned || !options.isWellFormed())
        return false;
    const int quality = getQuality(options);
    Destination destination(stream);
    Session<jpeg_compress_struct> session;
    jpeg_compress_struct& codec = session.codec;

    return session.trap.run([&] {
        jpeg_create_compress(&codec);
        codec.dest = &destination;
        codec.image_width = rows->shape().width;
        codec.image_height = rows->shape().height;
        codec.input_components = rows->isGrey() ? 1 : 3;
        codec.in_color_space = rows->isGrey() ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&codec);
        jpeg_set_quality(&codec, quality, TRUE);
        jpeg_start_compress(&codec, TRUE);
        while (codec.next_scanline < codec.image_height) {
            // libjpeg only reads the row.
            auto* row = const_cast<JSAMPLE*>(rows->row(codec.next_scanline).data());
            jpeg_write_scanlines(&codec, &row, 1);
        }
        jpeg_finish_compress(&codec);
    });
}

} // namespace Qorvane::Jas
