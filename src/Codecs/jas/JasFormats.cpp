#include "Codecs/jas/JasFormats.h"

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasText.h"

#include <array>
#include <atomic>

namespace Qorvane {
namespace {

/// A format is recognised by at most so many of a file's first bytes.
constexpr size_t kHeadBytes = 16;

struct Format {
    std::string_view name;
    bool (*recognises)(std::string_view head);
    JasImagePtr (*decode)(jas_stream_t&);
    bool (*encode)(const jas_image_t&, jas_stream_t&, const Jas::Options&);
};

bool isPnm(std::string_view head) {
    return head.size() >= 2 && head[0] == 'P' && Jas::isDigit(head[1]);
}

bool isJp2(std::string_view head) {
    return head.size() == kHeadBytes && head.substr(4, 4) == "jP  ";
}

constexpr std::array<Format, 8> kFormats{{
    {"mif", [](std::string_view head) { return head.starts_with("MIF\n"); }, Jas::decodeMif, Jas::encodeMif},
    {"pnm", isPnm, Jas::decodePnm, Jas::encodePnm},
    {"bmp", [](std::string_view head) { return head.starts_with("BM"); }, Jas::decodeBmp, Jas::encodeBmp},
    {"ras", [](std::string_view head) { return head.starts_with("\x59\xA6\x6A\x95"); }, Jas::decodeRas, Jas::encodeRas},
    {"jp2", isJp2, Jas::decodeJpeg2000, Jas::encodeJp2},
    {"jpc", [](std::string_view head) { return head.starts_with("\xFF\x4F"); }, Jas::decodeJpeg2000, Jas::encodeJpc},
    {"jpg", [](std::string_view head) { return head.starts_with("\xFF\xD8"); }, Jas::decodeJpg, Jas::encodeJpg},
    {"pgx", [](std::string_view head) { return head.starts_with("PG"); }, Jas::decodePgx, Jas::encodePgx},
}};

/// How many of `kFormats` are known: all or none.
std::atomic<int> s_numFormats = 0;

const Format* getFormat(int id) {
    return id >= 0 && id < s_numFormats ? &kFormats[static_cast<size_t>(id)] : nullptr;
}

template <class Predicate>
int findFormat(Predicate matches) {
    for (int id = 0; const Format* format = getFormat(id); ++id) {
        if (matches(*format))
            return id;
    }
    return kJasNoFormat;
}

/// An MRC file starts with its width, height and depth, and a width such as 13648 ("P5") spells a
/// two-byte signature. No valid file of the formats here has zeros in bytes 2 and 3 unless it is a
/// bitmap, whose bytes 8 and 9 are zero as well.
bool startsWithExtents(std::string_view head) {
    constexpr std::string_view kZeros("\0\0", 2);
    return head.size() == kHeadBytes && head.substr(2, 2) == kZeros && head.substr(8, 2) != kZeros;
}

} // namespace

void jas_init() {
    s_numFormats = static_cast<int>(kFormats.size());
}

void jas_cleanup() {
    s_numFormats = 0;
}

int jas_image_getfmt(jas_stream_t* stream) {
    std::array<char, kHeadBytes> bytes{};
    const std::string_view head(bytes.data(), stream->peek(bytes.data(), bytes.size()));
    if (startsWithExtents(head))
        return kJasNoFormat;
    return findFormat([&](const Format& format) { return format.recognises(head); });
}

int jas_image_strtofmt(const char* name) {
    return findFormat([&](const Format& format) { return name && format.name == name; });
}

const char* jas_image_fmttostr(int format) {
    const Format* const found = getFormat(format);
    return found ? found->name.data() : nullptr;
}

JasImagePtr jas_image_decode(jas_stream_t* stream, int format) {
    const Format* const found = getFormat(format);
    return found ? found->decode(*stream) : nullptr;
}

bool jas_image_encode(const jas_image_t* image, jas_stream_t* stream, int format, std::string_view options) {
    const Format* const found = getFormat(format);
    if (!found || image->numComponents() == 0)
        return false;
    return found->encode(*image, *stream, Jas::Options(options)) && !stream->hasWriteFailed();
}

} // namespace Qorvane
