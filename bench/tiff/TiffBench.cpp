#include "ImageReader/private/tiff/TiffFixtures.h"
#include "support/Bench.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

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

TiffPageSpec rgb8(uint32_t rowsPerStrip) {
    return {
        .width = kSide, .height = kSide, .samples = 3, .photometric = PHOTOMETRIC_RGB, .rowsPerStrip = rowsPerStrip};
}

/// A one-page file and a buffer for its pixels.
class StoredImage {
public:
    StoredImage(const TiffPageSpec& page, uint16_t compression)
        : m_path(m_directory.write("image.tif", compressedTiffFile(page, compression))),
          m_pixels(size_t{page.width} * page.height * page.samples * page.bits / 8) {
        read();
        require(m_pixels[m_pixels.size() - page.bits / 8] ==
                    (page.sampleAt(kSide - 1, kSide - 1, page.samples - 1) & 0xFF),
                "wrong pixels");
    }

    void read() {
        QrImageReader reader;
        requireSuccess(reader.open(m_path.c_str()));
        requireSuccess(reader.getImage(0)->readData(m_pixels.data()));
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

    void readPlainly() { plainRead(m_path, 0, m_pixels.data(), m_pixels.size()); }

    /// Decodes one block behind the other; tiles are not even put in their places.
    void readWithLibtiff() {
        const BareTiff tiff(TIFFOpen(m_path.c_str(), "r"), TIFFClose);
        const auto decode = TIFFIsTiled(tiff.get()) ? TIFFReadEncodedTile : TIFFReadEncodedStrip;
        for (size_t done = 0, block = 0; done < m_pixels.size(); ++block) {
            const tmsize_t size = decode(tiff.get(), block, &m_pixels[done], -1);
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
        const auto size = static_cast<tmsize_t>(m_pixels.size());
        require(TIFFWriteEncodedStrip(tiff.get(), 0, m_pixels.data(), size) == size, "libtiff cannot write");
    }

private:
    /// Overwriting a file would time the disk: the file system flushes such a file when it is closed.
    std::string newOutput() const {
        std::filesystem::remove(m_directory.path("out.tif"));
        return m_directory.path("out.tif");
    }

    ScratchDirectory m_directory;
    std::string m_path;
    Bytes m_pixels;
};

void addUncompressedRead(const std::string& name, const TiffPageSpec& page) {
    addRatio("tiff/read " + name + " : plain read", 1.3, [page] {
        const auto image = std::make_shared<StoredImage>(page, COMPRESSION_NONE);
        return Race{[image] { image->read(); }, [image] { image->readPlainly(); }};
    });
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

/// Opens a stack of small pages and reads each of them, in order or shuffled.
Action readAllPages(size_t numPages, bool isShuffled) {
    const auto directory = std::make_shared<ScratchDirectory>();
    const TiffPageSpec page = {.width = 16, .height = 16, .rowsPerStrip = 16};
    const std::string path = directory->write("stack.tif", tiffFile(std::vector(numPages, page)));
    std::vector<unsigned long> order(numPages);
    std::iota(order.begin(), order.end(), 0);
    if (isShuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937());

    return [directory, path, order] {
        QrImageReader reader;
        requireSuccess(reader.open(path.c_str()));
        unsigned char pixels[16 * 16];
        for (const unsigned long index : order)
            requireSuccess(reader.getImage(index)->readData(pixels));
    };
}

} // namespace

void registerBenchmarks() {
    addUncompressedRead("uint16, one strip", grey16(kSide));
    addUncompressedRead("uint16, a strip per row", grey16(1));
    addUncompressedRead("RGB8, 16-row strips", rgb8(16));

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
    for (const bool isShuffled : {false, true}) {
        addRatio(std::string("tiff/20,000 pages : 10,000, ") + (isShuffled ? "shuffled" : "in order"), 2.3,
                 [isShuffled] {
                     return Race{readAllPages(20'000, isShuffled), readAllPages(10'000, isShuffled)};
                 });
    }
}

} // namespace QxBench
