#include "ImageReader/private/mrc/MrcFixtures.h"
#include "support/Bench.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;

constexpr auto kUInt16 = QxDataFormat::QX_ENCODING_UINT16;
constexpr auto kFloat = QxDataFormat::QX_ENCODING_FLOAT32;

/// Samples of the mode that stand for 0, 1, 2... as far as 16 bits go, when read. The floats' zeros
/// are negative, which a read makes positive.
Bytes ramp(int mode, size_t count, std::endian order = std::endian::little) {
    Bytes samples(count * (mode == 2 ? 4 : 2));
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint16_t>(i);
        if (mode == 2)
            put<float>(samples, 4 * i, value == 0 ? -0.0F : value, order);
        else
            put<uint16_t>(samples, 2 * i, mode == 1 ? value - 32768 : value, order);
    }
    return samples;
}

/// An open file with a square section, and a buffer for it. The file holds two sections where a read
/// delivers more bytes than it stores, so that a plain read of the delivered size fits in it.
class OpenSection {
public:
    OpenSection(int side, int mode, MrcFlavour flavour, QxDataFormat::QxEncodingType encoding,
                std::endian order = std::endian::little)
        : m_side(side), m_mode(mode), m_flavour(flavour), m_encoding(encoding) {
        const int sections = mode != 2 && encoding == kFloat ? 2 : 1;
        const MrcStack stack{.nx = side, .ny = side, .nz = sections, .mode = mode, .flavour = flavour, .order = order};
        m_path = m_directory.write("stack.mrc", mrcFile(stack, ramp(mode, m_side * m_side * sections, order)));
        requireSuccess(m_reader.open(m_path.c_str()));
        QxImage& image = *m_reader.getImage(0);
        requireSuccess(image.setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, encoding}));
        m_buffer.resize(image.getReadBufferSize());
    }

    /// Reads the box into the destination, by default the section's own buffer.
    void read(const Box& box, unsigned char* destination = nullptr) {
        if (!destination)
            destination = m_buffer.data();
        QxImage& image = *m_reader.getImage(0);
        QxImageRegion region;
        region.setRange(QxDimension::QX_DIM_X, box.x, box.x + box.width - 1);
        region.setRange(QxDimension::QX_DIM_Y, box.y, box.y + box.height - 1);
        requireSuccess(image.setImageRegion(region));
        requireSuccess(image.readData(destination));

        const size_t lastY = m_flavour == MrcFlavour::k2000 ? box.y : box.y + box.height - 1;
        const auto expected = static_cast<uint16_t>(lastY * m_side + box.x + box.width - 1);
        require(sample(destination, box.width * box.height - 1) == static_cast<float>(expected),
                "the last pixel is right");
    }

    /// Whether a read of the box delivered each of its samples right, with the float zeros positive.
    bool holdsBox(const Box& box, const unsigned char* buffer) const {
        for (size_t row = 0; row < box.height; ++row) {
            const size_t y = box.y + (m_flavour == MrcFlavour::k2000 ? box.height - 1 - row : row);
            for (size_t x = 0; x < box.width; ++x) {
                const auto value = static_cast<uint16_t>(y * m_side + box.x + x);
                const size_t i = row * box.width + x;
                const bool isRight = m_encoding == kFloat
                                         ? std::bit_cast<uint32_t>(loadUnaligned<float>(&buffer[4 * i])) ==
                                               std::bit_cast<uint32_t>(static_cast<float>(value))
                                         : loadUnaligned<uint16_t>(&buffer[2 * i]) == value;
                if (!isRight)
                    return false;
            }
        }
        return true;
    }

    void readWhole(unsigned char* destination = nullptr) { read({0, 0, m_side, m_side}, destination); }

    /// Reads plainly as many bytes as a read of the box delivers, from the box's first stored byte.
    void readPlainly(const Box& box, unsigned char* destination) const {
        plainRead(m_path, offsetOf(box), destination, deliveredBytes(box));
    }

    uint64_t offsetOf(const Box& box) const { return kMrcHeaderSize + (box.y * m_side + box.x) * storedBytes(); }
    size_t deliveredBytes(const Box& box) const { return box.width * box.height * (m_encoding == kFloat ? 4 : 2); }
    size_t side() const { return m_side; }

private:
    size_t storedBytes() const { return m_mode == 2 ? 4 : 2; }

    float sample(const unsigned char* buffer, size_t i) const {
        if (m_encoding == kFloat)
            return loadUnaligned<float>(&buffer[4 * i]);
        return loadUnaligned<uint16_t>(&buffer[2 * i]);
    }

    size_t m_side;
    int m_mode;
    MrcFlavour m_flavour;
    QxDataFormat::QxEncodingType m_encoding;
    ScratchDirectory m_directory;
    std::string m_path;
    QrImageReader m_reader;
    Bytes m_buffer;
};

struct Kind {
    const char* name;
    int mode;
    std::endian order;
    QxDataFormat::QxEncodingType encoding;
    double target;
};

constexpr size_t kWholeSection = 0;

/// Bands of whole rows of a 4096-wide section, a quarter down it, in both flavours, into a buffer at
/// the file offset, modulo a page, or where a sweep over a page finds the read slowest, against a
/// plain read of as many bytes from the band's own offset into a buffer at the file offset.
void addBands() {
    constexpr Kind kinds[] = {
        {"uint16 as uint16", 6, std::endian::little, kUInt16, 1.1},
        {"float32 as float32", 2, std::endian::little, kFloat, 1.3},
        {"int16 as float32", 1, std::endian::little, kFloat, 1.3},
        {"byte-swapped float32 as float32", 2, std::endian::big, kFloat, 1.5},
    };
    constexpr size_t bands[] = {size_t{128} << 10, size_t{1} << 20, size_t{4} << 20, kWholeSection};
    constexpr int kSide = 4096;
    for (const bool isSwept : {false, true}) {
        for (const Kind& kind : kinds) {
            for (const size_t bandBytes : bands) {
                for (const MrcFlavour flavour : {MrcFlavour::k2014, MrcFlavour::k2000}) {
                    const std::string band = bandBytes == kWholeSection      ? "whole section"
                                             : bandBytes < (size_t{1} << 20) ? std::to_string(bandBytes >> 10) + " KiB"
                                                                             : std::to_string(bandBytes >> 20) + " MiB";
                    const std::string name = std::string("mrc/") + kind.name + ", " + band + ", " +
                                             (flavour == MrcFlavour::k2014 ? "2014" : "2000") +
                                             (isSwept ? ", slowest placement" : ", well placed") +
                                             " / plain read placed well";
                    addRatio(name, kind.target, [=] {
                        const auto section =
                            std::make_shared<OpenSection>(kSide, kind.mode, flavour, kind.encoding, kind.order);
                        const size_t rowBytes = kSide * (kind.encoding == kFloat ? 4 : 2);
                        const Box box = bandBytes == kWholeSection ? Box{0, 0, kSide, kSide}
                                                                   : Box{0, kSide / 4, kSide, bandBytes / rowBytes};
                        const size_t size = section->deliveredBytes(box);
                        const uint64_t offset = section->offsetOf(box);
                        const auto read = [section, box](unsigned char* to) { section->read(box, to); };
                        const auto readPlainly = [section, box](unsigned char* to) { section->readPlainly(box, to); };
                        const PlacedBuffer check(size, offset);
                        read(check.data());
                        require(section->holdsBox(box, check.data()), "the band is read right");
                        const auto baseline = std::make_shared<PlacedBuffer>(size, offset);
                        const Action readWellPlaced = [readPlainly, baseline] { readPlainly(baseline->data()); };
                        if (isSwept)
                            return raceAtSlowestPlacement(name, read, size, offset, readWellPlaced);
                        const auto subject = std::make_shared<PlacedBuffer>(size, offset);
                        return Race{[read, subject] { read(subject->data()); }, readWellPlaced};
                    });
                }
            }
        }
    }
}

void addSmallRegion(const std::string& name, int mode, QxDataFormat::QxEncodingType encoding) {
    addRatio("mrc/256 x 256 region / whole 8192 x 8192 section, " + name, 0.02, [=] {
        const auto section = std::make_shared<OpenSection>(8192, mode, MrcFlavour::k2014, encoding);
        return Race{[section] { section->read({4000, 3000, 256, 256}); }, [section] { section->readWhole(); }};
    });
}

/// Measures the opening of a sparse stack of 100,000 sections, each with an extended header.
double measureOpen(double (*measure)(const Action&)) {
    constexpr int kSections = 100'000;
    const MrcStack stack{
        .nx = 64, .ny = 64, .nz = kSections, .next = vykHeaderSize(MrcFlavour::k2014, kSections), .isVyk = true};
    const ScratchDirectory directory;
    const std::string path = directory.write("long.mrc", mrcHeader(stack));
    std::filesystem::resize_file(path, kMrcHeaderSize + stack.next + sizeof(uint16_t) * 64 * 64 * kSections);
    return measure([&path] {
        QrImageReader reader;
        requireSuccess(reader.open(path.c_str()));
        require(reader.getNumImages() == kSections, "all sections are there");
    });
}

} // namespace

void registerBenchmarks() {
    addBands();

    addSmallRegion("float32", 2, kFloat);
    addSmallRegion("uint16", 6, kUInt16);

    addFigure("mrc/open 100,000 sections, time", 10, "ms", [] { return measureOpen(bestMilliseconds); });
    addFigure("mrc/open 100,000 sections, memory", 10, "MB", [] { return measureOpen(peakMegabytes); });
    addFigure("mrc/memory of a read beyond the host's buffer", 4, "MB", [] {
        OpenSection section(4096, 1, MrcFlavour::k2000, kFloat);
        return peakMegabytes([&section] { section.readWhole(); });
    });
}

} // namespace QxBench
