/*
 * Builds small image files byte by byte, or with libjpeg and the JPEG 2000 fixtures, and pairs the
 * hand-built ones with the samples they decode to. The header builders put fixed fields before the
 * palette and rows they are given; the tables for each format call them, knownImages gathers the
 * tables, and jasperSamples adds JPEG and JPEG 2000 files. Expected samples are written out, not
 * computed, so a change to a file's bytes needs a matching change to its list. No file may end in
 * a spare byte, since a test cuts them byte by byte.
 */
#include "ImageReader/private/JasPer/JasPerFixtures.h"

#include "Codecs/openjpeg/Jpeg2000Fixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace QxTest::Raster {
namespace {

using Format = Qorvane::QxDataFormat;
constexpr auto kU8 = Format::QX_ENCODING_UINT8;
constexpr auto kU16 = Format::QX_ENCODING_UINT16;
constexpr auto kU32 = Format::QX_ENCODING_UINT32;
constexpr auto kI8 = Format::QX_ENCODING_INT8;
constexpr auto kI16 = Format::QX_ENCODING_INT16;
constexpr auto kI32 = Format::QX_ENCODING_INT32;
constexpr auto kI64 = Format::QX_ENCODING_INT64;

// A set bit is black in PBM, so bits come out inverted: 101 gives 0, 1, 0. A negative maximum
// marks signed samples. One whitespace character ends a binary header, so the newline and # after
// it in comments.pnm are the samples 10 and 35. In masked.pnm a maximum of 100 needs 7 bits, and
// 0x85 loses its top bit to become 5.
std::vector<KnownImage> pnmImages() {
    return {
        {"bits-text.pnm", file("P1\n3 2\n10 1#x\n001"), 3, 1, kU8, {0, 1, 0, 1, 1, 0}},
        {"bits.pnm", file("P4 9 1\n", {0b10100000, 0b11111111}), 9, 1, kU8, {0, 1, 0, 1, 1, 1, 1, 1, 0}},
        {"signed-text.pnm", file("P2 2 2 -255\n-128 127\n-1 +5\n"), 2, 1, kI8, {-128, 127, -1, 5}},
        {"rgb-text.pnm", file("P3 1 2 1000 1 2 3\t999\r\n0 256 "), 1, 3, kU16, {1, 2, 3, 999, 0, 256}},
        {"comments.pnm", file("P5#a\n2 #b\n1\n255\n", {'\n', '#'}), 2, 1, kU8, {10, 35}},
        {"masked.pnm", file("P5 2 1 100\n", {100, 0x85}), 2, 1, kU8, {100, 5}},
        {"rgb16.pnm", file("P6 1 1 65535\n", {1, 2, 0xFF, 0, 0, 7}), 1, 3, kU16, {0x102, 0xFF00, 7}},
    };
}

// ML stores the high byte first and LM the low byte, and 20 bits take three bytes. Bits above the
// precision are dropped before the sign is applied: F0 01 at 12 bits is 1, 08 00 signed is -2048,
// and 7F FF FF FE at 31 bits is -2.
std::vector<KnownImage> pgxImages() {
    return {
        {"grey12.pgx", file("PG ML + 12 2 1\n", {0x0A, 0xBC, 0xF0, 1}), 2, 1, kU16, {0xABC, 1}},
        {"signed12.pgx", file("PG ML -12 1 3\n", {0x0F, 0xFF, 8, 0, 7, 0xFF}), 1, 1, kI16, {-1, -2048, 2047}},
        {"signed4.pgx", file("PG LM #c\n - 4 2 1 ", {0x0F, 7}), 2, 1, kI8, {-1, 7}},
        {"little20.pgx", file("PG LM 20 2 1\n", {1, 2, 3, 0xFF, 0xFF, 0xFF}), 2, 1, kU32, {0x30201, 0xFFFFF}},
        {"signed24.pgx", file("PG ML - 24 2 1\n", {1, 2, 3, 0x80, 0, 0}), 2, 1, kI32, {0x10203, -0x800000}},
        {"signed31.pgx", file("PG ML - 31 1 1\n", {0x7F, 0xFF, 0xFF, 0xFE}), 1, 1, kI32, {-2}},
    };
}

std::vector<KnownImage> bmpImages() {
    // Pixels are stored blue first and each row is padded to 4 bytes. A positive height means that
    // the bottom row comes first, so the same bytes give two different pictures below.
    const Bytes bgrRows{3, 2, 1, 0, 6, 5, 4, 0};
    const Bytes colours{30, 20, 10, 0, 60, 50, 40, 0};
    const Bytes greys{9, 9, 9, 0, 7, 7, 7, 0};
    // Two rows of three indices and a padding byte. Index 5 is beyond the two colours of the
    // palettes and is expected to come out as the value 5 itself.
    const Bytes indices{1, 0, 5, 0, 0, 0, 1, 0};
    const std::vector<int64_t> lookedUp{10, 20, 30, 10, 20, 30, 40, 50, 60, 40, 50, 60, 10, 20, 30, 5, 5, 5};
    return {
        {"bottom-up.bmp", bmpFile({1, 2}, {}, bgrRows), 1, 3, kU8, {4, 5, 6, 1, 2, 3}},
        {"top-down.bmp", bmpFile({1, -2}, {}, bgrRows), 1, 3, kU8, {1, 2, 3, 4, 5, 6}},
        {"palette.bmp", bmpFile({3, 2, 8, 2}, colours, indices), 3, 3, kU8, lookedUp},
        {"uncounted-palette.bmp", bmpFile({3, 2, 8}, greys, indices), 3, 1, kU8, {9, 9, 7, 7, 9, 5}},
        {"no-palette.bmp", bmpFile({3, 2, 8}, {}, indices), 3, 1, kU8, {0, 0, 1, 1, 0, 5}},
    };
}

std::vector<KnownImage> rasImages() {
    // Rows are padded to 2 bytes, and 12-bit samples are packed: AB C1 23 FF F0 holds ABC, 123 and
    // FFF. With 32 bits the unused byte comes first. The map lists the reds, then the greens, then
    // the blues, so 1 4 2 5 3 6 makes colour 1 equal to 4, 5, 6. Set bits are not inverted here,
    // unlike in PBM.
    return {
        {"bits.ras", rasFile({3, 2, 1}, {}, {0b10100000, 0, 0b01011111, 0}), 3, 1, kU8, {1, 0, 1, 0, 1, 0}},
        {"grey12.ras", rasFile({3, 1, 12, 0}, {}, {0xAB, 0xC1, 0x23, 0xFF, 0xF0, 0}), 3, 1, kU16, {0xABC, 0x123, 4095}},
        {"bgr.ras", rasFile({1, 2, 24}, {}, {3, 2, 1, 0, 6, 5, 4, 0}), 1, 3, kU8, {1, 2, 3, 4, 5, 6}},
        {"padded-bgr.ras", rasFile({2, 1, 32}, {}, {9, 3, 2, 1, 9, 6, 5, 4}), 2, 3, kU8, {1, 2, 3, 4, 5, 6}},
        {"palette.ras", rasFile({2, 1, 4}, {1, 4, 2, 5, 3, 6}, {0x10, 0}), 2, 3, kU8, {4, 5, 6, 1, 2, 3}},
        {"unused-map.ras", rasFile({.width = 2, .mapType = 0}, {9, 9, 9}, {1, 2}), 2, 1, kU8, {1, 2}},
        {"grey-palette.ras", rasFile({2, 1, 1}, {255, 0, 255, 0, 255, 0}, {0x80, 0}), 2, 1, kU8, {0, 255}},
    };
}

std::vector<KnownImage> mifImages() {
    const Bytes plane = file("P5 2 1 255\n", {0, 255});
    const std::string u8 = "width=2 height=1 prec=8 sgnd=0";
    const std::string i8 = "width=2 height=1 prec=8 sgnd=1";
    // Exercises what the header may contain: a blank line, a note, a line continued by a
    // backslash, and a component without size or precision, which the embedded file has to supply.
    const Bytes loose = file("MIF\n\n# note\ncomponent sampperx=1 \\\nsamppery=1 colour=red\nend\n", plane);
    const Bytes larger = bmpFile({2, -2}, {}, {0, 0, 7, 0, 0, 8, 0, 0, 0, 0, 9, 0, 0, 9, 0, 0});
    // In {5, i8} the 5 can't become a string, so it is a count and makes five copies. Unsigned
    // data in a signed component is shifted by half its range, so 0 becomes -128 and 255 becomes
    // 127. Mixed signs need a wider signed type: 0 to 255 and -128 to 127 meet in INT16. In
    // nested.mif a component of 2 by 1 takes the first row of the first channel of a larger file,
    // 7 and 8.
    return {
        {"loose.mif", loose, 2, 1, kU8, {0, 255}},
        {"five.mif", mifFile({5, i8}, {5, plane}), 2, 5, kI8, {-128, -128, -128, -128, -128, 127, 127, 127, 127, 127}},
        {"mixed-signs.mif", mifFile({u8, i8}, {plane, plane}), 2, 2, kI16, {0, -128, 255, 127}},
        {"mixed-widths.mif", mifFile({u8, u8, "prec=9"}, {3, plane}), 2, 3, kU16, {0, 0, 0, 255, 255, 255}},
        {"wide.mif", mifFile({"prec=64 sgnd=1"}, {plane}), 2, 1, kI64, {INT64_MIN, INT64_MIN + 255}},
        {"nested.mif", mifFile({u8, u8}, {larger, loose}), 2, 2, kU8, {7, 0, 8, 255}},
    };
}

} // namespace

Bytes file(std::string_view text, const Bytes& bytes) {
    return join({Bytes(text.begin(), text.end()), bytes});
}

Bytes join(const std::vector<Bytes>& pieces) {
    Bytes bytes;
    for (const Bytes& piece : pieces)
        appendBytes(bytes, piece);
    return bytes;
}

// Nothing is checked against the header, so tests can describe files that contradict themselves.
// Rows and palette must arrive padded and in file order.
Bytes bmpFile(const Bmp& header, const Bytes& palette, const Bytes& rows) {
    constexpr auto kOrder = std::endian::little;
    // The two headers take 14 + 40 = 54 bytes and the palette follows them, so two colours of 4
    // bytes put the pixels at 62.
    const auto offset = static_cast<uint32_t>(54 + palette.size());
    const auto size = static_cast<uint32_t>(rows.size());
    return join({file("BM"), toBytes<uint32_t>({offset + size, 0, offset, 40}, kOrder),
                 toBytes<int32_t>({header.width, header.height}, kOrder), toBytes<uint16_t>({1, header.depth}, kOrder),
                 toBytes<uint32_t>({header.compression, size, 0, 0, header.coloursUsed, 0}, kOrder), palette, rows});
}

Bytes rasFile(const Ras& header, const Bytes& map, const Bytes& rows) {
    const std::vector<uint32_t> words{0x59A66A95,
                                      header.width,
                                      header.height,
                                      header.depth,
                                      static_cast<uint32_t>(rows.size()),
                                      header.type,
                                      map.empty() ? 0U : header.mapType,
                                      static_cast<uint32_t>(map.size())};
    return join({toBytes(words, std::endian::big), map, rows});
}

Bytes mifFile(const std::vector<std::string>& components, const std::vector<Bytes>& embedded) {
    std::string header = "MIF\n";
    for (const std::string& attributes : components)
        header.append("component tlx=0 tly=0 sampperx=1 samppery=1 ").append(attributes).append("\n");
    return file(header + "end\n", join(embedded));
}

Bytes photograph(size_t width, size_t height, size_t components) {
    Bytes pixels = noise(width * height * components);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t x = i / components % width;
        const size_t y = i / components / width;
        // The sum stays within a byte for up to four components: 99 + 79 + 45 + 15 = 238. Integer
        // division keeps the slopes below 100 and 80.
        pixels[i] =
            static_cast<unsigned char>(100 * x / width + 80 * y / height + 15 * (i % components) + pixels[i] % 16);
    }
    return pixels;
}

// The pixels must hold width * height * components bytes, as rows are taken from them without a
// check.
Bytes jpegFile(const Jpeg& header, const Bytes& pixels) {
    jpeg_error_mgr errors{};
    jpeg_compress_struct codec{};
    // The error handler has to be in place before the codec is created, since creation may already
    // report through it.
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    // Given a null pointer, libjpeg allocates the buffer and replaces it as the data grows. The
    // caller frees it, and pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&codec, &output, &size);
    codec.image_width = header.width;
    codec.image_height = header.height;
    codec.input_components = header.components;
    codec.in_color_space = header.components == 1 ? JCS_GRAYSCALE : header.components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space, so this comes after it is set, and before the
    // progression, which it would otherwise reset.
    jpeg_set_defaults(&codec);
    if (header.isProgressive)
        jpeg_simple_progression(&codec);
    jpeg_start_compress(&codec, TRUE);
    for (size_t y = 0; y < header.height; ++y) {
        // The library takes rows through a non-const pointer but only reads them.
        auto* row = const_cast<unsigned char*>(&pixels[y * header.width * header.components]);
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    Bytes bytes(output, output + size);
    std::free(output);
    return bytes;
}

Bytes jpegFile(const Jpeg& header) {
    return jpegFile(header, photograph(header.width, header.height, header.components));
}

std::vector<KnownImage> knownImages() {
    std::vector<KnownImage> all;
    for (const auto& images : {pnmImages(), pgxImages(), bmpImages(), rasImages(), mifImages()})
        all.insert(all.end(), images.begin(), images.end());
    return all;
}

} // namespace QxTest::Raster

std::vector<QxTest::SampleFile> QxTest::jasperSamples() {
    // By their usual extensions the JPEG 2000 files would go to the ERDAS module.
    const J2k::Picture colour{.planes = J2k::planes(3), .width = 13, .height = 7, .tileSize = 8};
    const J2k::Picture subsampled{.planes = {{}, {8, false, 2, 2}, {8, false, 2, 2}}, .width = 13, .height = 7};
    std::vector<SampleFile> samples{
        {"rgb.jpg", Raster::jpegFile({})},
        {"progressive-grey.jpg", Raster::jpegFile({.components = 1, .isProgressive = true})},
        {"tiled-jp2.dat", J2k::container(colour, {J2k::colourBox(J2k::kSrgb)})},
        {"subsampled-jp2.dat", J2k::container(subsampled, {J2k::colourBox(J2k::kSycc)})},
        {"grey-jpc.dat", J2k::codeStream({.width = 13, .height = 7})},
    };
    for (const Raster::KnownImage& image : Raster::knownImages())
        samples.push_back({image.name, image.bytes});
    return samples;
}
