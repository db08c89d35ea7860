// JPEG 2000 by path, beside bare OpenJPEG.

#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "Codecs/openjpeg/OpenJpeg.h"
#include "support/Bench.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

namespace QxBench {
namespace {

using namespace Qorvane;
using QxTest::Box;
using QxTest::Bytes;
using QxTest::J2k::Picture;

constexpr uint32_t kSize = 4096;
constexpr Box kWhole{0, 0, kSize, kSize};

// The benchmarks pass 0 as the tile size for an untiled image.
Picture pictureOf(uint32_t size, uint32_t tileSize) {
    return {.width = size, .height = size, .tileSize = tileSize, .resolutions = 6, .codeBlockSize = 64};
}

// Made at the first call and then shared, so that files written for one benchmark can serve the
// others.
const QxTest::ScratchDirectory& directory() {
    static const QxTest::ScratchDirectory scratch;
    return scratch;
}

/// The lossless file with such tiles, made once.
const std::string& fileWithTiles(uint32_t tileSize) {
    static std::map<uint32_t, std::string> paths;
    // A new entry starts as an empty string, which marks a file not yet written. If writing
    // throws, the entry stays empty and the next call tries again. The reference handed out stays
    // valid, because a map does not move its entries when it grows.
    std::string& path = paths[tileSize];
    if (path.empty())
        path = directory().write(std::to_string(tileSize) + ".j2k", codeStream(pictureOf(kSize, tileSize)));
    return path;
}

/// Both OpenJPEG and the reader go by this. With 0, they stay on the calling thread.
void useThreads(const char* count) {
    // The variable belongs to the whole process, so each timed action sets it at its own start.
    // Otherwise it would run with whatever the other side of the race left behind.
    setenv("OPJ_NUM_THREADS", count, 1);
}

void decodeBare(const std::string& path) {
    useThreads("0");
    const Jpeg2000::StreamHandle stream(opj_stream_create_default_file_stream(path.c_str(), OPJ_STREAM_READ));
    const std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_decompress(OPJ_CODEC_J2K),
                                                                     opj_destroy_codec);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    require(opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &header),
            "OpenJPEG reads the header");
    // Reading the header allocates the image, and from here on the handle owns it. The decoding
    // then fills that same image.
    const Jpeg2000::ImageHandle image(header);
    require(opj_decode(codec.get(), stream.get(), image.get()), "OpenJPEG decodes the image");
}

/// Opens the file and reads the box in strips, each into the start of `pixels`.
void readInStrips(const std::string& path, const Box& box, size_t stripHeight, Bytes& pixels) {
    // The reader is made and opened on each call, so opening is part of the time, just as
    // `decodeBare` reads the header each time.
    QrImageReader reader;
    requireSuccess(reader.open(path.c_str()));
    QxImage& image = *reader.getImage(0);
    QxImageRegion region = image.getOverallImageRegion();
    // Ranges include their last index: a box at 1900 with a width of 256 covers 1900 to 2155.
    region.setRange(QxDimension::QX_DIM_X, box.x, box.x + box.width - 1);
    for (size_t y = box.y; y < box.y + box.height; y += stripHeight) {
        // The end is not clamped to the box, so the strip height must divide the height of the
        // box.
        region.setRange(QxDimension::QX_DIM_Y, y, y + stripHeight - 1);
        requireSuccess(image.setImageRegion(region));
        // Each strip overwrites the one before, so afterwards the buffer holds the last strip,
        // which is the one that `reading` checks.
        requireSuccess(image.readData(pixels.data()));
    }
}

/// Reads a box of the file with such tiles. The last strip is checked beforehand.
Action reading(uint32_t tileSize, const char* threads, const Box& box, size_t stripHeight) {
    const auto pixels = std::make_shared<Bytes>(box.width * stripHeight);
    // The path is fetched in the capture, so the file is encoded here and not within a timed run.
    const Action read = [=, path = fileWithTiles(tileSize)] {
        threads ? useThreads(threads) : static_cast<void>(unsetenv("OPJ_NUM_THREADS"));
        readInStrips(path, box, stripHeight, *pixels);
    };
    read();
    const Picture picture = pictureOf(kSize, tileSize);
    // The first row of the last strip: 4095 when the whole image is read row by row, 0 when it is
    // read at once.
    const size_t top = box.y + box.height - stripHeight;
    for (size_t i = 0; i < pixels->size(); ++i)
        require((*pixels)[i] == sampleAt(picture, 0, box.x + i % box.width, top + i / box.width), "the right pixels");
    return read;
}

Action readingWhole(uint32_t tileSize, const char* threads) {
    return reading(tileSize, threads, kWhole, kSize);
}

/// A large file in little time: one tile, repeated. Tiles of a power of two are coded alike anywhere.
Bytes repeatTile(uint32_t tileSize, uint32_t imageSize) {
    // Counted from the start of the file: two bytes each for the start marker, the size marker,
    // its length and the capabilities come before the width. The tile number likewise follows a
    // marker and a length, counted from the start of the tile.
    constexpr size_t kImageSizeOffset = 8;
    constexpr size_t kTileNumberOffset = 4;
    const Bytes single = codeStream(pictureOf(tileSize, tileSize));
    const auto* const tileStart = &single[QxTest::J2k::findTileParts(single).front()];
    const auto* const endMarker = &single[single.size() - 2];

    // Everything before the first tile is kept except for the width and height. The tile size in
    // it stays the same, so the larger image divides into a grid of such tiles.
    Bytes file(single.data(), tileStart);
    storeUnaligned(&file[kImageSizeOffset], imageSize, std::endian::big);
    storeUnaligned(&file[kImageSizeOffset + sizeof imageSize], imageSize, std::endian::big);
    Bytes tile(tileStart, endMarker);
    // For 16384 and 1024 that is 16 * 16 = 256 tiles, numbered from 0. The image size must be a
    // multiple of the tile size, or the header would promise more tiles than follow. The number is
    // stored in 16 bits.
    for (uint32_t number = 0; number < (imageSize / tileSize) * (imageSize / tileSize); ++number) {
        storeUnaligned(&tile[kTileNumberOffset], static_cast<uint16_t>(number), std::endian::big);
        QxTest::appendBytes(file, tile);
    }
    QxTest::appendBytes(file, {endMarker, endMarker + 2});
    return file;
}

void restartWithCacheSize(unsigned long size) {
    setErdasCacheSize(size);
    require(finish() && init(), "the library starts again");
}

double peakOfReadingInStrips() {
    constexpr uint32_t kLargeSize = 16384;
    constexpr size_t kStripHeight = 512;
    const std::string path = directory().write("large.j2k", repeatTile(1024, kLargeSize));
    // A strip takes 8 MiB. It is allocated before the measurement, and the file is written before
    // it too.
    Bytes strip(kLargeSize * kStripHeight);
    unsetenv("OPJ_NUM_THREADS");
    restartWithCacheSize(64'000'000);
    const double peak = peakMegabytes([&] { readInStrips(path, {0, 0, kLargeSize, kLargeSize}, kStripHeight, strip); });
    // Restarts once more, so that the small cache does not carry over to later benchmarks.
    restartWithCacheSize(ULONG_MAX);
    return peak;
}

void addBenchmarksOf(const std::string& layout, uint32_t tileSize) {
    constexpr const char* kOneThread = "0";
    constexpr const char* kAllThreads = nullptr;
    const std::string name = "erdas/" + layout + "/";
    addRatio(name + "one thread vs OpenJPEG", 1.1, [=] {
        return Race{readingWhole(tileSize, kOneThread), [=] { decodeBare(fileWithTiles(tileSize)); }};
    });
    addRatio(name + "all threads vs one (for 8 cores)", 0.25, [=] {
        return Race{readingWhole(tileSize, kAllThreads), readingWhole(tileSize, kOneThread)};
    });
    // The box crosses column and row 2048, so in the file with 512 x 512 tiles it touches four of
    // the 64 tiles.
    addRatio(name + "256 x 256 vs whole, one thread", 0.05, [=] {
        return Race{reading(tileSize, kOneThread, {1900, 1900, 256, 256}, 256), readingWhole(tileSize, kOneThread)};
    });
    addRatio(name + "row by row vs whole, one thread", 2, [=] {
        return Race{reading(tileSize, kOneThread, kWhole, 1), readingWhole(tileSize, kOneThread)};
    });
}

} // namespace

void registerBenchmarks() {
    addBenchmarksOf("untiled", 0);
    addBenchmarksOf("tiled", 512);
    addFigure("erdas/canRead and open", 1, "ms", [] {
        // Fetching the path first makes sure that the file exists before the timing begins.
        const QxString path = fileWithTiles(0).c_str();
        return bestMilliseconds([&] {
            QrImageReader reader;
            requireSuccess(reader.canRead(path));
            requireSuccess(reader.open(path));
        });
    });
    addFigure("erdas/16384 x 16384 in strips, 64 MB cache: peak", 200, "MB", peakOfReadingInStrips);
}

} // namespace QxBench
