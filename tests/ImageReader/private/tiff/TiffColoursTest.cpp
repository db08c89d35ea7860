// Reading as RGB or BGR, with or without alpha.

#include "ImageReader/private/tiff/TiffTestSupport.h"

namespace QxTest {
namespace {

// Opens the file afresh, so that no earlier read can influence the result.
Bytes readColours(const Bytes& file, QxDataFormat::QxPixelType pixelType, QxDataFormat::QxEncodingType encoding) {
    OpenTiff tiff(file);
    EXPECT_EQ(tiff.image().setReadDataFormat({pixelType, encoding}), QX_ERROR_NONE);
    return readWholeAndRegions(tiff.image());
}

// Has libtiff's own tool convert the file to RGBA and reads the result back in its stored format,
// which gives a reference that does not depend on the colour conversion under test. The tool must
// be installed.
Bytes byTiff2rgba(const Bytes& file) {
    const ScratchDirectory directory;
    runCommand("tiff2rgba -c none " + directory.write("in.tif", file) + " " + directory.path("out.tif"));
    return readPixels(OpenTiff(readFile(directory.path("out.tif"))).image());
}

/// The RGB pixels of a page whose colour map is `tiffColorMap`.
Bytes paletteColours(const TiffPageSpec& page) {
    // Works from the first sample alone, so further samples in a pixel have no effect. Index 10
    // gives red 10, green 245 and blue 70.
    return paint<uint8_t>(page, 3, [&](auto x, auto y, auto component) {
        const uint64_t index = page.sampleAt(x, y, 0);
        return std::array{index, 255 - index, 7 * index}[component];
    });
}

/// The page in strips and in tiles, with interleaved samples and with separate planes.
std::vector<Bytes> inEveryLayout(TiffPageSpec page) {
    // The page is taken by value, so the caller's copy keeps its layout. A tile side of 0 stands
    // for strips.
    std::vector<Bytes> files;
    for (const bool isPlanar : {false, true}) {
        for (const uint32_t tileSide : {0, 16}) {
            page.isPlanar = isPlanar;
            page.tileSide = tileSide;
            files.push_back(tiffFile({page}));
        }
    }
    return files;
}

/// The one plane of colours of an image that may have several channels.
Bytes readOnePlane(const Bytes& file, QxDataFormat::QxPixelType pixelType, QxDataFormat::QxEncodingType encoding) {
    // With separate planes, an image has a channel for each plane, and colours made from all
    // planes would be repeated for each. Selecting channel 0 gives them once, so all layouts can
    // be compared with the same bytes.
    OpenTiff tiff(file);
    selectChannels(tiff.image(), tiff.image().getOverallImageRegion(), 0, 0);
    return tiff.readAs(pixelType, encoding);
}

TEST(TiffColours, AgreeWithTiff2rgba) {
    const TiffFields unassociated = {{TIFFTAG_EXTRASAMPLES, {TIFF_SHORT, {EXTRASAMPLE_UNASSALPHA}}}};
    const TiffFields colorMap = {{TIFFTAG_COLORMAP, tiffColorMap(4)}};
    // Without this field, YCbCr counts as subsampled by 2 in both directions, which is the TIFF
    // default and the case of the last page below.
    const TiffFields fullChroma = {{TIFFTAG_YCBCRSUBSAMPLING, {TIFF_SHORT, {1, 1}}}};
    const TiffPageSpec pages[] = {
        {.bits = 1},
        {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .tileSide = 16},
        {.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .fields = colorMap},
        {.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .tileSide = 16, .fields = colorMap},
        {.samples = 2, .fields = unassociated},
        {.samples = 3, .photometric = PHOTOMETRIC_RGB, .isPlanar = true},
        {.samples = 4, .photometric = PHOTOMETRIC_RGB, .tileSide = 16, .fields = unassociated},
        {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED},
        {.samples = 3, .photometric = PHOTOMETRIC_CIELAB},
        {.samples = 3, .photometric = PHOTOMETRIC_YCBCR, .fields = fullChroma},
        {.samples = 3, .photometric = PHOTOMETRIC_YCBCR}, // Subsampled, from more bytes than that needs.
    };
    for (const TiffPageSpec& page : pages) {
        // The distance from the start of the array is the index of the failing page.
        SCOPED_TRACE(&page - pages);
        const Bytes file = tiffFile({page});
        EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT8), byTiff2rgba(file));
    }
}

TEST(TiffColours, SubsampledTilesAcrossTheRightEdge) {
    for (const uint64_t factor : {2, 4}) {
        TiffPageSpec page = {.width = 48, .samples = 3, .photometric = PHOTOMETRIC_YCBCR, .tileSide = 16};
        page.fields[TIFFTAG_YCBCRSUBSAMPLING] = {TIFF_SHORT, {factor, factor}};
        // Three by two tiles, each with 16 x 16 = 256 bytes of luma and two chroma planes reduced
        // by the factor both ways: 256 + 128 = 384 bytes for factor 2, and 256 + 32 = 288 for
        // factor 4.
        page.fields[TIFFTAG_TILEBYTECOUNTS] = {TIFF_LONG, std::vector<uint64_t>(6, 256 + 512 / factor / factor)};
        const Bytes wholeTiles = OpenTiff(page).readAs(QX_PIXEL_RGB, QX_ENCODING_UINT8);

        // Narrows the image by its tag alone, so the tiles keep the data of a 48-pixel page. The
        // last tile column then has 37 - 32 = 5 visible pixels, which is no multiple of either
        // factor, and the result must equal the left part of the wide image.
        page.fields[TIFFTAG_IMAGEWIDTH] = {TIFF_LONG, {37}};
        EXPECT_EQ(readColours(tiffFile({page}), QX_PIXEL_RGB, QX_ENCODING_UINT8),
                  crop(wholeTiles, 48, 3, {0, 0, 37, 21}));
    }
}

TEST(TiffColours, SubsampledBlocksOfAwkwardWidths) {
    // With all bytes alike, all pixels are alike. The strips have an odd number of 4 by 4 groups in
    // a row, and the tile is wider than the image.
    for (const uint32_t tileSide : {0, 48}) {
        TiffPageSpec page = {.width = 36, .samples = 3, .photometric = PHOTOMETRIC_YCBCR, .tileSide = tileSide};
        // Chroma of 128 is neutral, so luma of 128 gives the grey 128 in red, green and blue
        // wherever the samples fall.
        page.pattern = [](auto, auto, auto) { return 128; };
        page.fields[TIFFTAG_YCBCRSUBSAMPLING] = {TIFF_SHORT, {4, 4}};
        // 35 pixels still need 9 groups of 4, the last of them only partly visible.
        page.fields[TIFFTAG_IMAGEWIDTH] = {TIFF_LONG, {35}};
        // Makes the generated data fill the whole tile, while the width tag still says 35.
        if (tileSide != 0)
            page.width = page.height = tileSide;
        EXPECT_THAT(OpenTiff(page).readAs(QX_PIXEL_RGB, QX_ENCODING_UINT8), testing::Each(128)) << tileSide;
    }
}

TEST(TiffColours, PaletteWithAnExtraSample) {
    for (const uint32_t tileSide : {0, 16, 48}) {
        TiffPageSpec page = {.samples = 2, .photometric = PHOTOMETRIC_PALETTE, .tileSide = tileSide};
        // The map has entries for 8-bit indices; the second sample of a pixel must not be taken
        // for an index.
        page.fields[TIFFTAG_COLORMAP] = tiffColorMap(8);
        EXPECT_EQ(readColours(tiffFile({page}), QX_PIXEL_RGB, QX_ENCODING_UINT8), paletteColours(page)) << tileSide;
    }
}

TEST(TiffColours, OldStyleJpegReadsAlikeEachTime) {
    const ScratchDirectory directory;
    const Bytes rgb = tiffFile({{.samples = 3, .photometric = PHOTOMETRIC_RGB, .pattern = gradient}});
    // The tools turn the page into a complete JPEG stream, which then serves as the data of a
    // single strip.
    runCommand("tifftopnm -quiet " + directory.write("in.tif", rgb) + " | cjpeg >" + directory.path("strip.jpg"));
    const Bytes strip = readFile(directory.path("strip.jpg"));

    TiffPageSpec page = {.samples = 3, .photometric = PHOTOMETRIC_YCBCR, .rowsPerStrip = 21};
    // Feeds the stream into the page byte by byte: pixel x, y and sample give the byte's index,
    // and the last byte is repeated once the stream ends. The lambda refers to `page`, so the
    // width must not change before the file is built.
    page.pattern = [&](size_t x, size_t y, size_t sample) {
        return strip[std::min((y * page.width + x) * 3 + sample, strip.size() - 1)];
    };
    page.fields[TIFFTAG_COMPRESSION] = {TIFF_SHORT, {COMPRESSION_OJPEG}};
    const Bytes file = tiffFile({page});
    // The regions are read after the whole image from the same open file, so decoding has to start
    // over without a change in the colours.
    EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT8), byTiff2rgba(file));
}

TEST(TiffColours, JpegCompressedYCbCr) {
    const TiffPageSpec page = {.samples = 3, .photometric = PHOTOMETRIC_RGB, .pattern = gradient};
    const Bytes original = samplesOf<uint8_t>(page, {0, 1, 2});
    for (const char* options : {"-c jpeg:95 -r 16", "-c jpeg:95 -t -w 16 -l 16"}) {
        SCOPED_TRACE(options);
        const Bytes file = tiffcp(tiffFile({page}), options);
        OpenTiff tiff(file);
        EXPECT_EQ(tiff.image().getDataFormat().getPixelType(), QX_PIXEL_YCBCR);
        // Without a chosen colour format, the read is refused, because the pixels are stored as
        // YCbCr.
        readPixels(tiff.image(), QX_ERROR_UNSUPPORTED_LAYOUT);

        EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT8), byTiff2rgba(file));
        const Bytes decoded = readColours(file, QX_PIXEL_RGB, QX_ENCODING_INT8);
        // JPEG is lossy, so each byte may differ by up to 5 from the page before compression.
        for (size_t i = 0; i < original.size(); ++i)
            ASSERT_NEAR(decoded[i], original[i], 5) << i;
    }
}

TEST(TiffColours, LogLuvIsReadRawAndAsColoursInTurn) {
    const TiffPageSpec page = {
        .bits = 16,
        .samples = 3,
        .photometric = PHOTOMETRIC_LOGLUV,
        .sampleFormat = SAMPLEFORMAT_INT,
        .pattern = [](auto x, auto y, auto sample) { return sample ? 9000 : 15000 + 20 * x + y; }};
    const Bytes file = compressedTiffFile(page, COMPRESSION_SGILOG);
    EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT8), byTiff2rgba(file));

    OpenTiff tiff(file);
    // Reads the stored samples first and then the colours through the same open file. The raw read
    // must not upset the later conversion, nor may the 8-bit conversion change the bit depth shown
    // in the tags.
    readPixels(tiff.image());
    EXPECT_EQ(tiff.readAs(QX_PIXEL_RGBA, QX_ENCODING_UINT8), byTiff2rgba(file));
    EXPECT_EQ(tagValue(tiff.image().getInfoTagRoot(), {"BitsPerSample"}), "16");
}

TEST(TiffColours, RgbInEveryLayout) {
    for (const uint16_t bits : {8, 12, 16}) {
        const TiffPageSpec page = {.bits = bits, .samples = 3, .photometric = PHOTOMETRIC_RGB};
        // Colours keep their stored numbers, but an added alpha is 255 for 8 bits and 65535 for 12
        // and 16 bits. A 12-bit page therefore has colours up to 4095 beside an alpha of 65535.
        const auto opaque = [&](auto x, auto y, auto i) {
            return i < 3 ? page.sampleAt(x, y, i) : bits == 8 ? 255 : 65535;
        };
        for (const Bytes& file : inEveryLayout(page)) {
            // The sample order 2, 1, 0 puts blue first.
            EXPECT_EQ(readOnePlane(file, QX_PIXEL_BGR, QX_ENCODING_UINT16), samplesOf<uint16_t>(page, {2, 1, 0}));
            EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT16), paint<uint16_t>(page, 4, opaque));
        }
    }
}

TEST(TiffColours, CmykInEveryLayout) {
    for (const uint16_t bits : {8, 16}) {
        const TiffPageSpec page = {.bits = bits, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED};
        const uint64_t full = (1U << bits) - 1;
        // Light is what both the ink and the black let through, rounded down. With 8 bits, ink 55
        // and black 155 give 200 x 100 / 255 = 78.
        const auto light = [&](auto x, auto y, auto ink) {
            return (full - page.sampleAt(x, y, ink)) * (full - page.sampleAt(x, y, 3)) / full;
        };
        for (const Bytes& file : inEveryLayout(page))
            EXPECT_EQ(readOnePlane(file, QX_PIXEL_RGB, QX_ENCODING_UINT16), paint<uint16_t>(page, 3, light)) << bits;
    }
}

TEST(TiffColours, GreyWithAlphaKeepsAllItsBits) {
    const TiffPageSpec page = {.bits = 16, .samples = 2};
    for (const Bytes& file : inEveryLayout(page)) {
        // The grey sample is repeated for red, green and blue, and the second sample becomes
        // alpha, both in full 16 bits.
        EXPECT_EQ(readColours(file, QX_PIXEL_RGBA, QX_ENCODING_UINT16), samplesOf<uint16_t>(page, {0, 0, 0, 1}));
        EXPECT_EQ(readOnePlane(file, QX_PIXEL_MONO_ALPHA, QX_ENCODING_UINT16), samplesOf<uint16_t>(page, {0, 1}));
    }
}

// Each of the four channels receives complete pixels of four samples, so the expected buffer holds
// the same interleaved image four times over.
TEST(TiffColours, PixelsMadeFromAllPlanesFillEveryChannel) {
    const TiffPageSpec page = {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .isPlanar = true};
    Bytes expected;
    for (int channel = 0; channel < 4; ++channel)
        appendBytes(expected, samplesOf<uint8_t>(page, {0, 1, 2, 3}));
    EXPECT_EQ(readPixels(OpenTiff(page).image()), expected);
}

// The expected colours take no account of the tag, so all eight orientations must give the pixels
// in stored order.
TEST(TiffColours, OrientationIsNotApplied) {
    for (uint64_t orientation = 1; orientation <= 8; ++orientation) {
        for (const uint32_t tileSide : {0, 16}) {
            const TiffPageSpec page = {
                .photometric = PHOTOMETRIC_PALETTE,
                .tileSide = tileSide,
                .fields = {{TIFFTAG_ORIENTATION, {TIFF_SHORT, {orientation}}}, {TIFFTAG_COLORMAP, tiffColorMap(8)}}};
            EXPECT_EQ(readColours(tiffFile({page}), QX_PIXEL_RGB, QX_ENCODING_UINT8), paletteColours(page))
                << orientation;
        }
    }
}

} // namespace
} // namespace QxTest
