#include "ImageReader/private/tiff/TiffFixtures.h"
#include "support/Bench.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <random>
#include <unistd.h>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;

using BareTiff = std::unique_ptr<TIFF, void (*)(TIFF*)>;

constexpr uint32_t kSide = 4096;

/// A slope under a few bits of noise, which compresses about as well as a micrograph.
uint64_t measurement(uint32_t x, uint32_t y, uint32_t sample) {
    return (x + y) / 8 + scrambled(x, y, sample) % 32;
}

TiffPageSpec grey16(uint32_t rowsPerStrip, uint32_t tileSide = 0) {
    return {.width = kSide,
            .height = kSide,
            .bits = 16,
            .rowsPerStrip = rowsPerStrip,
            .tileSide = tileSide,
            .pattern = measurement};
}

TiffPageSpec rgb8(uint32_t rowsPerStrip, uint32_t tileSide = 0) {
    TiffPageSpec page = grey16(rowsPerStrip, tileSide);
    page.bits = 8;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_RGB;
    page.pattern = scrambled;
    return page;
}

/// Where the stored pixels of an uncompressed one-page file begin. They must follow each other.
uint64_t locatePixels(const std::string& path, size_t size) {
    const BareTiff tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    const uint32_t numBlocks = TIFFIsTiled(tiff.get()) ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    const uint64_t first = TIFFGetStrileOffset(tiff.get(), 0);
    uint64_t end = first;
    for (uint32_t block = 0; block < numBlocks; ++block) {
        require(TIFFGetStrileOffset(tiff.get(), block) == end, "the blocks follow each other");
        end += TIFFGetStrileByteCount(tiff.get(), block);
    }
    require(end - first == size, "the blocks hold the pixels and nothing else");
    return first;
}

/// A one-page file and a buffer for its pixels, placed well: as far into a page as the pixels lie
/// into a page of the file (for compressed pixels, their first block).
class StoredImage {
public:
    StoredImage(const TiffPageSpec& page, uint16_t compression)
        : m_path(m_directory.write("image.tif", compressedTiffFile(page, compression))),
          m_size(size_t{page.width} * page.height * page.samples * page.bits / 8),
          m_offset(compression == COMPRESSION_NONE ? locatePixels(m_path, m_size) : firstBlock(m_path)),
          m_pixels(m_size, m_offset) {
        read();
        require(m_pixels.data()[m_size - page.bits / 8] ==
                    (page.sampleAt(kSide - 1, kSide - 1, page.samples - 1) & 0xFF),
                "wrong pixels");
    }

    size_t size() const { return m_size; }
    uint64_t offset() const { return m_offset; }

    void read() { read(m_pixels.data()); }

    void read(unsigned char* destination) const {
        QrImageReader reader;
        requireSuccess(reader.open(m_path.c_str()));
        requireSuccess(reader.getImage(0)->readData(destination));
    }

    void readRegion(const Box& box) {
        QrImageReader reader;
        requireSuccess(reader.open(m_path.c_str()));
        QxImageRegion region;
        region.setRange(QxDimension::QX_DIM_X, box.x, box.x + box.width - 1);
        region.setRange(QxDimension::QX_DIM_Y, box.y, box.y + box.height - 1);
        requireSuccess(reader.getImage(0)->setImageRegion(region));
        requireSuccess(reader.getImage(0)->readData(m_pixels.data()));
    }

    /// The stored pixels of an uncompressed file, from their own offset into the same buffer.
    void readPlainly() { plainRead(m_path, m_offset, m_pixels.data(), m_size); }

    /// Decodes one block behind the other; tiles are not even put in their places.
    void readWithLibtiff() {
        const BareTiff tiff(TIFFOpen(m_path.c_str(), "r"), TIFFClose);
        const auto decode = TIFFIsTiled(tiff.get()) ? TIFFReadEncodedTile : TIFFReadEncodedStrip;
        for (size_t done = 0, block = 0; done < m_size; ++block) {
            const tmsize_t size = decode(tiff.get(), block, m_pixels.data() + done, -1);
            require(size > 0, "libtiff cannot read");
            done += size;
        }
    }

    void write(uint16_t compression) {
        QxDimensionCollection axes;
        for (const auto type : {QxDimension::QX_DIM_X, QxDimension::QX_DIM_Y})
            axes.addDimension({type, QxDimension::QX_UNIT_NONE, 0, kSide - 1, 1.0});
        QwBufferImage image(m_pixels.data(), {QxDataFormat::QX_PIXEL_MONO, QxDataFormat::QX_ENCODING_UINT16}, axes);

        QwImageWriter writer;
        requireSuccess(writer.open(newOutput().c_str()));
        requireSuccess(writer.setOption("Compression", long{compression}));
        requireSuccess(writer.copyImage(&image, 0));
        requireSuccess(writer.close());
    }

    /// The same single strip, straight from the host's memory.
    void writeWithLibtiff(uint16_t compression) {
        const BareTiff tiff(TIFFOpen(newOutput().c_str(), "w"), TIFFClose);
        for (const uint32_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
            TIFFSetField(tiff.get(), tag, kSide);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, compression);
        const auto size = static_cast<tmsize_t>(m_size);
        require(TIFFWriteEncodedStrip(tiff.get(), 0, m_pixels.data(), size) == size, "libtiff cannot write");
    }

private:
    static uint64_t firstBlock(const std::string& path) {
        const BareTiff tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
        return TIFFGetStrileOffset(tiff.get(), 0);
    }

    /// Overwriting a file would time the disk: the file system flushes such a file when it is closed.
    std::string newOutput() const {
        std::filesystem::remove(m_directory.path("out.tif"));
        return m_directory.path("out.tif");
    }

    ScratchDirectory m_directory;
    std::string m_path;
    size_t m_size;
    uint64_t m_offset;
    PlacedBuffer m_pixels;
};

/// A stored read, `read()` or `read(destination)`, against `readPlainly()`: both into a buffer placed
/// well, and then, when `isSwept`, the read into the slowest placement that a sweep finds.
template <class Subject>
void addPlacedRead(const std::string& name, std::function<std::shared_ptr<Subject>()> open, bool isSwept = true) {
    addRatio("tiff/read " + name + ", placed well : plain read", 1.3, [open] {
        const std::shared_ptr<Subject> subject = open();
        return Race{[subject] { subject->read(); }, [subject] { subject->readPlainly(); }};
    });
    if (!isSwept)
        return;
    const std::string sweptName = "tiff/read " + name + ", slowest placement : plain read placed well";
    addRatio(sweptName, 1.3, [open, sweptName] {
        const std::shared_ptr<Subject> subject = open();
        return raceAtSlowestPlacement(
            sweptName, [subject](unsigned char* destination) { subject->read(destination); }, subject->size(),
            subject->offset(), [subject] { subject->readPlainly(); });
    });
}

void addUncompressedRead(const std::string& name, const TiffPageSpec& page) {
    addPlacedRead<StoredImage>(name, [page] { return std::make_shared<StoredImage>(page, COMPRESSION_NONE); });
}

/// Where the stored rows of `box` lie in an uncompressed tiled file: a run of bytes for each tile
/// that the box crosses, and one for tiles that follow each other in the file. The box spans whole
/// tiles across, and rows of one tile row, or whole tile rows.
std::vector<std::pair<uint64_t, size_t>> locateRows(const std::string& path, const Box& box) {
    const BareTiff tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    uint32_t side = 0;
    TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &side);
    const auto rowBytes = static_cast<size_t>(TIFFTileRowSize64(tiff.get()));
    std::vector<std::pair<uint64_t, size_t>> runs;
    for (size_t top = box.y - box.y % side; top < box.y + box.height; top += side) {
        const size_t first = std::max(top, box.y);
        const size_t end = std::min(top + side, box.y + box.height);
        for (size_t left = box.x; left < box.x + box.width; left += side) {
            const uint32_t tile = TIFFComputeTile(tiff.get(), left, top, 0, 0);
            const uint64_t offset = TIFFGetStrileOffset(tiff.get(), tile) + (first - top) * rowBytes;
            const size_t size = (end - first) * rowBytes;
            if (!runs.empty() && runs.back().first + runs.back().second == offset)
                runs.back().second += size;
            else
                runs.emplace_back(offset, size);
        }
    }
    return runs;
}

/// A box of a tiled image read again and again through one open reader, against plain reads of its
/// stored rows, each from its own offset, through one open descriptor. Both go into one buffer
/// placed well for the first of those rows; the others follow it at distances of whole rows of tiles.
class StoredBox {
public:
    StoredBox(const TiffPageSpec& page, const Box& box)
        : m_directory(std::make_shared<ScratchDirectory>()),
          m_path(m_directory->write("image.tif", compressedTiffFile(page, COMPRESSION_NONE))),
          m_runs(locateRows(m_path, box)), m_size(box.width * box.height * page.samples * page.bits / 8),
          m_pixels(std::make_shared<PlacedBuffer>(m_size, m_runs.front().first)),
          m_reader(std::make_shared<QrImageReader>()), m_descriptor(open(m_path.c_str(), O_RDONLY)) {
        require(m_descriptor >= 0, "the file opens");
        requireSuccess(m_reader->open(m_path.c_str()));
        QxImageRegion region;
        region.setRange(QxDimension::QX_DIM_X, box.x, box.x + box.width - 1);
        region.setRange(QxDimension::QX_DIM_Y, box.y, box.y + box.height - 1);
        requireSuccess(m_reader->getImage(0)->setImageRegion(region));

        read();
        const unsigned char* pixel = m_pixels->data();
        for (size_t y = box.y; y < box.y + box.height; ++y) {
            for (size_t x = box.x; x < box.x + box.width; ++x, pixel += page.bits / 8)
                require(*pixel == (page.sampleAt(x, y, 0) & 0xFF), "the box's pixels");
        }
    }

    StoredBox(const StoredBox&) = delete;
    StoredBox& operator=(const StoredBox&) = delete;
    ~StoredBox() { close(m_descriptor); }

    size_t size() const { return m_size; }
    uint64_t offset() const { return m_runs.front().first; }

    void read() { read(m_pixels->data()); }
    void read(unsigned char* destination) { requireSuccess(m_reader->getImage(0)->readData(destination)); }

    void readPlainly() {
        unsigned char* destination = m_pixels->data();
        for (const auto& [offset, size] : m_runs) {
            require(pread(m_descriptor, destination, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size),
                    "the file holds the bytes");
            destination += size;
        }
    }

private:
    std::shared_ptr<ScratchDirectory> m_directory;
    std::string m_path;
    std::vector<std::pair<uint64_t, size_t>> m_runs;
    size_t m_size;
    std::shared_ptr<PlacedBuffer> m_pixels;
    std::shared_ptr<QrImageReader> m_reader;
    int m_descriptor;
};

void addBoxRead(const std::string& name, const TiffPageSpec& page, const Box& box, bool isSwept) {
    addPlacedRead<StoredBox>(
        name, [page, box] { return std::make_shared<StoredBox>(page, box); }, isSwept);
}

void addCompressedRead(const std::string& name, const TiffPageSpec& page, uint16_t compression) {
    addRatio("tiff/read " + name + " : libtiff", 1.1, [page, compression] {
        const auto image = std::make_shared<StoredImage>(page, compression);
        return Race{[image] { image->read(); }, [image] { image->readWithLibtiff(); }};
    });
}

void addWrite(const std::string& name, uint16_t compression) {
    addRatio("tiff/write " + name + " : libtiff", 1.2, [compression] {
        const auto image = std::make_shared<StoredImage>(grey16(64), COMPRESSION_NONE);
        image->write(compression); // So that the first timed run, too, has a file to remove.
        return Race{[=] { image->write(compression); }, [=] { image->writeWithLibtiff(compression); }};
    });
}

/// A column one tile wide of an image of 64 x 64 Deflate tiles of about 2 KB, which lie about
/// 240 KB apart in the file.
class TileColumn {
public:
    TileColumn() : m_path(m_directory.write("tiles.tif", compressedTiffFile(kPage, COMPRESSION_ADOBE_DEFLATE))) {
        const BareTiff tiff(TIFFOpen(m_path.c_str(), "rm"), TIFFClose);
        const uint32_t tilesAcross = kPage.width / kPage.tileSide;
        for (uint32_t tile = kColumn; tile < TIFFNumberOfTiles(tiff.get()); tile += tilesAcross)
            m_tiles.push_back(tile);
        // The file's pages must be written before they can be dropped from the page cache.
        const int descriptor = open(m_path.c_str(), O_RDONLY);
        const bool isWritten = descriptor >= 0 && fdatasync(descriptor) == 0;
        close(descriptor);
        require(isWritten, "the file is written");
        read();
        for (uint32_t y = 0; y < kPage.height; ++y) {
            for (uint32_t x = 0; x < kPage.tileSide; ++x)
                require(m_pixels[y * kPage.tileSide + x] == kPage.sampleAt(box().x + x, y, 0), "wrong pixels");
        }
    }

    /// The column's pixels into the host's buffer.
    void read() {
        QrImageReader reader;
        requireSuccess(reader.open(m_path.c_str()));
        QxImage& image = *reader.getImage(0);
        QxImageRegion region = image.getOverallImageRegion();
        region.setRange(QxDimension::QX_DIM_X, box().x, box().x + box().width - 1);
        requireSuccess(image.setImageRegion(region));
        requireSuccess(image.readData(m_pixels.data()));
    }

    /// The column's tiles decoded one after the other into one tile's room, with libtiff reading
    /// each of them by a call of its own (the file is not mapped).
    void readWithLibtiff() {
        const BareTiff tiff(TIFFOpen(m_path.c_str(), "rm"), TIFFClose);
        for (const uint32_t tile : m_tiles)
            require(TIFFReadEncodedTile(tiff.get(), tile, m_tile.data(), -1) > 0, "libtiff cannot read");
    }

    /// Has the next read come from the disk.
    void dropFromPageCache() const {
        const int descriptor = open(m_path.c_str(), O_RDONLY);
        const bool isDropped = descriptor >= 0 && posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0;
        close(descriptor);
        require(isDropped, "the file is dropped from the page cache");
    }

private:
    static constexpr uint32_t kColumn = 64;
    inline static const TiffPageSpec kPage = {
        .width = 8192, .height = 8192, .tileSide = 64, .pattern = [](uint32_t x, uint32_t y, uint32_t) {
            return (x + y) / 8 + scrambled(x, y, 0) % 4;
        }};

    static Box box() { return {size_t{kColumn} * kPage.tileSide, 0, kPage.tileSide, kPage.height}; }

    ScratchDirectory m_directory;
    std::string m_path;
    std::vector<uint32_t> m_tiles;
    Bytes m_pixels = Bytes(size_t{kPage.tileSide} * kPage.height);
    Bytes m_tile = Bytes(size_t{kPage.tileSide} * kPage.tileSide);
};

/// A file of many small pages.
struct Stack {
    std::shared_ptr<ScratchDirectory> directory = std::make_shared<ScratchDirectory>();
    std::string path;
    size_t numPages = 0;
    size_t pageBytes = 0;
};

Stack writeStack(size_t numPages, uint32_t side) {
    const TiffPageSpec page = {.width = side, .height = side, .rowsPerStrip = side};
    Stack stack;
    stack.path = stack.directory->write("stack.tif", tiffFile(std::vector(numPages, page)));
    stack.numPages = numPages;
    stack.pageBytes = size_t{side} * side;
    return stack;
}

/// Opens a stack and reads each of its pages, in order or shuffled.
Action readAllPages(const Stack& stack, bool isShuffled) {
    std::vector<unsigned long> order(stack.numPages);
    std::iota(order.begin(), order.end(), 0);
    if (isShuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937());

    return [stack, order] {
        QrImageReader reader;
        requireSuccess(reader.open(stack.path.c_str()));
        Bytes pixels(stack.pageBytes);
        for (const unsigned long index : order)
            requireSuccess(reader.getImage(index)->readData(pixels.data()));
    };
}

/// The same in order with libtiff alone, on the file mapped into memory.
Action readAllPagesWithLibtiff(const Stack& stack) {
    return [stack] {
        const BareTiff tiff(TIFFOpen(stack.path.c_str(), "r"), TIFFClose);
        Bytes pixels(stack.pageBytes);
        size_t numPages = 0;
        do {
            for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.get()); ++strip)
                require(TIFFReadEncodedStrip(tiff.get(), strip, pixels.data(), -1) > 0, "libtiff cannot read");
            ++numPages;
        } while (TIFFReadDirectory(tiff.get()));
        require(numPages == stack.numPages, "libtiff reads every page");
    };
}

} // namespace

void registerBenchmarks() {
    addUncompressedRead("uint16, one strip", grey16(kSide));
    addUncompressedRead("uint16, a strip per row", grey16(1));
    addUncompressedRead("RGB8, 16-row strips", rgb8(16));
    addUncompressedRead("uint16, tiles", grey16(0, 256));
    addUncompressedRead("RGB8, tiles", rgb8(0, 256));
    // A band, and a few rows of one row of tiles: in pieces of a page, and of less than that.
    addBoxRead("uint16, tiles, 4 rows of tiles", grey16(0, 256), {0, 1024, kSide, 1024}, true);
    addBoxRead("uint16, tiles, 8 rows", grey16(0, 256), {0, 1000, kSide, 8}, false);
    addBoxRead("uint16, tiles, 3 rows", grey16(0, 256), {0, 1000, kSide, 3}, false);

    const std::pair<std::string, uint16_t> codecs[] = {{"LZW", COMPRESSION_LZW},
                                                       {"Deflate", COMPRESSION_ADOBE_DEFLATE}};
    for (const auto& [name, compression] : codecs) {
        addCompressedRead(name + ", one strip", grey16(kSide), compression);
        addCompressedRead(name + ", 16-row strips", grey16(16), compression);
        addCompressedRead(name + ", tiles", grey16(0, 256), compression);
        addWrite(name, compression);
    }
    addWrite("uncompressed", COMPRESSION_NONE);

    addRatio("tiff/region on 4 of 256 tiles : whole image", 0.03, [] {
        const auto image = std::make_shared<StoredImage>(grey16(0, 256), COMPRESSION_LZW);
        return Race{[image] { image->readRegion({2000, 2000, 256, 256}); }, [image] { image->read(); }};
    });
    for (const bool isCold : {false, true}) {
        addRatio(std::string("tiff/column of 128 small Deflate tiles, ") + (isCold ? "cold" : "warm") + " : libtiff",
                 1.2, [isCold] {
                     const auto column = std::make_shared<TileColumn>();
                     Race race = {[column] { column->read(); }, [column] { column->readWithLibtiff(); }};
                     if (isCold)
                         race.beforeEach = [column] { column->dropFromPageCache(); };
                     return race;
                 });
    }
    for (const bool isShuffled : {false, true}) {
        addRatio(std::string("tiff/20,000 pages : 10,000, ") + (isShuffled ? "shuffled" : "in order"), 2.3,
                 [isShuffled] {
                     return Race{readAllPages(writeStack(20'000, 16), isShuffled),
                                 readAllPages(writeStack(10'000, 16), isShuffled)};
                 });
    }
    addRatio("tiff/5,000 pages of 64 x 64 : libtiff on the file mapped", 1.3, [] {
        const Stack stack = writeStack(5'000, 64);
        return Race{readAllPages(stack, false), readAllPagesWithLibtiff(stack)};
    });
}

} // namespace QxBench
