// Stored samples arrive unchanged, however the file lays them out.

#include "ImageReader/private/tiff/TiffTestSupport.h"

#include <cstring>
#include <fstream>
#include <numeric>

namespace QxTest {
namespace {

/// The page's pixels in the narrowest whole samples that hold them.
Bytes storedPixels(const TiffPageSpec& page) {
    // The channel list is 0, 1, 2 and so on up to samples - 1, so the channels come out in the
    // order the page stores them. Packed depths are widened and keep their value: 1 and 4 bits
    // take a byte, 12 bits take two, 24 take four and 48 take eight.
    std::vector<uint32_t> all(page.samples);
    std::iota(all.begin(), all.end(), 0);
    if (page.bits <= 8)
        return samplesOf<uint8_t>(page, all);
    if (page.bits <= 16)
        return samplesOf<uint16_t>(page, all);
    // Only the width decides the type. Signed and floating-point pages are compared as raw
    // unsigned samples too, so a 32-bit float page is expected as uint32_t bit patterns.
    return page.bits <= 32 ? samplesOf<uint32_t>(page, all) : samplesOf<uint64_t>(page, all);
}

// Each row of the table is written in four variants and two layouts, so one format is read from
// eight files that must all give the same bytes. The 1-bit, 12-bit and 24-bit rows show which
// whole-byte encoding a packed sample is reported in.
TEST(TiffPixels, EveryStoredFormatInEveryContainer) {
    const struct {
        TiffPageSpec page;
        QxDataFormat::QxPixelType pixelType;
        QxDataFormat::QxEncodingType encoding;
    } cases[] = {
        {{.bits = 1}, QX_PIXEL_BINARY, QX_ENCODING_UINT8},
        {{.bits = 4}, QX_PIXEL_MONO, QX_ENCODING_UINT8},
        {{.bits = 8}, QX_PIXEL_MONO, QX_ENCODING_UINT8},
        {{.bits = 12}, QX_PIXEL_MONO, QX_ENCODING_UINT16},
        {{.bits = 16}, QX_PIXEL_MONO, QX_ENCODING_UINT16},
        {{.bits = 24}, QX_PIXEL_MONO, QX_ENCODING_UINT32},
        {{.bits = 32}, QX_PIXEL_MONO, QX_ENCODING_UINT32},
        {{.bits = 48}, QX_PIXEL_MONO, QX_ENCODING_UINT64},
        {{.bits = 64}, QX_PIXEL_MONO, QX_ENCODING_UINT64},
        {{.bits = 16, .sampleFormat = SAMPLEFORMAT_INT}, QX_PIXEL_MONO, QX_ENCODING_INT16},
        {{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP}, QX_PIXEL_MONO, QX_ENCODING_FLOAT32},
        {{.bits = 64, .sampleFormat = SAMPLEFORMAT_IEEEFP}, QX_PIXEL_MONO, QX_ENCODING_FLOAT64},
        {{.bits = 8, .samples = 2}, QX_PIXEL_MONO_ALPHA, QX_ENCODING_UINT8},
        {{.bits = 16, .samples = 2}, QX_PIXEL_MONO_ALPHA, QX_ENCODING_UINT16},
        {{.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB}, QX_PIXEL_RGB, QX_ENCODING_UINT8},
        {{.bits = 12, .samples = 3, .photometric = PHOTOMETRIC_RGB}, QX_PIXEL_RGB, QX_ENCODING_UINT16},
        {{.bits = 64, .samples = 3, .photometric = PHOTOMETRIC_RGB}, QX_PIXEL_RGB, QX_ENCODING_UINT64},
        {{.bits = 8, .samples = 4, .photometric = PHOTOMETRIC_RGB}, QX_PIXEL_RGBA, QX_ENCODING_UINT8},
        {{.bits = 16, .samples = 4, .photometric = PHOTOMETRIC_RGB}, QX_PIXEL_RGBA, QX_ENCODING_UINT16},
        {{.bits = 8, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, QX_PIXEL_CMYK, QX_ENCODING_UINT8},
        {{.bits = 12, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, QX_PIXEL_CMYK, QX_ENCODING_UINT16},
        {{.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_CIELAB}, QX_PIXEL_CIELAB, QX_ENCODING_UINT8},
        {{.samples = 3, .photometric = PHOTOMETRIC_YCBCR, .fields = {{TIFFTAG_YCBCRSUBSAMPLING, {TIFF_SHORT, {1, 1}}}}},
         QX_PIXEL_YCBCR,
         QX_ENCODING_UINT8},
    };
    const TiffVariant variants[] = {
        {std::endian::little, false}, {std::endian::big, false}, {std::endian::little, true}, {std::endian::big, true}};

    // The bindings are a copy, because the table is const and the loop below changes the page's
    // tile side. The same copy serves all variants, so the tile side has to be set again in each
    // pass.
    for (auto [page, pixelType, encoding] : cases) {
        for (const TiffVariant& variant : variants) {
            // A side of 0 leaves the page in strips. With a side of 16 the default page of 37 x 21
            // pixels needs 3 x 2 tiles, the last column holding 5 columns of the image and the
            // last row 5 rows, so cut tiles are covered for every format.
            for (const uint32_t tileSide : {0, 16}) {
                SCOPED_TRACE(testing::Message() << page.bits << " bits, type " << pixelType << ", variant "
                                                << &variant - variants << ", tiles " << tileSide);
                page.tileSide = tileSide;
                OpenTiff tiff(tiffFile({page}, variant));
                // The reported format is checked on its own because the bytes cannot show it: a
                // signed 16-bit page and an unsigned one with the same bits compare equal below.
                EXPECT_EQ(tiff.image().getDataFormat().getPixelType(), pixelType);
                EXPECT_EQ(tiff.image().getDataFormat().getEncodingType(), encoding);
                // No read format is set, so this reads in the format the image reports by itself.
                EXPECT_EQ(readWholeAndRegions(tiff.image()), storedPixels(page));
            }
        }
    }
}

TEST(TiffPixels, UncompressedTilesAsStored) {
    // Tiles whose samples are those asked for are copied from the file, those of the other byte order
    // are decoded: the two give the page's samples, in boxes that begin and end inside tiles, in
    // tiles cut by the right and bottom edges, and across more tiles than are read at once.
    const TiffPageSpec grey = {.width = 70, .height = 45, .bits = 16, .tileSide = 16};
    // The depth is left at its default of 8 bits, so a pixel is 3 bytes and the byte order of the
    // file does not touch its samples. At 70 x 45 both small pages have 5 x 3 tiles, the last ones
    // 6 columns wide and 13 rows high.
    const TiffPageSpec rgb = {.width = 70, .height = 45, .samples = 3, .photometric = PHOTOMETRIC_RGB, .tileSide = 16};
    // This makes 20 x 2 tiles of 256 x 256 two-byte samples, 128 KiB each.
    const TiffPageSpec wide = {.width = 5000, .height = 300, .bits = 16, .tileSide = 256};
    // The pages are held by reference and must outlive the table. Box {17, 18, 3, 2} lies within
    // one tile, {69, 44, 1, 1} is the last pixel, and {255, 250, 4500, 7} starts in the last
    // column of its first tile and takes just one row, 256, from the second row of tiles.
    const struct {
        const TiffPageSpec& page;
        QxDataFormat::QxPixelType pixelType;
        Box box;
    } cases[] = {
        {grey, QX_PIXEL_MONO, {0, 0, 70, 45}},      {grey, QX_PIXEL_MONO, {5, 7, 50, 30}},
        {grey, QX_PIXEL_MONO, {17, 18, 3, 2}},      {grey, QX_PIXEL_MONO, {60, 40, 10, 5}},
        {grey, QX_PIXEL_MONO, {69, 44, 1, 1}},      {rgb, QX_PIXEL_RGB, {0, 0, 70, 45}},
        {rgb, QX_PIXEL_RGB, {3, 14, 62, 31}},       {wide, QX_PIXEL_MONO, {0, 0, 5000, 300}},
        {wide, QX_PIXEL_MONO, {255, 250, 4500, 7}},
    };
    for (const auto& [page, pixelType, box] : cases) {
        SCOPED_TRACE(testing::Message() << page.width << " wide, box " << box.x << ", " << box.y << ", " << box.width
                                        << ", " << box.height);
        const auto encoding = page.bits == 16 ? QX_ENCODING_UINT16 : QX_ENCODING_UINT8;
        // The product is formed before the division: 1 * 16 / 8 gives 2 bytes for grey and 3 * 8 /
        // 8 gives 3 for RGB. This holds only for pixels that fill whole bytes.
        const size_t pixelBytes = page.samples * page.bits / 8;
        // One expectation serves both byte orders, since the reader has to return samples in the
        // order of the host whatever the file uses.
        const Bytes expected = crop(storedPixels(page), page.width, pixelBytes, box);
        for (const std::endian order : {std::endian::little, std::endian::big}) {
            OpenTiff tiff(tiffFile({page}, {.order = order}));
            // The region belongs to the image and applies to the read that follows, so it has to
            // be set first.
            EXPECT_EQ(tiff.image().setImageRegion(regionOf(tiff.image(), box)), QX_ERROR_NONE);
            EXPECT_EQ(tiff.readAs(pixelType, encoding), expected) << (order == std::endian::big ? "big" : "little");
        }
    }
}

/// The page as libtiff decodes each of its tiles.
Bytes decodedTileByTile(const std::string& path, const TiffPageSpec& page) {
    // The arithmetic here assumes one sample per pixel, a depth of whole bytes and a tile side
    // above 0; with a side of 0 the loops below would not advance.
    const size_t pixelBytes = page.bits / 8;
    const size_t side = page.tileSide;
    // The width is widened to size_t first, so the product is not computed in 32 bits.
    Bytes image(size_t{page.width} * page.height * pixelBytes);
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) {
        // The ASSERT macros need a function that returns void, so the failure is recorded by hand
        // and a zeroed image of the right size is returned for the caller to compare.
        ADD_FAILURE() << "libtiff cannot open the file";
        return image;
    }
    // Tiles at the right and bottom edges are stored and decoded at full size, so the buffer
    // always holds side * side pixels and one buffer serves all of them.
    Bytes tile(side * side * pixelBytes);
    const auto tileBytes = static_cast<tmsize_t>(tile.size());
    for (uint32_t y = 0; y < page.height; y += side) {
        for (uint32_t x = 0; x < page.width; x += side) {
            const uint32_t index = TIFFComputeTile(tiff.get(), x, y, 0, 0);
            // libtiff returns the number of bytes it decoded, or -1 on failure, so anything but a
            // full tile is reported. It also swaps the samples to the byte order of the host.
            EXPECT_EQ(TIFFReadEncodedTile(tiff.get(), index, tile.data(), tileBytes), tileBytes) << "tile " << index;
            // Only the part of the tile inside the image is kept. For a page 60 wide, the tile at
            // x = 48 gives min(16, 12) = 12 columns.
            const size_t rowBytes = std::min<size_t>(side, page.width - x) * pixelBytes;
            // Rows stop at the bottom edge, so the tile at y = 16 of a page 20 high gives rows 16
            // to 19. The source advances by the tile side and the target by the page width.
            for (size_t row = y; row < std::min<size_t>(y + side, page.height); ++row)
                std::memcpy(&image[(row * page.width + x) * pixelBytes], &tile[(row - y) * side * pixelBytes],
                            rowBytes);
        }
    }
    return image;
}

/// The columns of a box in which any row differs.
std::vector<size_t> wrongColumns(const Bytes& actual, const Bytes& expected, size_t width, size_t pixelBytes) {
    // Returning columns instead of a yes or no lets a failure message show which tiles of the row
    // went wrong.
    std::vector<size_t> columns;
    for (size_t column = 0; column < width; ++column) {
        // This walks down one column, a row of the box at a time. With a width of 36 and 2 bytes
        // per pixel, column 3 is at 6, 78, 150 and so on. The bound comes from the expected bytes,
        // so the actual ones must be at least as many.
        for (size_t at = column * pixelBytes; at < expected.size(); at += width * pixelBytes) {
            if (!std::equal(&expected[at], &expected[at] + pixelBytes, &actual[at])) {
                columns.push_back(column);
                // One differing row is enough, and stopping here keeps each column in the list
                // once.
                break;
            }
        }
    }
    return columns;
}

TEST(TiffPixels, DecodedAndStoredTilesInOneRow) {
    // A tile at offset 0 is left to libtiff, which decodes it from the file's first bytes, while the
    // other tiles of its row are copied from the file. Each must land in its own columns of the box,
    // whether the box begins in a decoded tile or in a stored one. Four tiles across, the last cut by
    // the right edge, and two rows of them, the second cut by the bottom edge.
    const struct {
        const char* name;
        std::vector<uint32_t> decodedColumns;
    } layouts[] = {
        {"first decoded", {0}},   {"middle decoded", {1}}, {"last decoded", {3}},
        {"even decoded", {0, 2}}, {"odd decoded", {1, 3}},
    };
    // Tile columns begin at x = 0, 16, 32 and 48. The second box covers x = 5 to 40, so it touches
    // the first three tiles of the upper row; the third covers the last three in both rows; the
    // last one stays in the lower row and ends at the corner of the page.
    const Box boxes[] = {{0, 0, 60, 20}, {5, 2, 36, 8}, {21, 3, 38, 15}, {37, 17, 23, 3}};

    for (const auto& [name, decodedColumns] : layouts) {
        for (const uint16_t bits : {8, 16}) {
            for (const std::endian order : {std::endian::little, std::endian::big}) {
                const TiffPageSpec page = {.width = 60, .height = 20, .bits = bits, .tileSide = 16};
                const size_t pixelBytes = bits / 8;
                OpenTiff tiff(tiffFileWithTilesAtZero(page, decodedColumns, {.order = order}));
                // The page's own pattern cannot serve as the expectation, because a tile at offset
                // 0 holds the file's first bytes instead of painted samples. libtiff's decoding of
                // the same file is the reference.
                const Bytes whole = decodedTileByTile(tiff.path(), page);
                for (const Box& box : boxes) {
                    SCOPED_TRACE(testing::Message()
                                 << name << ", " << bits << " bits, " << (order == std::endian::big ? "big" : "little")
                                 << ", box " << box.x << ", " << box.y << ", " << box.width << ", " << box.height);
                    // Without the region the read would cover other pixels than the expected box,
                    // so the test stops here if it is refused.
                    ASSERT_EQ(tiff.image().setImageRegion(regionOf(tiff.image(), box)), QX_ERROR_NONE);
                    const Bytes pixels = tiff.readAs(QX_PIXEL_MONO, bits == 8 ? QX_ENCODING_UINT8 : QX_ENCODING_UINT16);
                    EXPECT_THAT(wrongColumns(pixels, crop(whole, page.width, pixelBytes, box), box.width, pixelBytes),
                                testing::IsEmpty());
                }
            }
        }
    }
}

// The expected pixels come from the page as it was before tiffcp rewrote it, so every compression
// used here has to be lossless.
TEST(TiffPixels, WhatTiffcpCompressed) {
    const TiffPageSpec bilevel = {.bits = 1};
    const TiffPageSpec grey = {.bits = 16};
    const TiffPageSpec rgb = {.samples = 3, .photometric = PHOTOMETRIC_RGB};
    // On the default page of 37 x 21 pixels, -r 5 gives five strips, the last of a single row, and
    // -r 100 asks for more rows than there are. Tiles of 16 x 32 are taller than the page, and -B
    // and -8 ask for big-endian and BigTIFF output.
    const std::pair<const TiffPageSpec*, const char*> cases[] = {
        {&grey, "-c lzw:2 -B"},
        {&grey, "-c zip -8 -r 5"},
        {&grey, "-c zip -t -w 16 -l 32"},
        {&grey, "-c none -f lsb2msb -B"},
        {&rgb, "-c packbits -r 100"},
        {&rgb, "-c lzw -t -w 32 -l 16"},
        {&bilevel, "-c g3"},
        {&bilevel, "-c g4 -f lsb2msb"},
    };
    for (const auto& [page, options] : cases) {
        SCOPED_TRACE(options);
        OpenTiff tiff(tiffcp(tiffFile({*page}), options));
        EXPECT_EQ(readWholeAndRegions(tiff.image()), storedPixels(*page));
    }
}

TEST(TiffPixels, StripsOutOfOrderInTheFile) {
    TiffPageSpec page = {.width = 4, .height = 3, .rowsPerStrip = 1};
    // Three rows of four 8-bit samples are 12 bytes. They are taken to be the last bytes of the
    // file, so this is the offset of the first painted row.
    const uint64_t start = tiffFile({page}).size() - 12;
    // Strip 0 now points to the third painted row, strip 1 to the first and strip 2 to the second.
    page.fields[TIFFTAG_STRIPOFFSETS] = {TIFF_LONG, {start + 8, start, start + 4}};
    OpenTiff tiff(page);

    // This mirrors the offsets: (y + 2) % 3 maps rows 0, 1, 2 to the painted rows 2, 0, 1.
    const auto shuffled = [&](uint32_t x, uint32_t y, uint32_t) { return page.sampleAt(x, (y + 2) % 3, 0); };
    EXPECT_EQ(readPixels(tiff.image()), paint<uint8_t>(page, 1, shuffled));
}

TEST(TiffPixels, LastDeflateStripPaddedToFullHeight) {
    const ScratchDirectory directory;
    // The strips are compressed from 24 rows, three more than the page will claim to have.
    const std::string path = directory.write("a.tif", compressedTiffFile({.height = 24}, COMPRESSION_ADOBE_DEFLATE));
    // Only the tag is changed. The compressed data stays as it was, so the last strip decodes to
    // more rows than remain in the image, and these must be dropped without an error.
    runCommand("tiffset -s ImageLength 21 " + path);
    EXPECT_EQ(readWholeAndRegions(OpenTiff(readFile(path)).image()), storedPixels({}));
}

TEST(TiffPixels, CompressedStripWithoutByteCountInALargeFile) {
    // PackBits: each row is one run of 8 literal bytes.
    const auto runs = [](uint32_t x, uint32_t y, uint32_t) { return x == 0 ? 7 : scrambled(x - 1, y, 0); };
    // The samples are laid out 9 wide and uncompressed, while these tags declare 8 wide and
    // PackBits. In PackBits a leading byte n from 0 to 127 means that n + 1 literal bytes follow,
    // so the 7 in column 0 introduces the 8 samples of the row. The empty value leaves the byte
    // count tag out.
    const TiffFields fields = {{TIFFTAG_IMAGEWIDTH, {TIFF_LONG, {8}}},
                               {TIFFTAG_COMPRESSION, {TIFF_SHORT, {COMPRESSION_PACKBITS}}},
                               {TIFFTAG_STRIPBYTECOUNTS, {}}};
    // The second page adds 60000 * 21 bytes, about 1.2 MiB, so the size of the file says little
    // about the length of the 72-byte strip.
    OpenTiff tiff(tiffFile({{.width = 9, .height = 8, .pattern = runs, .fields = fields}, {.width = 60000}}));
    EXPECT_EQ(readPixels(tiff.image()), storedPixels({.width = 8, .height = 8}));
}

TEST(TiffPixels, LargeCompressedStrips) {
    // Above 1 MiB a strip is decoded in place, and above 64 MiB a few rows at a time.
    const auto stripes = [](uint32_t x, uint32_t y, uint32_t) { return x / 100 + 1000 * y; };
    // A row is 2048 * 8 = 16384 bytes. The first strip of 4200 rows is therefore about 65.6 MiB,
    // above the upper limit, and the second of 100 rows is about 1.6 MiB, between the two. The
    // pattern's x / 100 stays below 1000, so no two rows share a value and a misplaced row shows.
    const TiffPageSpec page = {.width = 2048, .height = 4300, .bits = 64, .rowsPerStrip = 4200, .pattern = stripes};
    OpenTiff tiff(compressedTiffFile(page, COMPRESSION_ADOBE_DEFLATE));

    // The capture starts after the file is open, so it records only what the reads log.
    const LogCapture log;
    // The second box covers rows 4150 to 4249 and so crosses from the first strip into the second
    // at row 4200. The third goes back into the first strip, near its end, and takes only some of
    // the columns.
    for (const Box& box : {Box{0, 0, 2048, 100}, Box{0, 4150, 2048, 100}, Box{1990, 4190, 20, 5}}) {
        ASSERT_EQ(tiff.image().setImageRegion(regionOf(tiff.image(), box)), QX_ERROR_NONE);
        const TiffPageSpec part = {.width = static_cast<uint32_t>(box.width),
                                   .height = static_cast<uint32_t>(box.height)};
        const auto shifted = [&](uint32_t x, uint32_t y, uint32_t) { return stripes(box.x + x, box.y + y, 0); };
        // The comparison is made inside EXPECT_TRUE so that a failure does not print buffers of up
        // to 1.6 MB.
        EXPECT_TRUE(readPixels(tiff.image()) == paint<uint64_t>(part, 1, shifted)) << box.y;
    }
    EXPECT_THAT(log.records(), testing::IsEmpty()) << "a retry must not hide a failure";
}

TEST(TiffPixels, ColumnOfSmallTilesReadsAboutItsOwnBytes) {
    // 32 x 32 Deflate tiles of 1 to 2 KB: the tiles of a column lie about 60 KB apart in the file.
    const auto noisySlope = [](uint32_t x, uint32_t y, uint32_t) { return (x + y) / 8 + scrambled(x, y, 0) % 4; };
    const TiffPageSpec page = {.width = 2048, .height = 2048, .tileSide = 64, .pattern = noisySlope};
    const ScratchDirectory directory;
    const std::string path = directory.write("tiles.tif", compressedTiffFile(page, COMPRESSION_ADOBE_DEFLATE));
    // Columns 1000 to 1019 all lie in tile column 15, which spans 960 to 1023, so the box needs 32
    // of the 1024 tiles.
    const Box column = {1000, 0, 20, page.height};

    uint64_t columnBytes = 0;
    uint64_t tableBytes = 0;
    {
        const std::unique_ptr<TIFF, void (*)(TIFF*)> bare(TIFFOpen(path.c_str(), "r"), TIFFClose);
        ASSERT_TRUE(bare);
        for (uint32_t tile = 0; tile < TIFFNumberOfTiles(bare.get()); ++tile) {
            const uint64_t bytes = TIFFGetStrileByteCount(bare.get(), tile);
            // The limit at the end makes sense only while tiles are small beside the gaps between
            // them, so the test stops if the pattern compresses differently.
            ASSERT_TRUE(bytes >= 1000 && bytes <= 2000) << "tile " << tile << " has " << bytes << " bytes";
            // Tiles are numbered row by row, 32 to a row, so the remainder is the tile column.
            if (tile % (page.width / page.tileSide) == column.x / page.tileSide)
                columnBytes += bytes;
            tableBytes += 2 * sizeof(uint32_t); // Its offset and its byte count, of at most 4 bytes each.
        }
    }

    // The bytes that the process's read calls have returned so far.
    const auto bytesRead = [] {
        // This is specific to Linux. The counter includes reads served from the page cache, but
        // bytes reached through a memory mapping would not appear in it.
        std::ifstream io("/proc/self/io");
        for (std::string line; std::getline(io, line);) {
            if (line.starts_with("rchar:"))
                return std::stoull(line.substr(6));
        }
        throw std::runtime_error("no rchar in /proc/self/io");
    };
    // The count starts before the file is opened, so the cost of opening it is part of the result.
    // The handle used above to size the tiles is already closed.
    const uint64_t before = bytesRead();
    QrImageReader reader;
    ASSERT_EQ(reader.open(path.c_str()), QX_ERROR_NONE);
    QxImage& image = *reader.getImage(0);
    ASSERT_EQ(image.setImageRegion(regionOf(image, column)), QX_ERROR_NONE);
    const Bytes pixels = readPixels(image);
    const uint64_t read = bytesRead() - before;

    EXPECT_TRUE(pixels == crop(samplesOf<uint8_t>(page), page.width, 1, column));
    // The header, the directory and what recognises the file take a few small reads beside these.
    EXPECT_LE(read, 2 * columnBytes + tableBytes) << columnBytes << " bytes in the column's tiles";
}

TEST(TiffPixels, SeparatePlanesAreChannels) {
    for (const uint16_t bits : {4, 16}) {
        for (const uint32_t tileSide : {0, 16}) {
            const TiffPageSpec page = {.bits = bits, .samples = 3, .isPlanar = true, .tileSide = tileSide};
            OpenTiff tiff(page);
            QxImage& image = tiff.image();
            // Three samples in separate planes are reported as one grey sample per pixel, with the
            // planes along the channel axis, and not as RGB.
            EXPECT_EQ(image.getDataFormat().getPixelType(), QX_PIXEL_MONO);

            // The box covers x = 5 to 24 and y = 6 to 17, so in the tiled page it crosses a tile
            // border both ways.
            const Box box = {5, 6, 20, 12};
            selectChannels(image, regionOf(image, box), 1, 2);
            // The channels follow one another in the buffer, all of channel 1 and then all of
            // channel 2, each 20 * 12 * 2 = 480 bytes. The 4-bit samples keep their values when
            // widened to 16 bits.
            Bytes expected = crop(samplesOf<uint16_t>(page, {1}), page.width, 2, box);
            appendBytes(expected, crop(samplesOf<uint16_t>(page, {2}), page.width, 2, box));
            EXPECT_EQ(tiff.readAs(QX_PIXEL_MONO, QX_ENCODING_UINT16), expected);

            // RGB takes the first channel of the region only.
            EXPECT_EQ(tiff.readAs(QX_PIXEL_RGB, QX_ENCODING_UINT16),
                      crop(samplesOf<uint16_t>(page, {1, 1, 1}), page.width, 6, box));
        }
    }
}

TEST(TiffPixels, ConvertsWithoutScaling) {
    const TiffPageSpec page = {.bits = 16, .sampleFormat = SAMPLEFORMAT_INT};
    OpenTiff tiff(page);
    // The typed values are needed to build the expected doubles, which must equal the integers and
    // not be mapped to a range such as 0 to 1.
    const auto values = fromBytes<int16_t>(samplesOf<int16_t>(page));

    EXPECT_EQ(tiff.readAs(QX_PIXEL_MONO, QX_ENCODING_FLOAT64),
              toBytes(std::vector<double>(values.begin(), values.end())));
    EXPECT_EQ(tiff.readAs(QX_PIXEL_MONO, QX_ENCODING_UINT8), samplesOf<uint8_t>(page));
    // A grey sample is repeated in all three colours, so the expectation names channel 0 three
    // times.
    EXPECT_EQ(tiff.readAs(QX_PIXEL_BGR, QX_ENCODING_INT16), samplesOf<int16_t>(page, {0, 0, 0}));
}

TEST(TiffPixels, WhiteIsZeroIsInverted) {
    for (const uint16_t bits : {1, 4, 8}) {
        const TiffPageSpec page = {.bits = bits, .photometric = PHOTOMETRIC_MINISWHITE};
        // The inversion is within the stored depth and not within the byte that holds the sample:
        // at 4 bits a stored 3 becomes 15 - 3 = 12, and at 1 bit the two values swap.
        const auto inverted = [&](auto x, auto y, auto) { return (1U << bits) - 1 - page.sampleAt(x, y, 0); };
        EXPECT_EQ(readWholeAndRegions(OpenTiff(page).image()), paint<uint8_t>(page, 1, inverted)) << bits;
    }

    // The empty value leaves the photometric tag out. WhiteIsZero has the tag value 0, so a
    // missing tag must not be taken for a zero one: the samples are expected as stored.
    const TiffPageSpec unlabelled = {.fields = {{TIFFTAG_PHOTOMETRIC, {}}}};
    EXPECT_EQ(readPixels(OpenTiff(unlabelled).image()), samplesOf<uint8_t>(unlabelled));
}

TEST(TiffPixels, RefusesWhatItCannotDeliver) {
    const auto kLayout = QX_ERROR_UNSUPPORTED_LAYOUT;
    // An empty format means that the page is read in the format it reports itself. The rows that
    // name one fail because of the conversion asked for.
    const struct {
        const char* name;
        TiffPageSpec page;
        QxError error;
        std::optional<QxDataFormat> format = {};
    } cases[] = {
        {"half floats", {.bits = 16, .sampleFormat = SAMPLEFORMAT_IEEEFP}, kLayout},
        {"complex", {.bits = 64, .sampleFormat = SAMPLEFORMAT_COMPLEXIEEEFP}, kLayout},
        {"signed bit fields", {.bits = 12, .sampleFormat = SAMPLEFORMAT_INT}, kLayout},
        {"packed alpha", {.bits = 4, .samples = 2}, kLayout},
        {"five samples", {.samples = 5}, kLayout},
        {"grey PixarLog", {.fields = {{TIFFTAG_COMPRESSION, {TIFF_SHORT, {COMPRESSION_PIXARLOG}}}}}, kLayout},
        {"raw subsampled", {.samples = 3, .photometric = PHOTOMETRIC_YCBCR}, kLayout},
        {"256 bits", {.bits = 64, .samples = 4, .photometric = PHOTOMETRIC_RGB}, QX_ERROR_CONVERSION},
        {"into complex", {}, kLayout, {{QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT32}}},
        {"into no bytes", {.bits = 1}, kLayout, {{QX_PIXEL_YUV411, QX_ENCODING_UINT8}}},
        {"16-bit Lab",
         {.bits = 16, .samples = 3, .photometric = PHOTOMETRIC_CIELAB},
         kLayout,
         {{QX_PIXEL_RGB, QX_ENCODING_UINT16}}},
        {"12-bit inks",
         {.bits = 12, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED},
         QX_ERROR_BIT_DEPTH,
         {{QX_PIXEL_RGB, QX_ENCODING_UINT16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTiff tiff(c.page);
        if (c.format) {
            // Choosing the format succeeds even for these rows; the refusal comes only with the
            // read.
            EXPECT_EQ(tiff.image().setReadDataFormat(*c.format), QX_ERROR_NONE);
        }
        // A refused read must also leave the caller's buffer alone, so every byte has to keep the
        // value that marks it as unwritten.
        EXPECT_THAT(readPixels(tiff.image(), c.error), testing::Each(kUnwritten));
    }

    // The bits of a complex sample count both its parts, as the writer labels them.
    OpenTiff complex(cases[1].page);
    EXPECT_EQ(complex.image().getDataFormat().getEncodingType(), QX_ENCODING_COMPLEX_FLOAT32);
    // 64 bits are two 32-bit floats, so a pixel takes 8 bytes and not 16.
    EXPECT_EQ(complex.image().getReadBufferSize(), 8 * cases[1].page.width * cases[1].page.height);
}

} // namespace
} // namespace QxTest
