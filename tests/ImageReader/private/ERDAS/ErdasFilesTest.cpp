// Real files, read as a host reads them.

#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "ImageReader/private/ERDAS/ErdasFixtures.h"
#include "support/TestSupport.h"

#include <sstream>

namespace Qorvane {
namespace {

using namespace QxTest;
using Format = QxDataFormat;

// opj_compress refuses raw input whose sizes, band count and depth have a bit in common.
constexpr size_t kWidth = 72;
// 72 is 64 + 8 and 54 is 32 + 16 + 4 + 2, so the two sizes alone share no bit, whatever the band
// count and depth.
constexpr size_t kHeight = 54;

// A test gets a file from compress(), the writer or the fixtures, takes the reference pixels from
// decompress() or a whole read, and hands both to expectPixels(), which goes through m_reader.
class ErdasFiles : public testing::Test {
protected:
    QxImage& open(const std::string& path) {
        // A successful open is not enough: a file whose root tag has a QrFileFormat child counts
        // as not opened by this module. It throws because ASSERT_* cannot be used in a function
        // that returns a value.
        if (m_reader.open(path.c_str()) != QX_ERROR_NONE || m_reader.getFileInfoTagRoot()->getChild("QrFileFormat"))
            throw std::runtime_error("the ERDAS module does not open " + path);
        return *m_reader.getImage(0);
    }

    /// A file that opj_compress makes of noise. `layout` is what follows the size in its -F option.
    std::string compress(const std::string& name, size_t bands, int bits, const std::string& layout,
                         const std::string& options) {
        Bytes raw = noise(kWidth * kHeight * bands * (bits > 8 ? 2 : 1));
        // Brings 12-bit samples into range by shifting their high bytes, which are the odd ones in
        // little-endian raw input. The signed shift keeps the sign: 0x9A becomes 0xF9 for "s" and
        // 0x09 for "u".
        for (size_t high = 1; bits == 12 && high < raw.size(); high += 2)
            raw[high] = layout == "s" ? static_cast<int8_t>(raw[high]) >> 4 : raw[high] >> 4;
        std::ostringstream command;
        // The extension of `name` decides what is written: .jp2 gives a file of boxes, .j2k, .j2c
        // and .jpc a bare code stream.
        command << "opj_compress -n 3 -b 8,8 -i " << m_directory.write("in.rawl", raw) << " -F " << kWidth << ','
                << kHeight << ',' << bands << ',' << bits << ',' << layout << ' ' << options << " -o "
                << m_directory.path(name);
        runCommand(command.str());
        return m_directory.path(name);
    }

    /// What opj_decompress decodes, with the bands interleaved and each sample at the top of its bytes.
    Bytes decompress(const std::string& path, size_t bands, int bits, const std::string& options = "") {
        runCommand("opj_decompress -i " + path + " " + options + " -o " + m_directory.path("out.pgx"));
        const size_t sampleBytes = bits > 8 ? 2 : 1;
        std::vector<Bytes> planes;
        for (size_t band = 0; band < bands; ++band) {
            // For PGX, opj_decompress writes one file per component and puts the component's
            // number before the extension.
            const Bytes file = readFile(m_directory.path("out_" + std::to_string(band) + ".pgx"));
            // The PGX header is one line of text; the samples start after its line break.
            planes.emplace_back(std::find(file.begin(), file.end(), '\n') + 1, file.end());
        }
        Bytes pixels;
        // The first band sets the length. at() throws if another band has fewer samples, so all
        // bands must come out at the same size.
        for (size_t offset = 0; offset < planes[0].size(); offset += sampleBytes) {
            for (const Bytes& plane : planes) {
                // PGX stores wide samples big-endian. A 12-bit 0x0ABC is shifted by 16 - 12 = 4 to
                // 0xABC0, and copies of a sign bit above bit 11 fall out of the uint16_t; 16-bit
                // samples shift by 0.
                if (sampleBytes == 1)
                    pixels.push_back(plane.at(offset));
                else
                    append<uint16_t>(pixels, loadUnaligned<uint16_t>(&plane.at(offset), std::endian::big)
                                                 << (16 - bits));
            }
        }
        return pixels;
    }

    /// Reads boxes of a new reader each, so that none comes out of the cache, and then the whole, twice.
    void expectPixels(const std::string& path, const Bytes& expected) {
        const size_t width = open(path).getWidth();
        const size_t height = open(path).getHeight();
        const size_t pixelBytes = expected.size() / (width * height);
        // For 72 x 54 these are 69 x 27 from (1, 1), the last pixel, two full columns from x = 24,
        // and the whole. The first box needs a width above 3. The whole has to stay last for the
        // second read below.
        for (const Box& box : {Box{1, 1, width - 3, height / 2}, Box{width - 1, height - 1, 1, 1},
                               Box{width / 3, 0, 2, height}, Box{0, 0, width, height}}) {
            QxImage& image = open(path);
            ASSERT_EQ(image.setImageRegion(regionOf(image, box)), QX_ERROR_NONE);
            EXPECT_TRUE(readPixels(image) == crop(expected, width, pixelBytes, box)) << box.x << ", " << box.y;
        }
        // No region is set here: the last box was the whole image, and reading it again without
        // reopening must give the same pixels.
        EXPECT_TRUE(readPixels(*m_reader.getImage(0)) == expected) << "read again";
    }

    // Members are destroyed in reverse order, so the reader goes before the directory that holds
    // its files.
    ScratchDirectory m_directory;
    QrImageReader m_reader;
};

TEST_F(ErdasFiles, ReadsWhatOpjCompressWritesAsOpjDecompressDoes) {
    // Three bands are expected as RGB and four as RGBA, also under the sycc names; two, five and
    // forty bands stay undefined. Twelve-bit samples are expected in 16-bit encodings.
    const struct {
        const char* name;
        size_t bands;
        int bits;
        const char* layout;
        const char* options;
        Format::QxPixelType pixelType;
        Format::QxEncodingType encoding;
    } cases[] = {
        {"grey.jp2", 1, 8, "u", "", Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8},
        {"grey12.j2k", 1, 12, "u", "-t 32,24", Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT16},
        {"signed8.j2k", 1, 8, "s", "", Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT8},
        {"signed12.jp2", 1, 12, "s", "-d 7,13", Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16},
        {"coarse.jp2", 1, 8, "u@2x2", "", Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8},
        {"rgb.jp2", 3, 8, "u", "-t 25,25 -d 9,9 -T 3,4", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8},
        {"rgb16.j2c", 3, 16, "u", "-t 40,40 -TP R -TLM -PLT", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT16},
        {"lossy.jp2", 3, 8, "u", "-I -r 20,10,4 -t 33,33", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8},
        {"lossy16.j2k", 1, 16, "s", "-I -r 3 -d 1,1", Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16},
        {"precincts.j2k", 3, 8, "u", "-p PCRL -c [32,32] -SOP -EPH -M 63 -r 2", Format::QX_PIXEL_RGB,
         Format::QX_ENCODING_UINT8},
        {"sycc.jp2", 3, 8, "u", "-mct 0", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8},
        {"sycc420.jp2", 3, 8, "u@1x1:2x2:2x2", "-mct 0 -t 25,25", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8},
        {"sycc422.j2k", 3, 12, "u@1x1:2x1:2x1", "", Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT16},
        {"rgba.jp2", 4, 8, "u", "", Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT8},
        {"rgba12.j2k", 4, 12, "u", "", Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT16},
        {"two.jp2", 2, 8, "u", "", Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_UINT8},
        {"five.jp2", 5, 12, "s", "-t 32,32", Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_INT16},
        {"forty.j2k", 40, 8, "u", "", Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_UINT8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = compress(c.name, c.bands, c.bits, c.layout, c.options);
        EXPECT_EQ(open(path).getDataFormat().getPixelType(), c.pixelType);
        EXPECT_EQ(open(path).getDataFormat().getEncodingType(), c.encoding);
        // The reference is what opj_decompress makes of the same file, not the noise that went in,
        // so lossy cases can be compared exactly too.
        expectPixels(path, decompress(path, c.bands, c.bits));
    }
    // The reader still has the last case open, so this looks at the tag of forty.j2k only.
    EXPECT_THAT(tagValue(m_reader.getFileInfoTagRoot(), {"CompressionSoftware"}), testing::StartsWith("OpenJPEG"));
}

TEST_F(ErdasFiles, ReadsWhatOurOwnWriterWritesAsOpjDecompressDoes) {
    const struct {
        const char* name;
        Format format;
        std::vector<std::pair<const char*, QxString>> options;
    } cases[] = {
        {"grey.jpc", {Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16}, {{"imgareatlx", "5"}, {"imgareatly", "3"}}},
        {"two.jp2", {Format::QX_PIXEL_MONO_ALPHA, Format::QX_ENCODING_UINT8}, {}},
        {"rgba.jp2", {Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT16}, {{"tilewidth", "32"}, {"tileheight", "20"}}},
        {"lossy.jp2", {Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8}, {{"mode", "real"}, {"rate", "0.3"}}},
    };
    QxDimensionCollection size;
    // Ranges include both ends, hence the - 1: columns 0 to 71 and rows 0 to 53.
    size.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_NONE, 0, kWidth - 1, 1.0});
    size.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_NONE, 0, kHeight - 1, 1.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_directory.path(c.name);
        // The bits per sample cover all components: RGBA of 16 bits has 64, which makes 8 bytes
        // for each of the 3888 pixels.
        Bytes pixels = noise(kWidth * kHeight * c.format.getNumBitsPerSample() / 8);
        QwBufferImage image(pixels.data(), c.format, size);
        QwImageWriter writer;
        ASSERT_EQ(writer.open(path.c_str()), QX_ERROR_NONE);
        for (const auto& [name, value] : c.options)
            ASSERT_EQ(writer.setOption(name, value), QX_ERROR_NONE);
        ASSERT_EQ(writer.copyImage(&image, 0), QX_ERROR_NONE);
        // The file has to be closed before opj_decompress and the reader open it by its path.
        ASSERT_EQ(writer.close(), QX_ERROR_NONE);

        const size_t bands = c.format.getNumComponents();
        expectPixels(path, decompress(path, bands, static_cast<int>(c.format.getNumBitsPerSample() / bands)));
    }
}

TEST_F(ErdasFiles, BringsSubsampledBandsToFullSize) {
    const std::string path = compress("two.j2k", 2, 8, "u@1x1:2x3", "-t 25,25");
    // Without -upsample the second band would come out as 36 x 18 = 648 samples against 3888 in
    // the first, and decompress() would throw.
    expectPixels(path, decompress(path, 2, 8, "-upsample"));
}

TEST_F(ErdasFiles, AppliesPalettesAndChannelDefinitionsAsOpjDecompressDoes) {
    using namespace J2k;
    // The picture's single component has 8 bits, so 256 entries cover every index. The palette's
    // columns have 16 bits, which is why the result is compared as three bands of 16.
    const std::string palette =
        m_directory.write("palette.jp2", container({.tileSize = 16}, {colourBox(kSrgb), paletteBoxes(256)}));
    expectPixels(palette, decompress(palette, 3, 16));

    // Type 0 is colour and type 1 opacity. Channels 0, 1 and 2 go to colours 3, 2 and 1, so blue
    // is stored first and has to move to third place; channel 3 is the opacity of the whole image.
    const Bytes blueFirst = definitionBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 1, 0}});
    const std::string bgra =
        m_directory.write("bgra.jp2", container({.planes = planes(4)}, {colourBox(kSrgb), blueFirst}));
    expectPixels(bgra, decompress(bgra, 4, 8));
}

TEST_F(ErdasFiles, ReadsRegionsOfEverySampleAsCropsOfTheWhole) {
    for (const SampleFile& sample : erdasSamples()) {
        SCOPED_TRACE(sample.name);
        const std::string path = m_directory.write(sample.name, sample.bytes);
        // The expected pixels are the reader's own, so this checks that regions agree with the
        // whole, not that the values are right.
        expectPixels(path, readPixels(open(path)));
    }
}

TEST_F(ErdasFiles, OpensACutFileButDoesNotReadIt) {
    Bytes file = J2k::container({}, {});
    file.resize(file.size() - 100);
    // open() throws when a file is refused, so the expected error can only come from reading the
    // pixels.
    readPixels(open(m_directory.write("cut.jp2", file)), QX_ERROR_IO);
}

} // namespace
} // namespace Qorvane
