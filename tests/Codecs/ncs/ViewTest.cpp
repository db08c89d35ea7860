/*
 * Opens generated JPEG 2000 files through a view and compares the lines it delivers with samples
 * computed from the picture's description. The fixture writes a file to a scratch directory, opens
 * it, sets a view and reads its rows; `expectedValues` lists the same box in the same order, pixel
 * by pixel with the bands innermost, so that the two vectors compare directly. Where a line cannot
 * be read, the result is an empty vector. The last test leaves the view aside and asks the row
 * cache itself how it cuts a picture into strips.
 */
#include "Codecs/ncs/View.h"

#include "Codecs/ncs/Library.h"
#include "Codecs/ncs/RowCache.h"
#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "support/TestSupport.h"

#include <numeric>
#include <sys/stat.h>

namespace NCS {
namespace {

using namespace QxTest::J2k;
using QxTest::Box;
using QxTest::Bytes;
using testing::ElementsAre;

class NcsView : public testing::Test {
protected:
    // The tests change the cache limit and the thread count for the whole process rather than for
    // one view, so neither is left to the next test.
    ~NcsView() override {
        NCSInit();
        unsetenv("OPJ_NUM_THREADS");
    }

    uint32_t openPath(const std::string& path) { return m_view.Open(CString(path), false, false).GetErrorNumber(); }

    // The result refers to what the view hands out for the current file, so tests take it anew
    // after each open.
    const NCSFileInfo& open(const Bytes& file) {
        if (openPath(m_directory.write("image", file)) != NCS_SUCCESS)
            throw std::runtime_error("the file does not open");
        return *m_view.GetFileInfo();
    }

    uint32_t setView(const Box& box) {
        std::vector<uint32_t> bands(m_view.GetFileInfo()->bandCount);
        std::iota(bands.begin(), bands.end(), 0);
        // The corners are inclusive, hence the - 1. The output has the size of the box, so nothing
        // is scaled.
        return m_view
            .SetView(bands.size(), bands.data(), box.x, box.y, box.x + box.width - 1, box.y + box.height - 1, box.width,
                     box.height, 0, 0, 0, 0)
            .GetErrorNumber();
    }

    /// The next lines, pixel by pixel with all bands; nothing when one cannot be read.
    template <class Cell>
    std::vector<int32_t> readLines(size_t width, size_t height) {
        const NCSFileInfo& info = *m_view.GetFileInfo();
        // Holds one row of band 0, then one of band 1, and so on. `Cell` must match the file's
        // cell type, because the view sees only untyped pointers.
        std::vector<Cell> line(width * info.bandCount);
        std::vector<void*> planes;
        for (size_t band = 0; band < info.bandCount; ++band)
            planes.push_back(&line[band * width]);

        std::vector<int32_t> values;
        for (size_t y = 0; y < height; ++y) {
            if (m_view.ReadLineBIL(info.cellType, info.bandCount, planes.data(), nullptr, NCS_CELL_UNSPECIFIED))
                return {};
            // Turns rows of bands into pixels. With 3 bands and a width of 10, i = 4 is band 1 of
            // pixel 1, which is line[1 * 10 + 1].
            for (size_t i = 0; i < line.size(); ++i)
                values.push_back(line[i % info.bandCount * width + i / info.bandCount]);
        }
        return values;
    }

    template <class Cell = uint8_t>
    std::vector<int32_t> read(const Box& box) {
        EXPECT_EQ(setView(box), NCS_SUCCESS);
        return readLines<Cell>(box.width, box.height);
    }

    QxTest::ScratchDirectory m_directory;
    CView m_view;
};

/// What a box of a picture with a full-size plane shows, after each plane's shift.
std::vector<int32_t> expectedValues(const Picture& picture, const Box& box, std::vector<int> shifts = {}) {
    shifts.resize(picture.planes.size());
    // A coarse sample covers the pixels from its own position up to the next one. Pixels before
    // the plane's first sample take that first sample. With origin 5 and step 2, offset 0 gives
    // max(2, 3) = 3 and offset 3 gives max(4, 3) = 4.
    const auto sampleIndex = [](uint32_t origin, size_t offset, uint32_t step) {
        return std::max<uint32_t>((origin + offset) / step, (origin + step - 1) / step);
    };
    std::vector<int32_t> values;
    for (size_t y = box.y; y < box.y + box.height; ++y) {
        for (size_t x = box.x; x < box.x + box.width; ++x) {
            for (size_t index = 0; index < picture.planes.size(); ++index) {
                const Plane& plane = picture.planes[index];
                const int32_t sample = sampleAt(picture, index, sampleIndex(picture.x0, x, plane.dx),
                                                sampleIndex(picture.y0, y, plane.dy));
                values.push_back(sample << shifts[index]);
            }
        }
    }
    return values;
}

TEST_F(NcsView, SaysWhyAFileDoesNotOpen) {
    EXPECT_EQ(m_view.Close(true).GetErrorNumber(), NCS_SUCCESS);
    // A file is open before the failures, to show that a failed open also drops the previous file.
    open(codeStream({}));
    EXPECT_EQ(openPath(m_directory.path("missing.jp2")), 86U);
    EXPECT_EQ(m_view.GetFileInfo(), nullptr);
    EXPECT_EQ(m_view.ReadLineRGB(nullptr), NCS_READ_FAILED);

    EXPECT_EQ(openPath(m_directory.write("noise.jp2", QxTest::noise(300))), 87U);
    EXPECT_EQ(openPath(m_directory.path()), 87U);

    const std::string secret = m_directory.write("secret.j2k", codeStream({}));
    chmod(secret.c_str(), 0);
    // Root may read a file whatever its mode, so the check has to run without privileges.
    QxTest::runUnprivileged([&] { EXPECT_EQ(openPath(secret), 89U); });
}

TEST_F(NcsView, DescribesThePixelsThatItDelivers) {
    const std::vector<Plane> chroma = {{}, {.dx = 2}, {.dx = 2}};
    // The offset of 9 does not change the width of 37. A lone plane with a step of 2 sets the
    // pixel size itself, which leaves 37 / 2 rounded up, 19. The cell type is the smallest one
    // that holds the bits: 12 need 16, while 17 and 24 need 32. A band beyond those of the colour
    // space makes the file multiband.
    const struct {
        const char* name;
        Bytes file;
        uint32_t width;
        uint16_t bands;
        NCSCellType cellType;
        int bits;
        NCSColourSpace colourSpace;
    } cases[] = {
        {"offset", codeStream({.planes = {{12}}, .x0 = 9}), 37, 1, NCS_CELL_UINT16, 12, NCS_COLOUR_GREYSCALE},
        {"all coarse", codeStream({.planes = {{17, true, 2, 3}}}), 19, 1, NCS_CELL_INT32, 17, NCS_COLOUR_GREYSCALE},
        {"palette", container({}, {colourBox(kSrgb), paletteBoxes(9)}), 37, 3, NCS_CELL_UINT16, 16, NCS_COLOUR_SRGB},
        {"chroma", codeStream({.planes = chroma}), 37, 3, NCS_CELL_UINT8, 8, NCS_COLOUR_SRGB},
        {"bare", codeStream({.planes = planes(3, {8, true})}), 37, 3, NCS_CELL_INT8, 8, NCS_COLOUR_MULTIBAND},
        {"grey and more", container({.planes = planes(2)}, {colourBox(kGrey)}), 37, 2, NCS_CELL_UINT8, 8,
         NCS_COLOUR_MULTIBAND},
        {"RGB and more", container({.planes = planes(5, {24})}, {colourBox(kSrgb)}), 37, 5, NCS_CELL_UINT32, 24,
         NCS_COLOUR_MULTIBAND},
        {"CMYK", container({.planes = planes(4)}, {colourBox(kCmyk)}), 37, 4, NCS_CELL_UINT8, 8, NCS_COLOUR_NONE},
    };
    for (const auto& c : cases) {
        const NCSFileInfo& info = open(c.file);
        // The unary plus makes the bit count at least an int, to compare and print as a number.
        EXPECT_EQ(std::tuple(info.width, info.bandCount, info.cellType, +info.bands[0].bits, info.colourSpace),
                  std::tuple(c.width, c.bands, c.cellType, c.bits, c.colourSpace))
            << c.name;
    }
}

TEST_F(NcsView, ReportsOnlyTheTextsAndTheUnitThatTheFileStates) {
    const Bytes resolution(10, 1);
    const NCSFileInfo* info = &open(container({.comment = "Grid 4"}, {box("res ", box("resd", resolution))}));
    EXPECT_EQ(info->metaData, nullptr);
    EXPECT_EQ(info->cellUnit, NCS_UNIT_NONE);

    // The capture resolution "resc" states metres, while the display resolution "resd" above gives
    // no unit. The software is what follows "Created by ", and the byte FC, which is not valid
    // UTF-8 here, is read as U+00FC.
    info = &open(container({.comment = "Created by M\xFCller 2"}, {box("res ", box("resc", resolution))}));
    ASSERT_NE(info->metaData, nullptr);
    EXPECT_STREQ(info->metaData->compressionSoftware, L"M\u00FCller 2");
    EXPECT_EQ(info->metaData->author, nullptr);
    EXPECT_EQ(info->cellUnit, NCS_UNIT_METRES);
}

TEST_F(NcsView, BringsMixedPrecisionsToOneRangeWithoutLosingBits) {
    // Unsigned 8 bits beside a signed plane need 9 signed bits, so the cells have 16. The signed 5
    // bits move up by 4 to fill 9, and the unsigned 3 bits by 5 to fill 8.
    const Picture picture{.planes = {{8}, {5, true}, {3}}};
    const NCSFileInfo& info = open(codeStream(picture));
    EXPECT_EQ(info.cellType, NCS_CELL_INT16);
    EXPECT_EQ(info.bands[1].bits, 9);
    EXPECT_EQ(read<int16_t>({0, 0, 37, 29}), expectedValues(picture, {0, 0, 37, 29}, {0, 4, 5}));
}

TEST_F(NcsView, ReadsAnyBoxOfSubsampledTilesAtAnyCacheLimit) {
    // Tiles of 15 with steps of 2, 3 and 4 put tile edges inside coarse samples: the edge at x =
    // 15 cuts the one that covers 14 and 15.
    const Picture picture{.planes = {{}, {.dx = 2}, {.dx = 3, .dy = 4}, {.dy = 2}},
                          .width = 42,
                          .height = 32,
                          .x0 = 5,
                          .y0 = 9,
                          .tileSize = 15};
    const Bytes file = codeStream(picture);
    const Bytes dice = QxTest::noise(160);
    for (const uint64_t limit : {0, 3000, 1'000'000}) {
        NCSSetConfig(NCS_CONFIG_CACHE_LIMIT, limit);
        open(file);
        std::vector<Box> boxes = {{0, 0, 1, 1}, {41, 31, 1, 1}, {0, 0, 42, 32}};
        for (size_t i = 0; i < dice.size(); i += 4) {
            // The remainders keep each box inside the picture: bytes 50, 40, 100 and 7 give x = 8,
            // y = 8, a width of 1 + 100 % 34 = 33 and a height of 8.
            const size_t x = dice[i] % 42;
            const size_t y = dice[i + 1] % 32;
            boxes.push_back({x, y, 1 + dice[i + 2] % (42 - x), 1 + dice[i + 3] % (32 - y)});
        }
        // The smallest first, or the others would be found in the cache.
        std::sort(boxes.begin(), boxes.end(), [](Box a, Box b) { return a.width < b.width; });
        for (const Box& box : boxes)
            ASSERT_EQ(read(box), expectedValues(picture, box)) << limit << " at " << box.x << ", " << box.y;
    }
}

TEST_F(NcsView, StartsOverAfterTheLastRowAndKeepsItsPlaceWhenARequestIsRefused) {
    const Picture picture;
    open(codeStream(picture));
    EXPECT_EQ(read({3, 4, 10, 5}), expectedValues(picture, {3, 4, 10, 5}));
    // All five rows have been read, so these two are rows 4 and 5 again.
    EXPECT_EQ(readLines<uint8_t>(10, 2), expectedValues(picture, {3, 4, 10, 2}));

    const uint32_t band = 0;
    // Columns 30 to 37 are asked for, but the last one is 36. The next request asks for 10 by 10
    // pixels at half size.
    EXPECT_NE(setView({30, 0, 8, 1}), NCS_SUCCESS);
    EXPECT_NE(m_view.SetView(1, &band, 0, 0, 9, 9, 5, 5, 0, 0, 0, 0).GetErrorNumber(), NCS_SUCCESS);
    EXPECT_EQ(m_view.ReadLineRGB(nullptr), NCS_READ_FAILED);
    EXPECT_EQ(m_view.ReadLineBIL(NCS_CELL_UINT16, 1, nullptr, nullptr, NCS_CELL_UNSPECIFIED), NCS_READ_FAILED);
    // The refused calls moved nothing, so reading goes on at row 6.
    EXPECT_EQ(readLines<uint8_t>(10, 3), expectedValues(picture, {3, 6, 10, 3}));
}

TEST_F(NcsView, DecodesOnlyTheTilesAskedForAndFailsSilentlyOnTheOthers) {
    const Picture picture{.tileSize = 19};
    Bytes file = codeStream(picture);
    // The picture has 2 by 2 tiles with one part each. The cut leaves tiles 0 and 1 whole, tile 2
    // incomplete and tile 3 absent.
    file.resize(findTileParts(file)[2] + 40);
    testing::internal::CaptureStderr();
    open(file);
    for (size_t y = 0; y < 19; ++y)
        EXPECT_EQ(read({0, y, 37, 1}), expectedValues(picture, {0, y, 37, 1})) << y;
    EXPECT_THAT(read({0, 19, 1, 1}), ElementsAre());
    // Only the last of these rows, 19, reaches into tile 3, and that is enough to empty the
    // result.
    EXPECT_THAT(read({30, 10, 2, 10}), ElementsAre());
    EXPECT_EQ(read({20, 3, 5, 5}), expectedValues(picture, {20, 3, 5, 5}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(NcsView, DecodesOnAsManyThreadsAsTheEnvironmentSays) {
    setenv("OPJ_NUM_THREADS", "2", 1);
    EXPECT_EQ(getResources().threads, 2U);
    for (const uint32_t tileSize : {0, 50}) {
        const Picture picture{.width = 200, .height = 150, .tileSize = tileSize};
        open(codeStream(picture));
        EXPECT_EQ(read({0, 0, 200, 150}), expectedValues(picture, {0, 0, 200, 150}));
    }
    setenv("OPJ_NUM_THREADS", "0", 1);
    EXPECT_EQ(getResources().threads, 1U);
}

/// The heights of the strips in which a picture is decoded when views of `viewHeight` rows walk down it.
std::vector<uint32_t> stripHeights(const Picture& picture, uint32_t viewHeight) {
    const Bytes file = codeStream(picture);
    const Qorvane::Jpeg2000::MemorySource source(file);
    const auto decoder = Decoder::open(source);
    const PixelLayout layout(*decoder);
    RowCache cache(layout);
    std::vector<uint32_t> heights;
    // Asks from row y down to the end of the view that holds it: for views of 1 row, y = 4 ends at
    // 5. The step reads the strip just added, so a strip without rows would keep the loop from
    // ending.
    for (uint32_t y = 0; y < picture.height; y += heights.back())
        heights.push_back(cache.fetch({0, y, picture.width, (y / viewHeight + 1) * viewHeight})->pixels().height());
    return heights;
}

TEST_F(NcsView, CutsStripsByTheCacheLimitAndByTheTiles) {
    const Picture tiled{.width = 64, .height = 48, .tileSize = 16};
    EXPECT_THAT(stripHeights(tiled, 48), ElementsAre(48));
    // From the second strip on, each is as tall as all before it together, until the last 16 rows.
    EXPECT_THAT(stripHeights(tiled, 1), ElementsAre(1, 1, 2, 4, 8, 16, 16));

    // A row of tiles takes 1024 bytes of cells, and 1024 more while one of them is decoded.
    NCSSetConfig(NCS_CONFIG_CACHE_LIMIT, 3072);
    // 1024 is 64 * 16 cells of one byte, and also 16 * 16 samples of four bytes. The strip of 32
    // rows takes 2 * 1024 + 1024 and so just meets the limit.
    EXPECT_THAT(stripHeights(tiled, 48), ElementsAre(16, 32));
    // One byte less than a single row of tiles needs, so strips are cut within the tiles.
    NCSSetConfig(NCS_CONFIG_CACHE_LIMIT, 2047);
    EXPECT_THAT(stripHeights(tiled, 48), testing::Each(testing::Lt(8U)));
    // Even without any cache a strip has one row, so reading can go on.
    NCSSetConfig(NCS_CONFIG_CACHE_LIMIT, 0);
    EXPECT_THAT(stripHeights(tiled, 48), testing::Each(1U));
}

} // namespace
} // namespace NCS
