// What the files of each format decode to, and which are refused.

#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "ImageReader/private/JasPer/JasPerTest.h"

namespace QxTest::Raster {
namespace {

using namespace Qorvane;
using Decoding = JasPerTest;

// Lists the samples pixel by pixel with the planes interleaved, the order in which readPixels
// delivers them. Positions count from the picture's origin: with x0 = 5 and y0 = 3 the first pixel
// is taken at (5, 3).
std::vector<int64_t> samplesOf(const J2k::Picture& picture) {
    std::vector<int64_t> samples;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            for (size_t plane = 0; plane < picture.planes.size(); ++plane)
                samples.push_back(J2k::sampleAt(picture, plane, picture.x0 + x, picture.y0 + y));
        }
    }
    return samples;
}

TEST_F(Decoding, HandBuiltFilesWholeAndByRegion) {
    // Captured over the whole loop, because decoding a valid file must not log anything.
    const LogCapture log;
    for (const KnownImage& known : knownImages()) {
        SCOPED_TRACE(known.name);
        QxImage& image = open(known.bytes);
        // KnownImage stores no height, so it follows from the sample count: palette.bmp has 18
        // samples, and 18 / 3 components / 3 columns gives 2 rows.
        const size_t height = known.samples.size() / known.numComponents / known.width;
        // The format name is compared with the last three letters of the sample's name, so a known
        // image needs a three-letter extension.
        EXPECT_EQ(formatName(), known.name.substr(known.name.size() - 3));
        EXPECT_EQ(image.getWidth(), known.width);
        EXPECT_EQ(image.getHeight(), height);
        EXPECT_EQ(image.getDimensionPreferredReadSize(QxDimension::QX_DIM_CHANNEL), known.numComponents);
        EXPECT_EQ(image.getDataFormat().getEncodingType(), known.encoding);
        const Bytes expected = encodeSamples(known.samples, known.encoding);
        EXPECT_EQ(readPixels(image), expected);

        // The last pixel alone must equal the end of the whole image. For rgb16.pnm that is 3
        // components of 2 bytes, the last 6 bytes.
        ASSERT_EQ(image.setImageRegion(regionOf(image, {known.width - 1, height - 1, 1, 1})), QX_ERROR_NONE);
        EXPECT_EQ(readPixels(image), tail(expected, known.numComponents * getScalarBytes(known.encoding)));
    }
    EXPECT_THAT(log.records(), testing::IsEmpty());
}

TEST_F(Decoding, Jpeg2000) {
    // The encoding has to hold the widest plane: 12 bits need UINT16, and one plane of 20 bits
    // among planes of 8 and 1 makes them all UINT32. Two planes have no pixel type of their own
    // and stay undefined. The third picture starts off the origin and is tiled, so its tiles are
    // cut at the edges.
    const std::pair<J2k::Picture, Format> cases[] = {
        {{.planes = {{12}}}, {Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT16}},
        {{.planes = J2k::planes(2, {16, true})}, {Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_INT16}},
        {{.planes = J2k::planes(3), .x0 = 5, .y0 = 3, .tileSize = 16},
         {Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8}},
        {{.planes = {{8}, {8}, {20}, {1}}}, {Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT32}},
    };
    for (const auto& [picture, format] : cases) {
        const Bytes colour = J2k::colourBox(picture.planes.size() < 3 ? J2k::kGrey : J2k::kSrgb);
        // The bare code stream has no colour box, yet the same pixel type is expected of it, so
        // there the number of components has to decide.
        for (const std::string name : {"jp2", "jpc"}) {
            SCOPED_TRACE(name + " of " + std::to_string(picture.planes.size()));
            QxImage& image = open(name == "jp2" ? J2k::container(picture, {colour}) : J2k::codeStream(picture));
            EXPECT_EQ(formatName(), name);
            EXPECT_TRUE(isSameFormat(image.getDataFormat(), format));
            EXPECT_EQ(readPixels(image), encodeSamples(samplesOf(picture), format.getEncodingType()));
        }
    }
}

TEST_F(Decoding, SubsampledCodeStreamIsNotTakenForSycc) {
    // The shape is that of subsampled luma and chroma, but a bare code stream names no colour
    // space. The file opens, and the read fails instead of treating the smaller planes as chroma.
    QxImage& image = open(J2k::codeStream({.planes = {{}, {8, false, 2, 2}, {8, false, 2, 2}}}));
    readPixels(image, QX_ERROR_IO);
}

TEST_F(Decoding, SkipsTilesWithoutASample) {
    // Samples lie on rows 162, 165 and so on, so a first row of tiles that is row 160 alone holds none. OpenJPEG
    // encodes no such tile: the picture is encoded from row 161, then the origins of the image (at byte 20) and
    // of the tiles (at byte 36) move up, and the tiles are numbered anew.
    const J2k::Picture picture{
        .planes = {{.dx = 5, .dy = 3}}, .width = 35, .height = 40, .x0 = 1, .y0 = 161, .tileSize = 23, .tileY0 = 161};
    // Encoded with the tile grid at row 161, the picture has two rows of tiles, which start at
    // rows 161 and 184.
    Bytes file = J2k::codeStream(picture);
    storeUnaligned<uint32_t>(&file[20], 160, std::endian::big);
    // The grid moves up by one tile height, 161 - 23 = 138, so the new first row of tiles spans
    // rows 138 to 160 and meets the image in row 160 alone. The old tiles keep their place and
    // their data.
    storeUnaligned<uint32_t>(&file[36], 138, std::endian::big);
    // The 35 columns take two tiles, so the empty row puts two tiles in front and each old number
    // grows by 2. The number lies 4 bytes into a tile part, behind the marker and the length.
    for (const size_t part : J2k::findTileParts(file)) {
        const auto tile = loadUnaligned<uint16_t>(&file[part + 4], std::endian::big);
        storeUnaligned(&file[part + 4], static_cast<uint16_t>(tile + 2), std::endian::big);
    }

    QxImage& image = open(file);
    std::vector<int64_t> samples;
    // These are the component's own coordinates, the reference grid divided by the steps of 5 and
    // 3 and rounded up. Rows 160 to 200 hold sample rows 54 (at 162) to 66 (at 198), and columns 1
    // to 35 hold sample columns 1 to 7.
    for (uint32_t y = 54; y < 67; ++y) {
        for (uint32_t x = 1; x < 8; ++x)
            samples.push_back(J2k::sampleAt(picture, 0, x, y));
    }
    ASSERT_EQ(image.setImageRegion(regionOf(image, {0, 0, 7, 13})), QX_ERROR_NONE);
    EXPECT_EQ(readPixels(image), encodeSamples(samples, Format::QX_ENCODING_UINT8));
}

/// Puts a comment of each length behind the start marker.
Bytes withJpegComments(const Bytes& jpeg, const std::vector<uint16_t>& lengths) {
    Bytes result{0xFF, 0xD8};
    for (const uint16_t length : lengths) {
        // The length field counts its own two bytes, hence the 2 added. It has 16 bits, so a
        // comment may have at most 65533 bytes.
        appendBytes(result, toBytes<uint16_t>({0xFFFE, static_cast<uint16_t>(length + 2)}, std::endian::big));
        appendBytes(result, noise(length));
    }
    // The original's start marker, its first two bytes, is left out because the result already
    // begins with one.
    return join({result, tail(jpeg, jpeg.size() - 2)});
}

TEST_F(Decoding, AgreesWithOtherPrograms) {
    // Both sides are even, so the halved planes cover the picture exactly and no edge handling can
    // tell the two decoders apart.
    const J2k::Picture subsampled{.planes = {{}, {8, false, 2, 2}, {8, false, 2, 2}}, .width = 36, .height = 28};
    // The tool picks its output format by the extension, so it writes a ppm that is then renamed
    // to out.pnm, where the other commands leave their result too.
    const char* const openJpeg = "opj_decompress -i in.jp2 -o out.ppm && mv out.ppm out.pnm";
    const struct {
        const char* command;
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"djpeg in.jpg > out.pnm", "in.jpg", jpegFile({})},
        {"djpeg in.jpg > out.pnm", "in.jpg", jpegFile({.components = 1, .isProgressive = true})},
        {"djpeg in.jpg > out.pnm", "in.jpg", withJpegComments(jpegFile({}), {1, 65000, 2000})},
        {openJpeg, "in.jp2", J2k::container(subsampled, {J2k::colourBox(J2k::kSycc)})},
    };
    for (const auto& c : cases) {
        const Bytes pixels = readPixels(open(c.bytes));
        // Comparing the tail skips the text header that the tool puts before the pixels.
        EXPECT_EQ(pixels, tail(runTool(c.command, c.name, c.bytes), pixels.size())) << c.command;
    }

    // With few colours netpbm writes a palette.
    const Bytes pixels = noise(5 * 3 * 3);
    // The 5 by 3 picture has at most 15 colours, so 8 bits per pixel lose nothing and the palette
    // must give the original pixels back.
    for (const std::string tool : {"ppmtobmp -bpp=8", "ppmtobmp -bpp=24", "pnmtorast -standard"})
        EXPECT_EQ(readPixels(open(runTool(tool + " in > out.pnm", "in", file("P6 5 3 255\n", pixels)))), pixels)
            << tool;
}

TEST_F(Decoding, EachEmbeddedImageEndsWhereTheNextBegins) {
    const J2k::Picture picture;
    // The files are joined without lengths or separators, so a decoder that reads too far or stops
    // too early spoils the component after it. Each kind has a successor here, and a JPEG is also
    // the last.
    const std::vector<Bytes> embedded{jpegFile({.components = 1}), J2k::codeStream(picture),
                                      J2k::container(picture, {J2k::colourBox(J2k::kGrey)}),
                                      jpegFile({.components = 1})};
    const Bytes pixels = readPixels(open(mifFile({4, "prec=8"}, embedded)));
    // The interleaved pixels are treated as a picture 4 samples wide, whose column k is component
    // k.
    for (size_t k = 0; k < embedded.size(); ++k)
        EXPECT_EQ(crop(pixels, 4, 1, {k, 0, 1, pixels.size() / 4}), readPixels(open(embedded[k]))) << k;
}

TEST_F(Decoding, EveryCutFileIsRefusedInSilence) {
    // The codec libraries may print to stderr on their own, past the log, so the stream itself is
    // watched.
    testing::internal::CaptureStderr();
    for (const SampleFile& sample : jasperSamples()) {
        // Runs from the whole file down to a single byte, and only the whole file may open. A
        // sample with a spare byte at its end would therefore fail here.
        for (Bytes bytes = sample.bytes; !bytes.empty();) {
            EXPECT_EQ(tryOpen(bytes), bytes == sample.bytes ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED)
                << sample.name << " of " << bytes.size() << " bytes";
            bytes.pop_back();
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Changes the size in the header and leaves the compressed data alone. The height lies 5 bytes
// after the start of the frame marker, behind marker, length and precision, and the width follows
// it. Marker FFC0 stands for a baseline frame, so a progressive file won't do.
Bytes withJpegSize(Bytes jpeg, uint16_t side) {
    const size_t frame = J2k::findMarker(jpeg, 0xFFC0);
    storeUnaligned(&jpeg[frame + 5], side, std::endian::big);
    storeUnaligned(&jpeg[frame + 7], side, std::endian::big);
    return jpeg;
}

// Wraps a one-pixel file in depth layers of MIF: a depth of 2 gives a MIF in a MIF around the
// pixel.
Bytes nestedMif(int depth) {
    return depth == 0 ? file("P5 1 1 255\n", {1}) : mifFile({"prec=8"}, {nestedMif(depth - 1)});
}

TEST_F(Decoding, CorruptHostileAndUnsupportedFilesAreRefused) {
    const Bytes plane = file("P5 1 1 255\n", {200});
    // The file exists and is valid, so a refusal can't come from a failure to find it.
    const std::string outside = m_directory.write("outside.pnm", plane);
    // Many cases carry data that would satisfy a careless reader. The width 4294967297 is 2^32 +
    // 1, which wraps to 1 in 32 bits and would fit the one byte given. The BMP that claims one
    // colour has no room for it before its pixels. The RAS map of 3 bytes holds one colour, so
    // index 1 is past its end. The sample 200 exceeds 127, the most that 7 bits hold.
    const SampleFile cases[] = {
        {"P7", file("P7\nWIDTH 1\n")},
        {"no width", file("P5 0 1 255\n", {1})},
        {"no maximum", file("P5 1 1 0\n", {0})},
        {"maximum of 17 bits", file("P5 1 1 65536\n", {0, 0, 0})},
        {"width of 33 bits", file("P5 4294967297 1 255\n", {1})},
        {"huge pnm", file("P6 4294967295 4294967295 65535\n", {1})},
        {"huge text", file("P2 60000 60000 255\n1 ")},
        {"huge bitmap", file("P4 4000000000 4000000000\n", {1})},
        {"text beyond its precision", file("P2 1 1 255\n256\n")},
        {"negative binary sample", file("P5 1 1 -255\n", {0xFD})},
        {"pgx order", file("PG MM + 8 1 1\n", {1})},
        {"pgx precision", file("PG ML + 0 1 1\n", {1})},
        {"huge bmp", bmpFile({INT32_MAX, INT32_MIN}, {}, {1, 2, 3, 0})},
        {"compressed bmp", bmpFile({.depth = 8, .compression = 1}, {}, {1, 2, 0, 1})},
        {"4-bit bmp", bmpFile({.depth = 4}, {}, {1, 2, 3, 0})},
        {"palette into the pixels", bmpFile({.depth = 8, .coloursUsed = 1}, {}, Bytes(8))},
        {"run-length ras", rasFile({.type = 2}, {}, {1, 0})},
        {"ras depth", rasFile({.depth = 33}, {}, Bytes(6))},
        {"index beyond the map", rasFile({}, {1, 2, 3}, {1, 0})},
        {"no component", mifFile({}, {})},
        {"outside file", mifFile({"data=" + outside}, {plane})},
        {"endless nesting", nestedMif(20)},
        {"embedded too small", mifFile({"width=2"}, {plane})},
        {"value beyond the precision", mifFile({"prec=7"}, {plane})},
        {"mif precision", mifFile({"prec=65"}, {plane})},
        {"no step", mifFile({"sampperx=0"}, {plane})},
        {"ink colours", jpegFile({.components = 4})},
        {"jpeg data that ends early", withJpegSize(jpegFile({}), 200)},
        {"huge jpeg", withJpegSize(jpegFile({}), 65000)},
        {"jpeg noise", file("\xFF\xD8", noise(300))},
        {"code stream noise", file("\xFF\x4F", noise(300))},
    };
    for (const SampleFile& c : cases) {
        EXPECT_EQ(tryOpen(c.bytes), QX_ERROR_NOT_SUPPORTED) << c.name;
        // A refused file must not leave a half-decoded image behind.
        EXPECT_EQ(m_reader.getNumImages(), 0U) << c.name;
    }
}

} // namespace
} // namespace QxTest::Raster
