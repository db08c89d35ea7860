// What each format's encoder writes, and what its options do.

#include "ImageWriter/private/JasPer/JasPerWriterTest.h"

#include <algorithm>

namespace QxTest::Raster {
namespace {

using namespace Qorvane;
using testing::HasSubstr;
using Encoding = JasPerWriterTest;

const Format kGrey16{Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT16};
const Format kSigned16{Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16};
const Format kRgb16{Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT16};
const Format kRgba8{Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT8};

// An image of 96 * 64 * 3 = 18432 bytes. RateBoundsTheSizeOfJpeg2000 counts on that size, since an
// eighth of it is the 2304 bytes it asks for.
Picture colourPhotograph() {
    return {kRgb8, 96, 64, photograph(96, 64, 3)};
}

TEST_F(Encoding, LosslessFormatsGiveThePixelsBackOrWriteNothing) {
    // Names the extensions that can hold each format; the rest must refuse it, and an empty list
    // means that all do. A plain substring search is enough, because each name has three letters
    // and spaces part them.
    const std::pair<Format, std::string_view> holders[] = {
        {kGrey8, "mif pnm bmp ras jp2 jpc pgx"},
        {kGrey16, "mif pnm ras jp2 jpc pgx"},
        {kSigned16, "mif pnm jp2 jpc pgx"},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT8}, "mif pnm jp2 jpc pgx"},
        {{Format::QX_PIXEL_MONO_ALPHA, Format::QX_ENCODING_UINT16}, "mif jp2 jpc"},
        {kRgb8, "mif pnm bmp ras jp2 jpc"},
        {{Format::QX_PIXEL_BGR, Format::QX_ENCODING_INT16}, "mif pnm jp2 jpc"},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT32}, ""},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT64}, ""},
    };
    for (const auto& [format, extensions] : holders) {
        const Picture picture{format};
        for (const std::string extension : {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "pgx"}) {
            SCOPED_TRACE(testing::Message()
                         << extension << ' ' << format.getPixelType() << ' ' << format.getEncodingType());
            if (extensions.find(extension) == std::string_view::npos) {
                EXPECT_EQ(write(extension, picture, {}, QX_ERROR_IO), Bytes());
                continue;
            }
            QxImage& image = open(write(extension, picture));
            EXPECT_EQ(formatName(), extension);
            EXPECT_EQ(image.getWidth(), picture.width);
            EXPECT_EQ(image.getDataFormat().getEncodingType(), format.getEncodingType());
            EXPECT_EQ(readPixels(image), picture.pixels);
        }
    }
}

TEST_F(Encoding, AlphaIsKeptWhereTheFormatHasRoomForIt) {
    const Picture picture{kRgba8};
    // Treats the pixels as an image four bytes wide with a row for each pixel, and keeps its first
    // three columns. That drops the alpha: 91 rows of 4 bytes become 91 of 3, or 273 bytes.
    const Bytes colours = crop(picture.pixels, 4, 1, {0, 0, 3, picture.width * picture.height});
    for (const char* extension : {"mif", "jp2", "jpc"})
        EXPECT_EQ(readPixels(open(write(extension, picture))), picture.pixels) << extension;
    for (const char* extension : {"pnm", "bmp", "ras", "jpg"})
        EXPECT_EQ(write(extension, picture), write(extension, {kRgb8, 13, 7, colours})) << extension;
}

TEST_F(Encoding, BytesAreThoseOfHandBuiltFiles) {
    const Picture rgb{kRgb8, 1, 2, {1, 2, 3, 4, 5, 6}};
    const Picture negative{kSigned16, 2, 1, toBytes<int16_t>({-2, 0x102})};
    EXPECT_EQ(write("pnm", rgb), file("P6\n1 2\n255\n", rgb.pixels));
    EXPECT_EQ(write("pnm", rgb, {{"text", "0"}}), file("P3\n1 2\n255\n1 2 3\n4 5 6\n"));
    // Signed samples go out as decimal text, even without the text option, and a negative maximum
    // marks them as signed.
    EXPECT_EQ(write("pnm", negative), file("P2\n2 1\n-65535\n-2 258\n"));
    // BMP stores rows from the bottom up, blue first, and pads each to a multiple of four bytes.
    EXPECT_EQ(write("bmp", rgb), bmpFile({1, 2}, {}, {6, 5, 4, 0, 3, 2, 1, 0}));
    EXPECT_EQ(write("ras", rgb), rasFile({1, 2, 24}, {}, {3, 2, 1, 0, 6, 5, 4, 0}));
    EXPECT_EQ(write("pgx", negative), file("PG ML - 16 2 1\n", {0xFF, 0xFE, 1, 2}));
    // The signed values are shifted by 32768 to fit an unsigned PGM: -2 becomes 0x7FFE and 258
    // becomes 0x8102. The sgnd=1 records that they were signed.
    EXPECT_EQ(write("mif", negative),
              mifFile({"width=2 height=1 prec=16 sgnd=1"}, {file("P5\n2 1\n65535\n", {0x7F, 0xFE, 0x81, 2})}));
}

// Each command must leave its result in out.pnm. The grep makes its command fail if a line of text
// has 80 characters or more, and the pgx case is first turned into JPEG 2000, which opj_decompress
// can read.
TEST_F(Encoding, OtherProgramsReadTheFiles) {
    const std::string openJpeg = "opj_decompress -o out.pnm -i ";
    const struct {
        std::string extension;
        Format format;
        std::string command;
        WriterOptions options = {};
    } cases[] = {
        {"pnm", kRgb16, "pnmtopnm in.pnm > out.pnm"},
        {"pnm", kRgb16, "! grep -q '.\\{80\\}' in.pnm && pnmtopnm in.pnm > out.pnm", {{"text", "1"}}},
        {"bmp", kGrey8, "bmptopnm in.bmp > out.pnm"},
        {"bmp", kRgb8, "bmptopnm in.bmp > out.pnm"},
        {"ras", kGrey8, "rasttopnm in.ras > out.pnm"},
        {"ras", kRgb8, "rasttopnm in.ras > out.pnm"},
        {"jp2", kRgb16, openJpeg + "in.jp2"},
        {"jpc", kGrey16, openJpeg + "in.jpc"},
        {"pgx", kGrey16, "opj_compress -n 1 -i in.pgx -o in.j2k && " + openJpeg + "in.j2k"},
    };
    for (const auto& c : cases) {
        const Picture picture{c.format};
        const bool isWide = getScalarBytes(c.format.getEncodingType()) == 2;
        // PNM holds 16-bit samples with the high byte first, so the expected bytes are swapped
        // where the host's order differs.
        const Bytes expected = isWide ? toBytes(fromBytes<uint16_t>(picture.pixels), std::endian::big) : picture.pixels;
        const Bytes converted = runTool(c.command, "in." + c.extension, write(c.extension, picture, c.options));
        // The samples end the file, so comparing the tail skips a header whose layout may differ
        // between tools.
        EXPECT_EQ(tail(converted, expected.size()), expected) << c.command;
    }
}

TEST_F(Encoding, JpegIsThatOfCjpegAtTheSameQuality) {
    // Pairs the option's text with the quality that cjpeg needs for the same bytes. The numbers 0
    // and 250 are brought into the range 1 to 100; a negative number or a word gives 75, libjpeg's
    // usual default.
    const std::pair<const char*, std::string> qualities[] = {
        {"30", "30"}, {"0", "1"}, {"250", "100"}, {"-5", "75"}, {"high", "75"}};
    for (const Picture& picture : {colourPhotograph(), Picture{kGrey8}}) {
        const Bytes pnm = write("pnm", picture);
        EXPECT_EQ(write("jpg", picture), runTool("cjpeg in > out.pnm", "in", pnm));
        for (const auto& [text, quality] : qualities) {
            // Baseline matters at low quality: at 1 the tables are scaled by 50, so an entry of 16
            // would become 800, which -baseline caps at 255. The unknown option must change
            // nothing.
            EXPECT_EQ(write("jpg", picture, {{"quality", text}, {"unknown", "1"}}),
                      runTool("cjpeg -baseline -quality " + quality + " in > out.pnm", "in", pnm))
                << text;
        }
    }
}

TEST_F(Encoding, LosslessJpeg2000OptionsReachTheCodeStream) {
    // Pairs options with text that opj_dump must print. An image of 96 by 64 in tiles of 40 by 10
    // needs 3 by 7 of them; a tile height left out takes the whole height. Sizes round down to a
    // power of two: 20 becomes 2^4, and a precinct width of 100 becomes 2^6. Style flags add up,
    // so lazy (1), termall (4) and segsym (0x20) give 0x25.
    const std::pair<WriterOptions, const char*> cases[] = {
        {{}, "numresolutions=6"},
        {{}, "mct=1"},
        {{{"nomct", ""}}, "mct=0"},
        {{{"numrlvls", "3"}}, "numresolutions=3"},
        {{{"tilewidth", "40"}, {"tileheight", "10"}}, "tw=3, th=7"},
        {{{"tilewidth", "40"}}, "tw=3, th=1"},
        {{{"imgareatlx", "7"}, {"imgareatly", "5"}}, "x0=7, y0=5"},
        {{{"imgareatlx", "7"}, {"tilegrdtlx", "2"}, {"tilewidth", "33"}}, "tx0=2, ty0=0"},
        {{{"prg", "pcrl"}}, "prg=0x3"},
        {{{"prg", "other"}, {"mode", "other"}}, "qmfbid=1"},
        {{{"cblkwidth", "20"}}, "cblkw=2^4"},
        {{{"prcwidth", "100"}, {"numrlvls", "2"}}, "(w,h)=(6,15) (6,15)"},
        {{{"sop", "1"}, {"eph", "1"}}, "csty=0x6"},
        {{{"lazy", "1"}, {"termall", "1"}, {"segsym", "1"}}, "cblksty=0x25"},
        {{{"resetprob", "1"}, {"vcausal", "1"}, {"pterm", "1"}}, "cblksty=0x1a"},
        {{{"numgbits", "4"}}, "numgbits=4"},
        {{{"ilyrrates", "0.05,2000B"}}, "numlayers=3"},
        {{{"rate", "1"}}, "numlayers=1"},
    };
    const Picture picture = colourPhotograph();
    for (const auto& [options, expected] : cases) {
        const Bytes bytes = write("jp2", picture, options);
        EXPECT_THAT(runCommand("opj_dump -i " + m_directory.write("in.jp2", bytes)), HasSubstr(expected));
        EXPECT_EQ(readPixels(open(bytes)), picture.pixels) << expected;
    }
}

/// Red and green in the signs of the 5/3 low-pass filter, which gives its largest coefficient.
Picture harshestColours() {
    Picture picture{kRgb8, 5, 5, {}};
    for (size_t i = 0; i < 25; ++i) {
        // The filter's weights have the signs - + + + -, so columns and rows 0 and 4 count as
        // negative. Red marks equal signs: row 0 is red, green, green, green, red, and row 1 the
        // reverse.
        const bool isRed = (i % 5 % 4 == 0) == (i / 5 % 4 == 0);
        appendBytes(picture.pixels, isRed ? Bytes{255, 0, 0} : Bytes{0, 255, 0});
    }
    return picture;
}

TEST_F(Encoding, Jpeg2000StaysLosslessWhereOpenJpegAloneWouldNot) {
    // Thin tiles come first: 36 columns in tiles of 33 leave 3, and 67 by 10 in tiles of 22 by 9
    // leaves one column and one row. In the second case the image starts at 33 on the grid, so its
    // first tile gets just columns 33 to 35.
    const std::pair<Picture, WriterOptions> cases[] = {
        {{kRgb8, 36, 60}, {{"tilewidth", "33"}}},
        {{kRgb8, 36, 60}, {{"tilewidth", "36"}, {"imgareatlx", "33"}, {"tilegrdtlx", "0"}}},
        {{kGrey16, 67, 10}, {{"tilewidth", "22"}, {"tileheight", "9"}}},
        {harshestColours(), {{"numrlvls", "2"}}},
        {{kRgb8, 36, 60}, {{"numgbits", "0"}}},
        {{kRgb8}, {{"termall", "1"}, {"sop", "1"}, {"prcwidth", "2"}}},
        {{kRgb16}, {{"termall", "1"}, {"prcwidth", "2"}, {"prcheight", "2"}}},
    };
    for (const auto& [picture, options] : cases)
        EXPECT_EQ(readPixels(open(write("jpc", picture, options))), picture.pixels) << options.begin()->first;
}

TEST_F(Encoding, RateBoundsTheSizeOfJpeg2000) {
    const Picture picture = colourPhotograph();
    for (const std::string mode : {"int", "real"}) {
        for (const char* rate : {"0.125", "2304B"}) {
            const Bytes bytes = write("jpc", picture, {{"rate", rate}, {"mode", mode}});
            EXPECT_NEAR(static_cast<double>(bytes.size()), 2304, 100) << mode << ' ' << rate;
            EXPECT_THAT(runCommand("opj_dump -i " + m_directory.write("in.j2k", bytes)),
                        HasSubstr(mode == "real" ? "qmfbid=0" : "qmfbid=1"));
            const Bytes decoded = readPixels(open(bytes));
            const auto isNear = [](int a, int b) { return std::abs(a - b) <= 20; };
            EXPECT_TRUE(std::ranges::equal(decoded, picture.pixels, isNear));
        }
    }
}

TEST_F(Encoding, RealWaveletKeepsTheValuesOfThinEdgeTiles) {
    // One column or one row is left for the last tile. In a flat picture a wrong scale there would
    // show as a value other than 20.
    const Picture flat{kGrey8, 41, 32, Bytes(size_t{41} * 32, 20)};
    const WriterOptions cases[] = {{{"tilewidth", "40"}}, {{"tileheight", "31"}}};
    for (WriterOptions options : cases) {
        // A rate has to go with mode real, which is refused on its own, as RefusalsWriteNothing
        // shows.
        options.insert({{"mode", "real"}, {"rate", "1"}});
        EXPECT_EQ(readPixels(open(write("jpc", flat, options))), flat.pixels);
    }
}

TEST_F(Encoding, RefusalsWriteNothing) {
    // Several values lie just past a limit of JPEG 2000: 33 resolutions, precincts of 2^15, and 7
    // guard bits. Layer rates must rise, and the final rate may not lie below them.
    const std::pair<const char*, WriterOptions> cases[] = {
        {"jp2", {{"rate", "0"}}},
        {"jp2", {{"rate", "half"}}},
        {"jp2", {{"mode", "real"}}},
        {"jp2", {{"numrlvls", "34"}}},
        {"jp2", {{"cblkwidth", "128"}}},
        {"jp2", {{"cblkheight", "3"}}},
        {"jp2", {{"prcwidth", "1"}}},
        {"jp2", {{"prcheight", "65536"}}},
        {"jp2", {{"numgbits", "8"}}},
        {"jp2", {{"tilegrdtlx", "1"}}},
        {"jp2", {{"tilewidth", "-4"}}},
        {"jp2", {{"imgareatlx", "99999999999999999999"}}},
        {"jp2", {{"ilyrrates", "0.2,0.1"}}},
        {"jp2", {{"ilyrrates", "0.2"}, {"rate", "0.1"}}},
        {"pnm", {{"-x", "1"}}},
        {"jpg", {{"-x", "1"}}},
    };
    for (const auto& [extension, options] : cases) {
        SCOPED_TRACE(options.begin()->first + '=' + options.begin()->second);
        EXPECT_EQ(write(extension, {kRgb8}, options, QX_ERROR_IO), Bytes());
    }
    EXPECT_EQ(write("jpg", {kGrey16}, {}, QX_ERROR_IO), Bytes());
    EXPECT_EQ(write("jpg", {kGrey8, 70000, 1}, {}, QX_ERROR_IO), Bytes()) << "refused by libjpeg itself";
}

} // namespace
} // namespace QxTest::Raster
