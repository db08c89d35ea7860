// The module's life cycle, and how its image delivers pixels.

#include "ImageReader/private/JasPer/JasPerTest.h"
#include "ImageReader/private/JasPer/QrImageReaderJasPer.h"
#include "ImageReader/private/mrc/MrcFixtures.h"

namespace QxTest::Raster {
namespace {

using namespace Qorvane;
using Reader = JasPerTest;

Bytes greyPixel(unsigned char value) {
    return file("P5 1 1 255\n", {value});
}

TEST_F(Reader, DescribesItsOneImageUntilClosed) {
    QrImageReaderJasPer module;
    EXPECT_STREQ(module.getName(), "QrImageReaderJasPer");
    // The name has no extension, so the content alone has to identify the format.
    ASSERT_EQ(module.open(m_directory.write("a", greyPixel(1)).c_str()), QX_ERROR_NONE);
    EXPECT_EQ(module.getNumImages(), 1U);
    EXPECT_EQ(module.getImage(1), nullptr);
    EXPECT_EQ(module.getImage(0)->getInfoTagRoot(), nullptr);
    EXPECT_EQ(module.getImage(0)->readData(nullptr), QX_ERROR_NO_BUFFER);
    EXPECT_EQ(module.getFileInfoTagRoot()->getName(), "root");
    EXPECT_THAT(childNames(*module.getFileInfoTagRoot()), testing::ElementsAre("QrFileFormat"));

    const QxString missing = m_directory.path("missing").c_str();
    const QxString unknown = m_directory.writeText("unknown.jpg", "not an image at all").c_str();
    // A file that can't be opened is an IO error, one that is not recognised is unsupported.
    // Neither question, nor the null stream below, disturbs the open image.
    EXPECT_EQ(module.canRead(missing), QX_ERROR_IO);
    EXPECT_EQ(module.canRead(unknown), QX_ERROR_NOT_SUPPORTED);
    // The cast selects the overload for streams, as a bare nullptr could also mean a path.
    EXPECT_EQ(module.open(static_cast<FILE*>(nullptr)), QX_ERROR_INVALID_FILE);
    EXPECT_EQ(module.getNumImages(), 1U);
    EXPECT_EQ(module.open(missing), QX_ERROR_IO);
    // Repeated on purpose: a failed path must not be remembered as open, or the second call would
    // report success.
    EXPECT_EQ(module.open(missing), QX_ERROR_IO);
    EXPECT_EQ(module.getImage(0), nullptr);
    EXPECT_EQ(module.getFileInfoTagRoot(), nullptr);
    EXPECT_EQ(module.open(unknown), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(Reader, DecodesAPathAgainOnlyAfterAnotherImage) {
    QrImageReaderJasPer module;
    const QxString path = m_directory.write("a", greyPixel(1)).c_str();
    ASSERT_EQ(module.open(path), QX_ERROR_NONE);
    // The file now holds 2, but opening the same path again keeps the decoded image, so the next
    // read still gives 1.
    m_directory.write("a", greyPixel(2));
    ASSERT_EQ(module.open(path), QX_ERROR_NONE);
    EXPECT_EQ(readPixels(*module.getImage(0)), Bytes{1});

    const QxFileHandle other(std::fopen(m_directory.write("b", greyPixel(3)).c_str(), "rb"));
    ASSERT_EQ(module.open(other.get()), QX_ERROR_NONE);
    // The module now shows the stream's image, 3, but a stream can't be reopened by name. The
    // clone decodes the last path again and so gets the 2 now on disk.
    const std::unique_ptr<QrImageReaderBase> clone(module.clone());
    EXPECT_EQ(readPixels(*clone->getImage(0)), Bytes{2});
    // The stream's image has replaced the one from the path, so this time the file is decoded
    // anew.
    ASSERT_EQ(module.open(path), QX_ERROR_NONE);
    EXPECT_EQ(readPixels(*module.getImage(0)), Bytes{2});
}

TEST_F(Reader, ReadsAStreamFromItsPositionAndRestoresThat) {
    for (const SampleFile& sample : jasperSamples()) {
        SCOPED_TRACE(sample.name);
        const Bytes expected = readPixels(open(sample.bytes));
        // Five foreign bytes come first, so a reader that went back to the start of the stream
        // instead of its given position would fail. The buffer has to outlive the stream, which
        // reads from it.
        Bytes bytes = file("12345", sample.bytes);
        // With the last byte missing, canRead still accepts the file by its beginning, and open
        // refuses it. The position must be restored after success and failure alike.
        for (const size_t missing : {0, 1}) {
            const QxFileHandle stream(fmemopen(bytes.data(), bytes.size() - missing, "rb"));
            std::fseek(stream.get(), 5, SEEK_SET);
            QrImageReaderJasPer module;
            EXPECT_EQ(module.canRead(stream.get()), QX_ERROR_NONE);
            ASSERT_EQ(module.open(stream.get()), missing ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_NONE);
            EXPECT_EQ(std::ftell(stream.get()), 5);
            // Reading a byte confirms that the restored position holds for the data as well as for
            // ftell.
            EXPECT_EQ(std::fgetc(stream.get()), sample.bytes[0]);
            EXPECT_TRUE(missing || readPixels(*module.getImage(0)) == expected);
        }
    }
}

TEST_F(Reader, TakesNothingFromAPipe) {
    FILE* const pipe = popen("echo P2 1 1 255 7", "r");
    // A pipe can't be rewound, so the module has to refuse before it takes a byte; the P read next
    // shows that none is lost.
    EXPECT_EQ(QrImageReaderJasPer().canRead(pipe), QX_ERROR_IO);
    EXPECT_EQ(std::fgetc(pipe), 'P');
    pclose(pipe);
}

TEST_F(Reader, LeavesMrcFilesWhoseWidthSpellsASignature) {
    // An MRC file begins with its width, low byte first, so 'P' | '5' << 8 is stored as the
    // letters P5. Likewise 0x4FFF becomes FF 4F, the start of a code stream, and 0xD8FF becomes FF
    // D8, that of a JPEG.
    for (const int32_t width : {'P' | '5' << 8, 'P' | 'G' << 8, 'B' | 'M' << 8, 0x4FFF, 0xD8FF}) {
        ASSERT_EQ(m_reader.open(m_directory.write("a.mrc", mrcFile({.nx = width})).c_str()), QX_ERROR_NONE) << width;
        EXPECT_EQ(formatName(), "MRC");
    }
}

TEST_F(Reader, ConvertsARegionIntoTheReadFormat) {
    QxImage& image = open(file("P3 3 2 255  0 0 0 0 0 0 0 0 0  0 0 0 1 2 3 4 5 200 "));
    // Selects the last two pixels of the second row: 1, 2, 3 and 4, 5, 200.
    QxImageRegion region = regionOf(image, {1, 1, 2, 1});
    // The narrowed channel range has no effect: the results below hold whole pixels.
    region.setRange(QxDimension::QX_DIM_CHANNEL, 1, 1);
    ASSERT_EQ(image.setImageRegion(region), QX_ERROR_NONE);
    const struct {
        Format format;
        Bytes expected; ///< Empty when the conversion is refused.
    } cases[] = {
        {{Format::QX_PIXEL_BGRA, Format::QX_ENCODING_UINT8}, {3, 2, 1, 255, 200, 5, 4, 255}},
        {{Format::QX_PIXEL_RGB, Format::QX_ENCODING_FLOAT32}, toBytes<float>({1, 2, 3, 4, 5, 200})},
        {{Format::QX_PIXEL_BGR, Format::QX_ENCODING_FLOAT64}, toBytes<double>({3, 2, 1, 200, 5, 4})},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8}, {}},
        {{Format::QX_PIXEL_RGB, Format::QX_ENCODING_COMPLEX_FLOAT32}, {}},
        {{Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT64}, {}},
    };
    // A format that can be set may still fail when pixels are read. Where it works, BGRA reverses
    // the colours and fills alpha with 255.
    for (const auto& c : cases) {
        ASSERT_EQ(image.setReadDataFormat(c.format), QX_ERROR_NONE);
        if (c.expected.empty())
            readPixels(image, QX_ERROR_CONVERSION);
        else
            EXPECT_EQ(readPixels(image), c.expected);
    }
    // These pixel types are refused when set, before any read.
    for (const auto type : {Format::QX_PIXEL_MONO_ALPHA, Format::QX_PIXEL_BAYER_RG, Format::QX_PIXEL_YUV422})
        EXPECT_EQ(image.setReadDataFormat({type, Format::QX_ENCODING_UINT8}), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(Reader, UndefinedPixelsKeepAllComponentsInAnyReadFormat) {
    const std::vector<Bytes> planes{file("P2 2 3 255 1 2 3 4 5 6 "), file("P2 2 3 255 11 12 13 14 15 16 ")};
    // Like components are kept interleaved, unlike ones apart.
    for (const char* second : {"prec=8", "prec=10"}) {
        QxImage& image = open(mifFile({"prec=8", second}, planes));
        const Format stored = image.getDataFormat();
        EXPECT_EQ(image.setReadDataFormat(stored), QX_ERROR_NONE);
        // Column 1 of rows 1 and 2 is 4 and 6 in the first plane, 14 and 16 in the second.
        ASSERT_EQ(image.setImageRegion(regionOf(image, {1, 1, 1, 2})), QX_ERROR_NONE);
        ASSERT_EQ(image.setReadDataFormat({Format::QX_PIXEL_RGB, Format::QX_ENCODING_FLOAT32}), QX_ERROR_NONE);
        // Two components stay two, although RGB was asked for; of the read format only the
        // encoding takes effect.
        EXPECT_EQ(readPixels(image), toBytes<float>({4, 14, 6, 16}));
        ASSERT_EQ(image.setReadDataFormat(stored), QX_ERROR_NONE);
        EXPECT_EQ(readPixels(image), encodeSamples({4, 14, 6, 16}, stored.getEncodingType()));
    }
}

TEST_F(Reader, RegionBeyondASubsampledComponentWritesNothing) {
    QxImage& image = open(mifFile({"prec=8", "samppery=2"}, {file("P2 1 2 255 1 2 "), greyPixel(3)}));
    // The second component has a single row for the image's two, so the region's last row has no
    // sample in it. The read fails as a whole, and the 4 bytes, two pixels of two components, keep
    // their fill value.
    EXPECT_EQ(readPixels(image, QX_ERROR_IO), Bytes(4, kUnwritten));
}

TEST_F(Reader, ComponentsThatNoEncodingHoldsAreLoggedAndRefused) {
    const LogCapture log;
    // An unsigned component of 64 bits reaches 2^64 - 1 and a signed one goes below 0, a range
    // that no 64-bit integer covers.
    EXPECT_EQ(tryOpen(mifFile({"prec=64", "sgnd=1"}, {2, greyPixel(1)})), QX_ERROR_NOT_SUPPORTED);
    EXPECT_THAT(log.records(), testing::ElementsAre("Qorvane.ImageReader ERROR Unknown input cell type, "
                                                    "reading JPEG2000 images might crash"));
}

} // namespace
} // namespace QxTest::Raster
