// Damaged and hostile files give error codes, never made-up pixels.

#include "ImageReader/private/tiff/TiffTestSupport.h"

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

namespace QxTest {
namespace {

using testing::Contains;
using testing::HasSubstr;

/// What the reader logs before it retries a failed region from the image's corner.
constexpr const char* kRetryWarning =
    "readData: Read region failled. Try to read full image and extract region manually";

/// Where a strip or tile of the first page lies in the file.
std::pair<size_t, size_t> locateBlock(const Bytes& file, uint32_t index) {
    // The directory object is declared before the TIFF handle, so the handle is destroyed first
    // and the file is closed before the directory goes. The two libtiff calls below take the index
    // of a strip or of a tile alike, so callers need not say which layout the page has.
    const ScratchDirectory directory;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(directory.write("a.tif", file).c_str(), "r"), TIFFClose);
    return {TIFFGetStrileOffset(tiff.get(), index), TIFFGetStrileByteCount(tiff.get(), index)};
}

/// Runs an action for every record on the TIFF logger.
class OnTiffRecord {
public:
    // The logger and this object share the appender through counted pointers, and the destructor
    // takes it off the logger again. Whatever the action captures by reference must therefore
    // outlive this object, which holds when it is declared after those variables.
    explicit OnTiffRecord(std::function<void(const std::string&)> action)
        : m_appender(new Appender(std::move(action))) {
        m_logger.addAppender(m_appender);
    }
    ~OnTiffRecord() { m_logger.removeAppender(m_appender); }

private:
    struct Appender : log4cplus::Appender {
        explicit Appender(std::function<void(const std::string&)> action) : m_action(std::move(action)) {}
        // log4cplus wants this call in the destructor of the derived class, since it calls the
        // virtual close(), which no longer reaches the derived class once the base destructor
        // runs.
        ~Appender() override { destructorImpl(); }
        void close() override {}
        // The action runs inside the logging call, so the reader goes on only after it has
        // returned. That lets a test change the file between a failed read and its retry.
        void append(const log4cplus::spi::InternalLoggingEvent& event) override { m_action(event.getMessage()); }

        std::function<void(const std::string&)> m_action;
    };

    log4cplus::Logger m_logger = log4cplus::Logger::getInstance("Qorvane.ImageReader.Tiff");
    log4cplus::SharedAppenderPtr m_appender;
};

// Cuts each file twice, three bytes into its last block and three bytes into its first. The late
// cut must deliver the rows of the blocks before it and leave the rest of the buffer as it was;
// the early cut leaves no whole block, so nothing may be written.
TEST(TiffDamage, CutFileKeepsWhatCameBefore) {
    const TiffPageSpec strips = {};
    const TiffPageSpec tiles = {.width = 16, .tileSide = 16};
    const TiffPageSpec palette = {.photometric = PHOTOMETRIC_PALETTE, .fields = {{TIFFTAG_COLORMAP, tiffColorMap(8)}}};
    for (const TiffPageSpec* page : {&strips, &tiles, &palette}) {
        const Bytes file = tiffFile({*page});
        const auto pixelType = page == &palette ? QX_PIXEL_RGB : QX_PIXEL_MONO;
        Bytes expected = OpenTiff(file).readAs(pixelType, QX_ENCODING_UINT8);
        // In each layout the last block begins at row 16: strips of 8 rows cover rows 0-7, 8-15
        // and 16-20, and tiles of 16 rows cover 0-15 and 16-31. Dividing by the height gives the
        // bytes of an output row, so the same line serves one byte per pixel and three.
        const size_t intactBytes = expected.size() / page->height * 16;
        std::fill(expected.begin() + intactBytes, expected.end(), kUnwritten);

        // The last block is tile 1, as the tiled page is only one tile wide, or strip 2.
        const size_t lastBlock = locateBlock(file, page->tileSide ? 1 : 2).first;
        OpenTiff cutLate(Bytes(file.begin(), file.begin() + lastBlock + 3));
        EXPECT_EQ(cutLate.readAs(pixelType, QX_ENCODING_UINT8, QX_ERROR_PARTIAL_READ), expected);

        OpenTiff cutEarly(Bytes(file.begin(), file.begin() + locateBlock(file, 0).first + 3));
        EXPECT_THAT(cutEarly.readAs(pixelType, QX_ENCODING_UINT8, QX_ERROR_IO), testing::Each(kUnwritten));
    }
}

TEST(TiffDamage, OnePlaneCutOff) {
    Bytes file = tiffFile({{.samples = 3, .photometric = PHOTOMETRIC_RGB, .isPlanar = true}});
    // The pixels end the file, plane after plane, so these 50 bytes come from the last strip of
    // the third plane, which holds 5 rows of 37 bytes, 185 in all. The first two planes stay
    // whole, which makes the read partial.
    file.erase(file.end() - 50, file.end());
    OpenTiff(file).readAs(QX_PIXEL_RGB, QX_ENCODING_UINT8, QX_ERROR_PARTIAL_READ);
}

TEST(TiffDamage, BlockShorterThanItsRows) {
    // A strip of 8 rows of 37 bytes needs 296 bytes. The first count is right and the second says
    // 0, so the first 8 rows can be read and the others cannot.
    const TiffPageSpec strips = {.height = 16, .fields = {{TIFFTAG_STRIPBYTECOUNTS, {TIFF_LONG, {296, 0}}}}};
    // A tile needs 16 x 16 = 256 bytes, and the second one claims 9.
    const TiffPageSpec tiles = {
        .width = 16, .tileSide = 16, .fields = {{TIFFTAG_TILEBYTECOUNTS, {TIFF_LONG, {256, 9}}}}};
    readPixels(OpenTiff(strips).image(), QX_ERROR_PARTIAL_READ);
    readPixels(OpenTiff(tiles).image(), QX_ERROR_PARTIAL_READ);
}

TEST(TiffDamage, CorruptStripFailsOnlyTheRegionsThatTouchIt) {
    const std::pair<TiffPageSpec, uint16_t> cases[] = {
        {{}, COMPRESSION_LZW},
        {{}, COMPRESSION_ADOBE_DEFLATE},
        {{}, COMPRESSION_JPEG},
        {{.bits = 1}, COMPRESSION_CCITTFAX4},
    };
    for (const auto& [page, compression] : cases) {
        SCOPED_TRACE(compression);
        Bytes file = compressedTiffFile(page, compression);
        // The undamaged file is read first to get the reference pixels. JPEG is lossy, so the
        // pattern itself would not do for comparison.
        const Bytes whole = readPixels(OpenTiff(file).image());

        // For JPEG this ends the image early, and for the others it is nonsense.
        const auto [offset, size] = locateBlock(file, 1);
        // Only the second half of strip 1, rows 8 to 15, is overwritten. The size stays the same,
        // so the offsets of the other strips still hold.
        std::fill_n(&file[offset + size / 2], size - size / 2, 0);
        storeUnaligned<uint16_t>(&file[offset + size / 2], 0xFFD9, std::endian::big);

        OpenTiff tiff(file);
        readPixels(tiff.image(), QX_ERROR_PARTIAL_READ);
        // Rows 16 to 20 are exactly strip 2. The read goes through the same open image that has
        // just failed, so it also shows that the failure leaves no lasting state behind.
        const Box below = {2, 16, 30, 5};
        tiff.image().setImageRegion(regionOf(tiff.image(), below));
        EXPECT_EQ(readPixels(tiff.image()), crop(whole, page.width, 1, below));
    }
}

TEST(TiffDamage, NothingDeliveredMeansNothingWritten) {
    // Strips of a few rows are decoded aside; strips of over a mebibyte straight into the host's buffer.
    const TiffPageSpec pages[] = {{}, {.width = 2048, .height = 1200, .rowsPerStrip = 600}};
    for (const TiffPageSpec& page : pages) {
        SCOPED_TRACE(page.width);
        Bytes file = compressedTiffFile(page, COMPRESSION_LZW);
        const auto [offset, size] = locateBlock(file, 0);
        std::fill_n(&file[offset + size / 2], size - size / 2, 0xFF);

        OpenTiff tiff(file);
        Bytes pixels(tiff.image().getReadBufferSize(), kUnwritten);
        // How much a decoder delivers before it notices the damage is left open, so the test calls
        // readData itself and accepts two answers. The rule is that QX_ERROR_IO goes with an
        // untouched buffer, and any other outcome must be QX_ERROR_PARTIAL_READ.
        const QxError error = tiff.image().readData(pixels.data());
        if (error == QX_ERROR_IO)
            EXPECT_EQ(pixels, Bytes(pixels.size(), kUnwritten));
        else
            EXPECT_EQ(error, QX_ERROR_PARTIAL_READ);
    }
}

TEST(TiffDamage, FileCutWhileItIsOpen) {
    // Tiles through libtiff, and a strip that goes straight into the host's buffer.
    const TiffPageSpec tiles = {.width = 200, .height = 200, .tileSide = 64};
    const TiffPageSpec strip = {.width = 200, .height = 200, .rowsPerStrip = 200};
    for (const TiffPageSpec& page : {tiles, strip}) {
        OpenTiff tiff(page);
        // The image is fetched while the file is whole, because its directory has to be read for
        // that.
        QxImage& image = tiff.image();
        // Eight bytes are just the header of a classic TIFF, so the directory and all pixels are
        // gone.
        std::filesystem::resize_file(tiff.path(), 8);
        EXPECT_THAT(readPixels(image, QX_ERROR_IO), testing::Each(kUnwritten)) << page.tileSide;
    }
}

TEST(TiffDamage, FileRewrittenWhileItIsOpenIsReadAsItIsThen) {
    // Small blocks, which the reader and libtiff read along with the directory before them.
    const TiffPageSpec strips = {.width = 16, .height = 16, .rowsPerStrip = 16};
    const TiffPageSpec tiles = {.width = 16, .height = 16, .tileSide = 16};
    // The page is copied, as the loop changes its pattern. Only the sample values differ between
    // the two files; sizes, offsets and directory stay the same. The second read can thus succeed
    // with the directory already known, but it returns the old pixels if it takes them from bytes
    // kept since the first.
    for (TiffPageSpec page : {strips, tiles}) {
        OpenTiff tiff(page);
        QxImage& image = tiff.image();
        EXPECT_EQ(readPixels(image), samplesOf<uint8_t>(page));
        page.pattern = gradient;
        writeFile(tiff.path(), tiffFile({page}));
        EXPECT_EQ(readPixels(image), samplesOf<uint8_t>(page)) << page.tileSide;
    }
}

TEST(TiffDamage, FailedRegionIsRetriedFromTheCorner) {
    const TiffPageSpec page = {.samples = 3, .isPlanar = true};
    const Bytes file = tiffFile({page});
    OpenTiff tiff(file);
    const Box box = {5, 9, 20, 4};
    // The expected pixels below are those of samples 1 and 2, one plane after the other, so the
    // read covers two planes, each stored in strips of its own.
    selectChannels(tiff.image(), regionOf(tiff.image(), box), 1, 2);
    std::filesystem::resize_file(tiff.path(), 8);

    const LogCapture log;
    readPixels(tiff.image(), QX_ERROR_IO);
    // Two planes are asked for, yet the warning may come only once: the region is retried as a
    // whole and not plane by plane.
    EXPECT_THAT(log.records(), Contains(std::string("Qorvane.ImageReader.Tiff WARN ") + kRetryWarning).Times(1));

    // The file is still cut here and is put back only when the warning appears. Correct pixels
    // therefore prove that the first attempt failed and that the retry read the file anew.
    const OnTiffRecord repair([&](const std::string& message) {
        if (message == kRetryWarning)
            writeFile(tiff.path(), file);
    });
    // The planes follow one another in the output, 20 x 4 = 80 bytes each.
    Bytes expected = crop(samplesOf<uint8_t>(page, {1}), page.width, 1, box);
    appendBytes(expected, crop(samplesOf<uint8_t>(page, {2}), page.width, 1, box));
    EXPECT_EQ(readPixels(tiff.image()), expected);
}

TEST(TiffDamage, RetryThatFailsLateHasWrittenNothing) {
    // The region lies in the last strip, which is cut; the retry reads the strips above into a buffer of its own.
    const Bytes file = tiffFile({{}});
    OpenTiff tiff(Bytes(file.begin(), file.begin() + locateBlock(file, 2).first + 3));
    // Rows 17 to 19 belong to strip 2, which begins at row 16 and has 3 of its 185 bytes left.
    // Strips 0 and 1 are whole, so the retry gets through 16 rows before it fails, and none of
    // them may show up in the host's buffer.
    tiff.image().setImageRegion(regionOf(tiff.image(), {2, 17, 30, 3}));
    EXPECT_THAT(readPixels(tiff.image(), QX_ERROR_IO), testing::Each(kUnwritten));
}

TEST(TiffDamage, RetryAnswersWhatTheHostsBufferHolds) {
    // Four strips of ten rows; those listed point past the end of the file, to where the repair puts
    // them. The retry reads from row 0 into a buffer of its own, and the host's buffer keeps what the
    // first read delivered.
    const TiffPageSpec page = {.height = 40, .rowsPerStrip = 10};
    const Bytes intact = tiffFile({page});
    const struct {
        const char* name;
        std::vector<uint32_t> missingStrips;
        Box box;
        bool isRepairedBeforeRetry;
        QxError expected;
        std::pair<size_t, size_t> writtenRows; ///< From the first on, up to the second.
    } cases[] = {
        {"nothing delivered, retry fails on its first block", {0}, {3, 2, 30, 4}, false, QX_ERROR_IO, {0, 0}},
        {"rows delivered, retry fails on its first block",
         {0, 2},
         {3, 10, 30, 20},
         false,
         QX_ERROR_PARTIAL_READ,
         {10, 20}},
        {"rows delivered, retry fails later", {2}, {3, 10, 30, 20}, false, QX_ERROR_PARTIAL_READ, {10, 20}},
        {"rows delivered, retry succeeds", {0, 2}, {3, 10, 30, 20}, true, QX_ERROR_NONE, {10, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffValue offsets = {TIFF_LONG, {}};
        Bytes stripsAtTheEnd;
        for (uint32_t strip = 0; strip < 4; ++strip) {
            const auto [offset, size] = locateBlock(intact, strip);
            const bool isMissing = std::ranges::count(c.missingStrips, strip) != 0;
            // Replacing four offsets by four others leaves the size of the file unchanged, so the
            // damaged file ends at intact.size() and the appended copies begin right there. Each
            // strip has 370 bytes, so strip 2 is looked for at intact.size() + 740. All four
            // strips are copied, which keeps this sum right whichever ones are missing.
            offsets.numbers.push_back(isMissing ? intact.size() + stripsAtTheEnd.size() : offset);
            appendBytes(stripsAtTheEnd, Bytes(intact.begin() + offset, intact.begin() + offset + size));
        }
        TiffPageSpec damaged = page;
        damaged.fields = {{TIFFTAG_STRIPOFFSETS, offsets}};
        Bytes file = tiffFile({damaged});
        OpenTiff tiff(file);
        tiff.image().setImageRegion(regionOf(tiff.image(), c.box));
        // The repair only appends, so what the directory says stays as it was and the missing
        // strips come to lie where their offsets point.
        const OnTiffRecord repair([&](const std::string& message) {
            if (c.isRepairedBeforeRetry && message == kRetryWarning) {
                appendBytes(file, stripsAtTheEnd);
                writeFile(tiff.path(), file);
            }
        });

        Bytes expected = crop(samplesOf<uint8_t>(page), page.width, 1, c.box);
        // Rows that should not have been delivered keep the fill value. With rows 10 to 19 written
        // out of 10 to 29, filling starts at (20 - 10) * 30 = byte 300.
        for (size_t row = c.box.y; row < c.box.y + c.box.height; ++row) {
            if (row < c.writtenRows.first || row >= c.writtenRows.second)
                std::fill_n(expected.begin() + (row - c.box.y) * c.box.width, c.box.width, kUnwritten);
        }
        EXPECT_EQ(readPixels(tiff.image(), c.expected), expected);
    }
}

TEST(TiffDamage, PageWithoutByteCountsAfterTheFileGrew) {
    // libtiff takes the length of a compressed strip without a byte count from the size of the file.
    // The second page's strip is added at the end of the file after the first page has been read.
    const TiffPageSpec page = {.rowsPerStrip = 21};
    const Bytes compressed = compressedTiffFile(page, COMPRESSION_LZW);
    const auto [offset, size] = locateBlock(compressed, 0);
    const Bytes strip(compressed.begin() + offset, compressed.begin() + offset + size);

    TiffPageSpec withoutCounts = page;
    // The value without a type removes the byte counts. The builder still writes the page's
    // uncompressed pixels, but the replaced offset does not point at them.
    withoutCounts.fields = {{TIFFTAG_COMPRESSION, {TIFF_SHORT, {COMPRESSION_LZW}}},
                            {TIFFTAG_STRIPOFFSETS, {TIFF_LONG, {0}}},
                            {TIFFTAG_STRIPBYTECOUNTS, {}}};
    // The file is built once with offset 0 just to learn its size, which the number in the field
    // does not change. The strip appended later starts exactly at that size.
    withoutCounts.fields[TIFFTAG_STRIPOFFSETS].numbers = {tiffFile({page, withoutCounts}).size()};
    Bytes file = tiffFile({page, withoutCounts});

    OpenTiff tiff(file);
    EXPECT_EQ(readPixels(tiff.image(0)), samplesOf<uint8_t>(page));
    appendBytes(file, strip);
    writeFile(tiff.path(), file);
    EXPECT_EQ(readPixels(tiff.image(1)), samplesOf<uint8_t>(page));
}

TEST(TiffDamage, HugeBlocksInATinyFileAreNotAllocated) {
    const TiffValue huge = {TIFF_LONG, {1 << 20}};
    const TiffValue lzw = {TIFF_SHORT, {COMPRESSION_LZW}};
    // The first page claims tiles of 2^20 x 2^20 bytes, which is 2^40, and the second a strip of
    // 2^20 x 2^20 bits, which is 2^37 bytes. The pixels actually in the files come to 256 and 40
    // bytes.
    const TiffPageSpec pages[] = {
        {.width = 16, .height = 16, .tileSide = 16, .fields = {{TIFFTAG_TILEWIDTH, huge}, {TIFFTAG_TILELENGTH, huge}}},
        {.height = 8,
         .bits = 1,
         .fields = {{TIFFTAG_IMAGEWIDTH, huge},
                    {TIFFTAG_IMAGELENGTH, huge},
                    {TIFFTAG_ROWSPERSTRIP, huge},
                    {TIFFTAG_COMPRESSION, lzw}}},
    };
    for (const TiffPageSpec& page : pages) {
        OpenTiff tiff(page);
        QxImage& image = tiff.image();
        // The region is a single pixel in the far corner, so the output is tiny and only the block
        // around it is huge. A check on the output size alone would let this pass.
        image.setImageRegion(regionOf(image, {image.getWidth() - 1, image.getHeight() - 1, 1, 1}));
        readPixels(image, QX_ERROR_INVALID_ARGUMENT);
        tiff.readAs(QX_PIXEL_RGB, QX_ENCODING_UINT8, QX_ERROR_INVALID_ARGUMENT);
    }
}

TEST(TiffDamage, DirectoryLoop) {
    Bytes file = tiffFile({{}});
    // The directory starts at byte 8 with a two-byte count, followed by 12 bytes per entry and
    // then the link to the next directory. The file is little-endian and has 10 entries, so the
    // low byte of the count suffices and the link is at 8 + 2 + 120 = 130. Writing 8 there makes
    // the directory its own successor.
    const size_t link = 8 + 2 + 12 * file[8];
    storeUnaligned<uint32_t>(&file[link], 8, std::endian::little);

    const ScratchDirectory directory;
    QrImageReader reader;
    EXPECT_EQ(reader.open(directory.write("loop.tif", file).c_str()), QX_ERROR_INVALID_FILE);
    EXPECT_EQ(reader.getNumImages(), 0U);
}

TEST(TiffDamage, BadDirectoriesCostOnlyThemselves) {
    const TiffPageSpec good = {};
    const TiffPageSpec bad = {.fields = {{TIFFTAG_STRIPOFFSETS, {}}}};
    Bytes file = tiffFile({good, bad, good, good});
    // The fourth directory begins where the third page ends. Twenty bytes keep its count and one
    // and a half of its entries, so it cannot be read and is not counted. The second, which lacks
    // its strip offsets, is counted but gives no image.
    file.resize(tiffFile({good, bad, good}).size() + 20);

    OpenTiff tiff(file);
    EXPECT_EQ(tiff.reader().getNumImages(), 3U);
    const LogCapture log;
    for (const unsigned long index : {0, 2, 0}) {
        QxImage& image = tiff.image(index);
        // The bad page is asked for between fetching a good image and reading it, so a failed
        // change of directory must not disturb the image already handed out.
        EXPECT_EQ(tiff.reader().getImage(1), nullptr);
        EXPECT_EQ(readPixels(image), samplesOf<uint8_t>(good));
    }
    EXPECT_THAT(log.records(), Contains(HasSubstr("StripOffsets")));
}

} // namespace
} // namespace QxTest
