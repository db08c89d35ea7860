// Opening files, and what their images say about themselves.

#include "ImageReader/private/tiff/QrImageReaderTiff.h"
#include "ImageReader/private/tiff/TiffFct.h"
#include "ImageReader/private/tiff/TiffInit.h"
#include "ImageReader/private/tiff/TiffTestSupport.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxImageSupport.h"

#include <sys/stat.h>

namespace QxTest {
namespace {

using testing::Contains;
using testing::ElementsAre;
using enum QxDimension::QxDimensionType;

// The two calls judge differently. canRead accepts a bare four-byte signature that open then
// rejects, and it turns down the .StK name although open reads the same bytes. The first row shows
// that no particular extension is needed.
TEST(TiffReader, RecognisesAndOpensByHeader) {
    const struct {
        const char* name;
        Bytes content;
        QxError canRead;
        QxError open;
    } cases[] = {
        {"any.name", tiffFile({{}}), QX_ERROR_NONE, QX_ERROR_NONE},
        {"stack.StK", tiffFile({{}}), QX_ERROR_NOT_SUPPORTED, QX_ERROR_NONE},
        {"short.tif", {'I', 'I', 42}, QX_ERROR_INVALID_FILE, QX_ERROR_INVALID_FILE},
        {"magic.tif", {'I', 'I', 42, 0}, QX_ERROR_NONE, QX_ERROR_INVALID_FILE},
        {"reversed.tif", {42, 0, 'M', 'M', 0, 0, 0, 0}, QX_ERROR_NONE, QX_ERROR_INVALID_FILE},
        {"other.tif", {'I', 'I', 44, 0, 0, 0, 0, 0}, QX_ERROR_NOT_SUPPORTED, QX_ERROR_INVALID_FILE},
    };
    const ScratchDirectory directory;
    for (const auto& c : cases) {
        const QxString path(directory.write(c.name, c.content).c_str());
        QrImageReaderTiff module;
        EXPECT_EQ(module.canRead(path), c.canRead) << c.name;
        EXPECT_EQ(module.open(path), c.open) << c.name;
        // Closing has to succeed after a failed open as well, and must leave no tag tree behind in
        // either case.
        EXPECT_EQ(module.close(), QX_ERROR_NONE);
        EXPECT_EQ(module.getFileInfoTagRoot(), nullptr);
    }
    EXPECT_EQ(QrImageReaderTiff().open(directory.path("absent.tif").c_str()), QX_ERROR_FILE_ACCESS);
}

TEST(TiffReader, HostStreamIsReadFromItsStartAndStaysOpen) {
    const TiffPageSpec page = {};
    const Bytes content = tiffFile({page});
    const QxFileHandle file(std::tmpfile());
    // Writing leaves the stream at its end, which is the position the reader is handed.
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file.get()), content.size());

    QrImageReader reader;
    EXPECT_EQ(reader.canRead(file.get()), QX_ERROR_NONE);
    // canRead must put the position back where it found it, here at the end of the content.
    EXPECT_EQ(std::ftell(file.get()), static_cast<long>(content.size()));
    ASSERT_EQ(reader.open(file.get()), QX_ERROR_NONE);
    EXPECT_EQ(readPixels(*reader.getImage(0)), samplesOf<uint8_t>(page));
    EXPECT_EQ(reader.close(), QX_ERROR_NONE);

    // If close had also closed the host's stream, it could not be read here. The 'I' is the first
    // byte of a little-endian file.
    std::rewind(file.get());
    EXPECT_EQ(std::fgetc(file.get()), 'I');
}

TEST(TiffReader, FailedOpenLeavesTheStreamWhereItWas) {
    Bytes content = {'I', 'I', 42, 0, 9, 8};
    const ScratchDirectory directory;
    // The two streams differ in kind: the first has a file descriptor behind it, the one from
    // fmemopen has none. The latter works on the content buffer directly, so that buffer must
    // outlive it.
    const QxFileHandle onDisk(std::fopen(directory.write("cut.tif", content).c_str(), "r"));
    const QxFileHandle inMemory(fmemopen(content.data(), content.size(), "r"));
    for (FILE* file : {onDisk.get(), inMemory.get()}) {
        // Position 4 is just past the signature, where the next byte is 9. Reading that byte after
        // the failed open shows that the position was restored, even once the temporary reader is
        // destroyed.
        std::fseek(file, 4, SEEK_SET);
        EXPECT_EQ(QrImageReader().open(file), QX_ERROR_INVALID_FILE);
        EXPECT_EQ(std::fgetc(file), 9);
    }
}

TEST(TiffReader, StreamThatCannotBeReopenedIsUsedAsItIs) {
    const TiffPageSpec page = {};
    const ScratchDirectory directory;
    const QxFileHandle file(std::fopen(directory.write("private.tif", tiffFile({page})).c_str(), "r"));
    // Permissions are checked when a file is opened, so the existing stream keeps working while a
    // new open of the same file is refused.
    fchmod(fileno(file.get()), 0);
    // The superuser passes permission checks regardless of the mode, so the refusal only happens
    // without those privileges.
    runUnprivileged([&] {
        QrImageReader reader;
        ASSERT_EQ(reader.open(file.get()), QX_ERROR_NONE);
        EXPECT_EQ(readPixels(*reader.getImage(0)), samplesOf<uint8_t>(page));
    });
}

TEST(TiffReader, MorePagesThanSixteenBitsCount) {
    constexpr uint32_t kNumPages = 65'540;
    std::vector<TiffPageSpec> pages;
    // Each page is a single pixel that holds the page's own index, so a read shows which page was
    // really selected. The samples have 32 bits because the last indices do not fit in 16.
    for (uint32_t i = 0; i < kNumPages; ++i)
        pages.push_back({.width = 1, .height = 1, .bits = 32, .pattern = [i](auto, auto, auto) { return i; }});

    OpenTiff tiff(tiffFile(pages));
    ASSERT_EQ(tiff.reader().getNumImages(), kNumPages);
    // Cut to 16 bits, 65539 would become 3 and 65536 would become 0, so those pages are read as
    // well. The order jumps back and forth instead of following the file.
    for (const uint32_t index : {65'539, 3, 65'536, 0, 65'539})
        EXPECT_THAT(fromBytes<uint32_t>(readPixels(tiff.image(index))), ElementsAre(index));
    EXPECT_EQ(tiff.reader().getImage(kNumPages), nullptr);
}

TEST(TiffReader, AxesAndPreferredSize) {
    // The rationals are 145 / 2 = 72.5 and 30 / 1 = 30, so a mix-up of the axes or a lost fraction
    // would show.
    const TiffPageSpec calibrated = {.height = 5,
                                     .fields = {{TIFFTAG_XRESOLUTION, {TIFF_RATIONAL, {145, 2}}},
                                                {TIFFTAG_YRESOLUTION, {TIFF_RATIONAL, {30, 1}}},
                                                {TIFFTAG_RESOLUTIONUNIT, {TIFF_SHORT, {RESUNIT_CENTIMETER}}}}};
    OpenTiff tiff(tiffFile({calibrated, {.tileSide = 64}}));
    const auto preferredSize = [](const QxImage& image) {
        return std::array{image.getDimensionPreferredReadSize(QX_DIM_X), image.getDimensionPreferredReadSize(QX_DIM_Y),
                          image.getDimensionPreferredReadSize(QX_DIM_CHANNEL)};
    };

    EXPECT_EQ(tiff.image(0).getDimension(QX_DIM_X).getResolution(), 72.5);
    EXPECT_EQ(tiff.image(0).getDimension(QX_DIM_Y).getResolution(), 30);
    EXPECT_EQ(tiff.image(0).getDimension(QX_DIM_Y).getResolutionUnits(), QxDimension::QX_UNIT_CENTIMETER);
    // A page in strips prefers its full width, here the default of 37.
    EXPECT_THAT(preferredSize(tiff.image(0)), ElementsAre(37, 5, 0));

    // Without the tags the resolution is 0, while the unit falls back to inches, the default in
    // TIFF.
    EXPECT_EQ(tiff.image(1).getDimension(QX_DIM_X).getResolution(), 0);
    EXPECT_EQ(tiff.image(1).getDimension(QX_DIM_X).getResolutionUnits(), QxDimension::QX_UNIT_INCH);
    // The tile's width of 64 is kept although the page is only 37 wide, while the height is
    // limited to the page's 21 rows.
    EXPECT_THAT(preferredSize(tiff.image(1)), ElementsAre(64, 21, 0));
    EXPECT_EQ(tiff.image(1).readData(nullptr), QX_ERROR_NO_BUFFER);
}

TEST(TiffReader, ChannelsAndAcceptedReadTypes) {
    const TiffFields otherInks = {{TIFFTAG_INKSET, {TIFF_SHORT, {INKSET_MULTIINK}}}};
    // The accepted list holds the numeric values of the pixel types. Planar RGB accepts the same
    // types as a plain grey page, with each sample a channel, while four inks of another set
    // become four channels that accept none.
    const struct {
        TiffPageSpec page;
        unsigned long channels;
        std::vector<int> accepted;
    } cases[] = {
        {{.bits = 1}, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{}, 1, {1, 3, 4, 5, 6}},
        {{.samples = 2}, 1, {2, 3, 4, 5, 6}},
        {{.samples = 3}, 1, {}},
        {{.samples = 4, .photometric = PHOTOMETRIC_RGB}, 1, {3, 4, 5, 6}},
        {{.samples = 4, .photometric = PHOTOMETRIC_RGB, .isPlanar = true}, 4, {1, 3, 4, 5, 6}},
        {{.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, 1, {3, 4, 5, 6}},
        {{.samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .fields = otherInks}, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        OpenTiff tiff(c.page);
        EXPECT_EQ(getAxisRange(tiff.image().getDimension(QX_DIM_CHANNEL)).count(), c.channels);
        std::vector<int> accepted;
        for (int type = QX_PIXEL_BINARY; type <= QX_PIXEL_BAYER_RG; ++type) {
            // The encoding stays fixed, so only the pixel type decides. Acceptance here does not
            // promise that a read will succeed, since some formats are refused only then.
            if (tiff.image().setReadDataFormat({QxDataFormat::QxPixelType{type}, QX_ENCODING_UINT8}) == QX_ERROR_NONE)
                accepted.push_back(type);
        }
        EXPECT_EQ(accepted, c.accepted);
    }
}

TEST(TiffReader, PaletteImageIsIndicesAndAPalette) {
    const TiffPageSpec page = {
        .bits = 2, .photometric = PHOTOMETRIC_PALETTE, .fields = {{TIFFTAG_COLORMAP, tiffColorMap(2)}}};
    OpenTiff tiff(tiffFile({page, {}}));
    const QxPalette* palette = tiff.image(0).getPalette();
    ASSERT_NE(palette, nullptr);
    // Two bits give 4 palette entries of three values each, hence 12. The last entry, for index 3,
    // starts at value 9.
    ASSERT_EQ(palette->getNumEntries(), 12U);
    EXPECT_THAT(std::vector(palette->getValues() + 9, palette->getValues() + 12), ElementsAre(0x0300, 0xFC00, 0x1500));
    EXPECT_EQ(tiff.image(1).getPalette(), nullptr);
    // The pixels stay indices; the palette is not applied to them.
    EXPECT_EQ(readPixels(tiff.image(0)), samplesOf<uint8_t>(page));
}

TEST(TiffReader, EverySampleFileReadsAsColours) {
    for (const SampleFile& sample : tiffSamples()) {
        SCOPED_TRACE(sample.name);
        OpenTiff tiff(sample.bytes);
        // The pixel values are not compared here.
        tiff.readAs(QX_PIXEL_RGB, QX_ENCODING_FLOAT32);
        EXPECT_NE(tiff.image().getInfoTagRoot(), nullptr);
    }
}

/// The first directory of a file, selected in a handle of the function layer.
class TiffFunctions : public testing::Test {
protected:
    // The stream is opened here and handed to the function layer, and the tests rely on the first
    // directory being selected.
    void SetUp() override {
        m_file.reset(std::fopen(m_directory.write("a.tif", tiffFile({{}})).c_str(), "r"));
        ASSERT_EQ(QpTiffOpen(m_file.get(), &m_tiff), QX_ERROR_NONE);
        ASSERT_EQ(QpTiffSelectSubImage(m_tiff, 0), QX_ERROR_NONE);
    }
    // The handle goes first, while its stream is still open. The members are then destroyed in
    // reverse order, so the stream is closed before its directory goes.
    void TearDown() override { QpTiffClose(m_tiff); }

    ScratchDirectory m_directory;
    QxFileHandle m_file;
    TIFF* m_tiff = nullptr;
};

TEST_F(TiffFunctions, BoxOutsideTheImageIsRefusedAndTraced) {
    // The line checked at the end is logged at trace level, so the capture has to go down that
    // far.
    const LogCapture log(log4cplus::TRACE_LOG_LEVEL);
    unsigned char pixel = 0;
    // Both ends of a range are inclusive, so the default page allows x up to 36 and y up to 20.
    // The boxes go one too far in x, one too far in y, start below zero, and end before they
    // begin. The buffer is a single byte, so the refusal has to come before anything is written.
    for (const auto& [x0, x1, y0, y1] : {std::array{0, 37, 0, 0}, {0, 0, 20, 21}, {-1, 0, 0, 0}, {0, 0, 2, 1}})
        EXPECT_EQ(QpTiffReadArea(m_tiff, x0, x1, y0, y1, 0, 0, QX_ENCODING_UINT8, QX_PIXEL_CMYK, &pixel), 1);
    // Only the first record is checked; it belongs to the first box.
    EXPECT_EQ(log.records().at(0), "Qorvane.ImageReader.Tiff.QpTiffReadArea TRACE ENTER: QpTiffReadArea\tRangeX:  0-37"
                                   "\tRangeY:  0-0\tRangeC:  0-0\tDataType:  101 - ColorType:  11");
}

TEST_F(TiffFunctions, RgbaReadersSayWhyTheyRefuse) {
    const LogCapture log;
    // Both calls must fail before they touch the missing raster: row 5 does not begin a strip, and
    // the page has no tiles.
    EXPECT_EQ(QxReadRGBAStrip(m_tiff, 5, nullptr), 0);
    EXPECT_EQ(QxReadRGBATile(m_tiff, 0, 0, nullptr), 0);
    const std::string start = "Qorvane.ImageReader.Tiff WARN TIFF input  Warning: ";
    EXPECT_THAT(log.records(), ElementsAre(start + "Row passed to TIFFReadRGBAStrip() must be first in a strip.",
                                           start + "Can't use TIFFReadRGBATile() with stripped file."));
}

TEST(TiffSetUp, LibtiffMessagesAreLoggedWithinBounds) {
    const LogCapture log;
    // A message without a module name is logged under LIBTIFF.
    TIFFWarning(nullptr, "%d strips", 3);
    TIFFError("Module", "%s", std::string(1000, 'x').c_str());
    // The text of 1000 characters is cut to 257.
    EXPECT_THAT(log.records(), ElementsAre("Qorvane.ImageReader.Tiff WARN LIBTIFF  Warning: 3 strips",
                                           "Qorvane.ImageReader.Tiff ERROR Module  Error: " + std::string(257, 'x')));
}

TEST(TiffSetUp, RunningItAgainDoesNotChainTheExtenderToItself) {
    const LogCapture log;
    // libtiff hands back the previous tag extender when a new one is set, so that the two can be
    // chained. On a second run the previous one is the library's own, and calling it from itself
    // would never end.
    QrInitLibTiff();
    EXPECT_THAT(log.records(), Contains("Qorvane.ImageReader.Tiff INFO Initialize the libtiff library."));
    // Opening a file makes libtiff call the extender, so endless recursion would show here.
    EXPECT_EQ(OpenTiff(TiffPageSpec{}).image().getWidth(), 37U);
}

} // namespace
} // namespace QxTest
