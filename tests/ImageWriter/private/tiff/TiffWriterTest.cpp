/*
 * Checks the TIFF writer by writing pages and looking at the file from outside. Each test starts
 * with a writer already open on a file in its own scratch directory, copies images into it, and
 * may then examine the file with tiffinfo, with libtiff called directly, or with the reader.
 * Several tests look while the writer is still open, which works only because copyImage leaves a
 * complete page behind. NoiseImage supplies pixels from memory, and OpenTiff supplies pages read
 * from generated files.
 */
#include "ImageReader/private/tiff/TiffTestSupport.h"
#include "QxFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace QxTest {
namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr uint32_t kWidth = 37;
// RefusedImagesLeaveNoTrace needs a height that 3 divides: a third of the rows with three
// components takes as many bytes as the whole grey image.
constexpr uint32_t kHeight = 21;

/// A host's image of noise.
class NoiseImage {
public:
    explicit NoiseImage(const QxDataFormat& format = {QX_PIXEL_MONO, QX_ENCODING_UINT8})
        : pixels(noise(kWidth * kHeight * format.getNumBitsPerSample() / 8)), image(pixels.data(), format, axes()) {}

    // Has to stay ahead of image, which is built on its address, because members are initialised
    // in the order of declaration.
    Bytes pixels;
    QwBufferImage image;

private:
    static QxDimensionCollection axes() {
        QxDimensionCollection axes;
        axes.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_NONE, 0, kWidth - 1, 1.0});
        axes.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_NONE, 0, kHeight - 1, 1.0});
        return axes;
    }
};

class TiffWriter : public testing::Test {
protected:
    void SetUp() override { reopen(); }
    void reopen() { ASSERT_EQ(m_writer.open(m_path.c_str()), QX_ERROR_NONE); }

    /// What tiffinfo complains of while it decodes all of the file.
    std::string inspect() const { return runCommand("tiffinfo -D " + m_path + " 2>&1 >/dev/null || echo failed"); }

    /// Closes the file and answers what tiffinfo, having decoded all of it without complaint, says.
    std::string closeAndInspect() {
        EXPECT_EQ(m_writer.close(), QX_ERROR_NONE);
        const std::string complaints = inspect();
        EXPECT_EQ(complaints, "");
        return complaints.empty() ? runCommand("tiffinfo " + m_path) : complaints;
    }

    /// The bytes that libtiff decodes from all strips of a page.
    Bytes decodeStrips(tdir_t page = 0) const {
        // Opens the file afresh, apart from the writer. A file or page that cannot be opened gives
        // no bytes, which then fails the caller's comparison.
        const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(m_path.c_str(), "r"), TIFFClose);
        Bytes bytes;
        if (!tiff || !TIFFSetDirectory(tiff.get(), page))
            return bytes;
        for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip) {
            Bytes decoded(TIFFStripSize(tiff.get()));
            // The last strip may be shorter than TIFFStripSize. On an error libtiff answers -1,
            // which turns into a huge size, so resize throws and the test fails.
            decoded.resize(TIFFReadEncodedStrip(tiff.get(), strip, decoded.data(), -1));
            appendBytes(bytes, decoded);
        }
        return bytes;
    }

    std::string fieldOfPage(unsigned long page, const char* name) const {
        // A copy of the file is read, so the writer may still have it open. A page without the
        // field gives "(missing)".
        return tagValue(OpenTiff(readFile(m_path)).image(page).getInfoTagRoot(), {name});
    }

    unsigned long countPages() const { return OpenTiff(readFile(m_path)).reader().getNumImages(); }

    ScratchDirectory m_directory;
    // The capitals check that case does not matter in a path. The directory must be declared
    // first.
    std::string m_path = m_directory.path("out.TIFF");
    QwImageWriter m_writer;
    NoiseImage m_grey;
};

TEST_F(TiffWriter, LabelsEveryFormatTruly) {
    const struct {
        QxDataFormat format;
        std::vector<const char*> lines;
    } cases[] = {
        {{QX_PIXEL_MONO, QX_ENCODING_UINT16},
         {"Image Width: 37 Image Length: 21", "Bits/Sample: 16\n  Compression Scheme: None", "min-is-black",
          "Rows/Strip: 74", "row 0 top, col 0 lhs", "single image plane", "multi-page document", "Page Number: 4-5"}},
        {{QX_PIXEL_MONO, QX_ENCODING_INT32}, {"Bits/Sample: 32", "Sample Format: signed integer"}},
        {{QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT32}, {"Bits/Sample: 64", "complex IEEE floating point"}},
        {{QX_PIXEL_MONO_ALPHA, QX_ENCODING_UINT8}, {"Samples/Pixel: 2", "min-is-black", "Extra Samples: 1<"}},
        {{QX_PIXEL_BGR, QX_ENCODING_FLOAT64}, {"Samples/Pixel: 3", "RGB color", "Sample Format: IEEE floating point"}},
        {{QX_PIXEL_RGBA, QX_ENCODING_UINT8}, {"Samples/Pixel: 4", "RGB color", "Extra Samples: 1<"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        NoiseImage host(c.format);
        reopen();
        // The page gets index 4 though it is the only one, and is labelled 4-5: the index, and a
        // total just large enough for it.
        EXPECT_EQ(m_writer.copyImage(&host.image, 4), QX_ERROR_NONE);
        const std::string info = closeAndInspect();
        for (const char* line : c.lines)
            EXPECT_THAT(info, HasSubstr(line));
        EXPECT_EQ(decodeStrips(), host.pixels);
    }
}

TEST_F(TiffWriter, CopiesFreshTiffImages) {
    const TiffFields alpha = {{TIFFTAG_EXTRASAMPLES, {TIFF_SHORT, {EXTRASAMPLE_ASSOCALPHA}}}};
    // TIFF takes 2 by 2 subsampling when the field is absent, so a page with a full set of samples
    // for each pixel must say 1 by 1.
    const TiffFields fullChroma = {{TIFFTAG_YCBCRSUBSAMPLING, {TIFF_SHORT, {1, 1}}}};
    const TiffPageSpec pages[] = {
        {.bits = 16, .sampleFormat = SAMPLEFORMAT_INT},
        {.samples = 2, .fields = alpha},
        {.samples = 4, .photometric = PHOTOMETRIC_RGB, .fields = alpha},
        {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED},
        {.samples = 3, .photometric = PHOTOMETRIC_CIELAB},
        {.samples = 3, .photometric = PHOTOMETRIC_YCBCR, .fields = fullChroma},
    };
    for (const TiffPageSpec& page : pages) {
        SCOPED_TRACE(&page - pages);
        OpenTiff original(page);
        reopen();
        EXPECT_EQ(m_writer.copyImage(&original.image(), 0), QX_ERROR_NONE);
        closeAndInspect();
        // The -t option makes tiffcmp pass over differing fields and compare the samples. Reading
        // both files as RGBA then covers what the samples mean, such as the colour model.
        EXPECT_NO_THROW(runCommand("tiffcmp -t " + original.path() + " " + m_path));
        EXPECT_EQ(OpenTiff(readFile(m_path)).readAs(QX_PIXEL_RGBA, QX_ENCODING_UINT8),
                  original.readAs(QX_PIXEL_RGBA, QX_ENCODING_UINT8));
    }
}

TEST_F(TiffWriter, SampleFormatIsThatOfTheDeliveredSamplesUnlessSet) {
    NoiseImage host({QX_PIXEL_MONO, QX_ENCODING_INT16});
    // The option holds for the first page and wins over the signed format of the samples.
    EXPECT_EQ(m_writer.setOption("SampleFormat", long{SAMPLEFORMAT_VOID}), QX_ERROR_NONE);
    EXPECT_EQ(m_writer.copyImage(&host.image, 0), QX_ERROR_NONE);
    // The host still stores signed values but now delivers unsigned ones, and the field follows
    // these. Unsigned is TIFF's default, so the field is left out.
    host.image.setReadDataFormat({QX_PIXEL_MONO, QX_ENCODING_UINT16});
    EXPECT_EQ(m_writer.copyImage(&host.image, 1), QX_ERROR_NONE);

    EXPECT_EQ(fieldOfPage(0, "SampleFormat"), "4");
    EXPECT_EQ(fieldOfPage(1, "SampleFormat"), "(missing)");
}

TEST_F(TiffWriter, OptionsLastForOnePage) {
    // Each row gives an option, a value and the field in which it appears; the names can differ,
    // as with PhotoMetric. No value is what the second page gets by itself, so one that lingered
    // would be noticed. The 70000 also needs more than 16 bits.
    const std::tuple<const char*, long, const char*> options[] = {
        {"Compression", COMPRESSION_LZW, "Compression"},
        {"RowsPerStrip", 70000, "RowsPerStrip"},
        {"Orientation", ORIENTATION_BOTLEFT, "Orientation"},
        {"FillOrder", FILLORDER_LSB2MSB, "FillOrder"},
        {"PhotoMetric", PHOTOMETRIC_MINISWHITE, "PhotometricInterpretation"},
    };
    for (const auto& [name, value, field] : options) {
        long readBack = -1;
        EXPECT_EQ(m_writer.setOption(name, value), QX_ERROR_NONE);
        EXPECT_EQ(m_writer.getOption(name, readBack), QX_ERROR_NONE);
        EXPECT_EQ(readBack, value);
    }
    EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NONE);
    EXPECT_EQ(m_writer.copyImage(&m_grey.image, 1), QX_ERROR_NONE);
    EXPECT_EQ(m_writer.getNumImages(), 2U);

    // This one has no page to go with.
    EXPECT_EQ(m_writer.setOption("Compression", long{COMPRESSION_ADOBE_DEFLATE}), QX_ERROR_NONE);
    closeAndInspect();
    EXPECT_EQ(countPages(), 2U);
    for (const auto& [name, value, field] : options) {
        EXPECT_EQ(fieldOfPage(0, field), std::to_string(value));
        EXPECT_NE(fieldOfPage(1, field), std::to_string(value));
    }
    EXPECT_EQ(decodeStrips(0), m_grey.pixels);
    EXPECT_EQ(decodeStrips(1), m_grey.pixels);
}

TEST_F(TiffWriter, LeavesTheHostsPixelsAlone) {
    const Bytes before = m_grey.pixels;
    // When the fill order asks for it, libtiff can reverse bits in the very buffer it is given, so
    // the writer has to keep the host's memory out of that.
    for (const long compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_JPEG, COMPRESSION_PACKBITS}) {
        for (const long fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
            m_writer.setOption("Compression", compression);
            m_writer.setOption("FillOrder", fillOrder);
            EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NONE);
            ASSERT_EQ(m_grey.pixels, before) << compression << ", " << fillOrder;
        }
    }
    // Page 1 is the uncompressed one with reversed bits, which libtiff turns back on decoding.
    EXPECT_EQ(decodeStrips(1), before);
}

TEST_F(TiffWriter, BgrIsWrittenAsRgbOnRequest) {
    NoiseImage host({QX_PIXEL_BGR, QX_ENCODING_UINT8});
    // Samples go out in the order in which the image delivers them, so the swap is asked of the
    // image and not of the writer.
    host.image.setReadDataFormat({QX_PIXEL_RGB, QX_ENCODING_UINT8});
    EXPECT_EQ(m_writer.copyImage(&host.image, 0), QX_ERROR_NONE);
    EXPECT_EQ(decodeStrips(), readPixels(host.image));
}

TEST_F(TiffWriter, OptionFaults) {
    long number = 7;
    double real = 0;
    // Names are matched with their case. Compression is read and set as a long, and a value
    // outside an option's choices, such as 3 for PlanarConfig, is not set.
    EXPECT_EQ(m_writer.setOption("photometric", 1L), QX_ERROR_OPTION_NAME);
    EXPECT_EQ(m_writer.setOption("Quality", true), QX_ERROR_OPTION_NAME);
    EXPECT_EQ(m_writer.setOption("Compression", "1"), QX_ERROR_OPTION_TYPE);
    EXPECT_EQ(m_writer.getOption("Compression", real), QX_ERROR_OPTION_TYPE);
    EXPECT_EQ(m_writer.setOption("PlanarConfig", 3L), QX_ERROR_OPTION_NOT_SET);
    // An option without a value cannot be read and leaves the variable at 7, but Compression has
    // one from the start.
    EXPECT_EQ(m_writer.getOption("Orientation", number), QX_ERROR_OPTION_NOT_READ);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(m_writer.getOption("Compression", number), QX_ERROR_NONE);
    EXPECT_EQ(number, COMPRESSION_NONE);
}

TEST_F(TiffWriter, SeparatePlanes) {
    const TiffPageSpec page = {.bits = 16, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    m_writer.setOption("PlanarConfig", long{PLANARCONFIG_SEPARATE});
    m_writer.setOption("RowsPerStrip", 5L);
    EXPECT_EQ(m_writer.copyImage(&OpenTiff(page).image(), 0), QX_ERROR_NONE);
    EXPECT_THAT(closeAndInspect(), HasSubstr("separate image planes"));

    // With separate planes the strips run through all rows of one sample before the next begins,
    // so the expected bytes are three grey images end to end.
    Bytes planes;
    for (const uint32_t sample : {0, 1, 2})
        appendBytes(planes, samplesOf<uint16_t>(page, {sample}));
    EXPECT_EQ(decodeStrips(), planes);
}

TEST_F(TiffWriter, JpegTurnsRgbIntoYCbCr) {
    // A smooth picture is needed, since JPEG loses detail and noise would not stay within 8 of the
    // original.
    OpenTiff original({.samples = 3, .photometric = PHOTOMETRIC_RGB, .pattern = gradient});
    m_writer.setOption("Compression", long{COMPRESSION_JPEG});
    m_writer.setOption("PhotoMetric", long{PHOTOMETRIC_YCBCR});
    EXPECT_EQ(m_writer.copyImage(&original.image(), 0), QX_ERROR_NONE);
    closeAndInspect();

    const Bytes before = readPixels(original.image());
    const Bytes after = OpenTiff(readFile(m_path)).readAs(QX_PIXEL_RGB, QX_ENCODING_UINT8);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_NEAR(after.at(i), before[i], 8) << i;
}

TEST_F(TiffWriter, RefusedImagesLeaveNoTrace) {
    NoiseImage cropped;
    cropped.image.setImageRegion(regionOf(cropped.image, {0, 0, kWidth, 2}));
    NoiseImage widened;
    widened.image.setReadDataFormat({QX_PIXEL_MONO, QX_ENCODING_UINT16});
    // Seven rows of 37 RGB pixels take 777 bytes, just like the 21 rows of grey that are stored,
    // so a check of the byte count alone would let this through.
    NoiseImage rightSizeByChance;
    rightSizeByChance.image.setReadDataFormat({QX_PIXEL_RGB, QX_ENCODING_UINT8});
    rightSizeByChance.image.setImageRegion(regionOf(rightSizeByChance.image, {0, 0, kWidth, kHeight / 3}));
    NoiseImage noComponents({QX_PIXEL_YUV411, QX_ENCODING_UINT8});
    NoiseImage logLuv({QX_PIXEL_LUV, QX_ENCODING_UINT16});
    OpenTiff logLuvFile(TiffPageSpec{.samples = 3, .photometric = PHOTOMETRIC_LOGLUV});
    const TiffPageSpec stack = {.samples = 3, .isPlanar = true};
    OpenTiff channels(stack);
    Bytes cut = tiffFile({{}});
    cut.pop_back();

    EXPECT_EQ(m_writer.copyImage(nullptr, 0), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_writer.copyImage(&cropped.image, 0), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_writer.copyImage(&widened.image, 0), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_writer.copyImage(&rightSizeByChance.image, 0), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_writer.copyImage(&channels.image(), 0), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_writer.copyImage(&noComponents.image, 0), QX_ERROR_NOT_SUPPORTED);
    // No page can say that the samples are L, u and v codes.
    EXPECT_EQ(m_writer.copyImage(&logLuv.image, 0), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_writer.copyImage(&logLuvFile.image(), 0), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_writer.copyImage(&OpenTiff(cut).image(), 0), QX_ERROR_PARTIAL_READ);
    // Eight bytes are the header of a classic TIFF file, so none of the refusals added anything.
    EXPECT_EQ(readFile(m_path).size(), 8U);

    // One channel of the stack makes a grey page, where the full region with three was refused
    // above.
    selectChannels(channels.image(), channels.image().getOverallImageRegion(), 2, 2);
    EXPECT_EQ(m_writer.copyImage(&channels.image(), 0), QX_ERROR_NONE);
    closeAndInspect();
    EXPECT_EQ(decodeStrips(), samplesOf<uint8_t>(stack, {2}));
}

TEST_F(TiffWriter, GoesOnAfterAPageThatLibtiffRefuses) {
    // For bilevel pixels only, without an encoder, and unknown.
    for (const long compression : {COMPRESSION_CCITTFAX4, COMPRESSION_THUNDERSCAN, 12345}) {
        // The failed page uses up the option: the next copy succeeds without setting the
        // compression back. Three failures between three good pages must leave just the good ones.
        m_writer.setOption("Compression", compression);
        EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_IO) << compression;
        EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NONE);
    }
    closeAndInspect();
    EXPECT_EQ(countPages(), 3U);
    EXPECT_EQ(decodeStrips(2), m_grey.pixels);
}

TEST_F(TiffWriter, RefusesCompressionsThatWouldSpoilThePixels) {
    NoiseImage colours({QX_PIXEL_RGBA, QX_ENCODING_UINT8});
    for (const long compression : {COMPRESSION_JBIG, COMPRESSION_WEBP, COMPRESSION_PIXARLOG}) {
        QxImage& image = compression == COMPRESSION_JBIG ? m_grey.image : colours.image;
        m_writer.setOption("Compression", compression);
        m_writer.setOption("PlanarConfig", long{PLANARCONFIG_SEPARATE});
        EXPECT_EQ(m_writer.copyImage(&image, 0), QX_ERROR_IO) << compression;
    }
    // Noise is the same for each NoiseImage of one format, so a new one serves as the untouched
    // original.
    EXPECT_EQ(m_grey.pixels, NoiseImage().pixels);
}

TEST_F(TiffWriter, FullDiskKeepsAValidFileThatCanGrowLater) {
    if (std::system("command -v tiffinfo >/dev/null") != 0)
        GTEST_SKIP() << "tiffinfo, of libtiff's tools, is not installed";
    // The limit on the file's size is the child's alone.
    runInFreshProcess([&] {
        // Writing past the limit would otherwise end the process; with the signal ignored, the
        // write fails with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit usual{};
        getrlimit(RLIMIT_FSIZE, &usual);
        // The first room takes no strip of the page, the second its strips but not its directory.
        for (const size_t room : {size_t{100}, m_grey.pixels.size() + 20}) {
            SCOPED_TRACE(room);
            reopen();
            EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NONE);
            // Only the soft limit moves. The hard one stays, so the process may raise the limit
            // back afterwards.
            const rlimit tight = {readFile(m_path).size() + room, usual.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
            EXPECT_EQ(m_writer.copyImage(&m_grey.image, 1), QX_ERROR_IO);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &usual), 0);

            // The failed page is taken back: the file still decodes with its one page, and the
            // same page can be copied once there is room.
            EXPECT_EQ(m_writer.getNumImages(), 1U);
            EXPECT_EQ(inspect(), "");
            EXPECT_EQ(countPages(), 1U);
            EXPECT_EQ(m_writer.copyImage(&m_grey.image, 1), QX_ERROR_NONE);
            EXPECT_EQ(m_writer.getNumImages(), 2U);
            EXPECT_THAT(closeAndInspect(), HasSubstr("Page Number: 1-2"));
            EXPECT_EQ(countPages(), 2U);
            EXPECT_EQ(decodeStrips(0), m_grey.pixels);
            EXPECT_EQ(decodeStrips(1), m_grey.pixels);
        }
    });
}

TEST_F(TiffWriter, FailedCloseIsReportedOnce) {
    m_writer.close();
    // dup takes the lowest free descriptor and close frees it again, so reopen is given the same
    // number. Closing it behind the writer's back makes the writer's own close fail.
    const int descriptor = dup(0);
    close(descriptor);
    reopen();
    ASSERT_EQ(close(descriptor), 0) << "the writer has the lowest free descriptor";
    EXPECT_EQ(m_writer.close(), QX_ERROR_IO);
    EXPECT_EQ(m_writer.close(), QX_ERROR_NONE);
}

TEST_F(TiffWriter, HostStreamIsOverwrittenAndStaysOpen) {
    m_writer.close();
    writeFile(m_path, Bytes(5000, 'x'));
    const QxFileHandle file(std::fopen(m_path.c_str(), "r+"));
    // The unflushed text moves the stream off its beginning, which brings the warning.
    std::fputs("still in the buffer", file.get());

    const LogCapture log;
    ASSERT_EQ(m_writer.openUsingExtension(file.get(), "tif"), QX_ERROR_NONE);
    EXPECT_THAT(log.records(),
                Contains("Qorvane.ImageReader.Tiff WARN openUsingExtension: FILE* pointer is not "
                         "positionned at the beginning of the file.\n Writer will be override file content."));
    EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NONE);
    closeAndInspect();
    EXPECT_LT(readFile(m_path).size(), 5000U);

    QrImageReader reader;
    // The writer has been closed by now, so this works only if it left the host's stream open; r+
    // allows the reading.
    ASSERT_EQ(reader.open(file.get()), QX_ERROR_NONE);
    EXPECT_EQ(readPixels(*reader.getImage(0)), m_grey.pixels);
}

TEST_F(TiffWriter, OutputsThatCannotBeWritten) {
    // Only the last extension of a path counts, and an extension by itself must be in lower case.
    EXPECT_EQ(m_writer.canWrite("a.tif.gz"), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_writer.canWriteUsingExtension("TIF"), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_writer.openUsingExtension(nullptr, "tiff"), QX_ERROR_INVALID_FILE);

    const LogCapture log;
    EXPECT_EQ(m_writer.open(m_directory.path("absent/a.tif").c_str()), QX_ERROR_FILE_ACCESS);
    EXPECT_THAT(log.records(), Contains("Qorvane.ImageReader ERROR QwImageWriterTiff::open() Could not open file"));

    // /dev/full takes no bytes, r allows no writing, and a+ would put each write at the end
    // instead of in its place. The file for the last two exists because SetUp has opened it.
    for (const auto& [path, mode] : {std::pair{"/dev/full", "w"}, {m_path.c_str(), "r"}, {m_path.c_str(), "a+"}}) {
        const QxFileHandle file(std::fopen(path, mode));
        EXPECT_EQ(m_writer.openUsingExtension(file.get(), "tif"), QX_ERROR_IO) << mode;
        EXPECT_EQ(m_writer.copyImage(&m_grey.image, 0), QX_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(m_writer.setOption("Compression", 1L), QX_ERROR_IO);
    }
}

} // namespace
} // namespace QxTest
