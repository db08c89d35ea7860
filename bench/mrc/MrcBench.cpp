#include "ImageReader/private/mrc/MrcFixtures.h"
#include "support/Bench.h"

#include <cstdio>
#include <memory>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;

constexpr auto kUInt16 = QxDataFormat::QX_ENCODING_UINT16;
constexpr auto kFloat = QxDataFormat::QX_ENCODING_FLOAT32;

/// Samples of the mode that stand for 0, 1, 2... as far as 16 bits go, when read.
Bytes ramp(int mode, size_t count) {
    Bytes samples(count * (mode == 2 ? 4 : 2));
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint16_t>(i);
        if (mode == 2)
            put<float>(samples, 4 * i, value);
        else
            put<uint16_t>(samples, 2 * i, mode == 1 ? value - 32768 : value);
    }
    return samples;
}

/// An open file with a square section, and a buffer for it. The file is at least as long as the
/// buffer, so that a plain read can fill that.
class OpenSection {
public:
    OpenSection(int side, int mode, MrcFlavour flavour, QxDataFormat::QxEncodingType encoding)
        : m_side(side), m_flavour(flavour), m_encoding(encoding) {
        const int sections = mode != 2 && encoding == kFloat ? 2 : 1;
        const MrcStack stack{.nx = side, .ny = side, .nz = sections, .mode = mode, .flavour = flavour};
        m_path = m_directory.write("stack.mrc", mrcFile(stack, ramp(mode, m_side * m_side * sections)));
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

    void readWhole(unsigned char* destination = nullptr) { read({0, 0, m_side, m_side}, destination); }
    void readPlainly(unsigned char* destination = nullptr) {
        plainRead(m_path, kMrcHeaderSize, destination ? destination : m_buffer.data(), m_buffer.size());
    }

    size_t bufferSize() const { return m_buffer.size(); }

private:
    float sample(const unsigned char* buffer, size_t i) const {
        if (m_encoding == kFloat)
            return loadUnaligned<float>(&buffer[4 * i]);
        return loadUnaligned<uint16_t>(&buffer[2 * i]);
    }

    size_t m_side;
    MrcFlavour m_flavour;
    QxDataFormat::QxEncodingType m_encoding;
    ScratchDirectory m_directory;
    std::string m_path;
    QrImageReader m_reader;
    Bytes m_buffer;
};

void addWholeSection(const std::string& name, int mode, QxDataFormat::QxEncodingType encoding) {
    for (const MrcFlavour flavour : {MrcFlavour::k2014, MrcFlavour::k2000}) {
        const char* const year = flavour == MrcFlavour::k2014 ? "2014" : "2000";
        addRatio("mrc/" + name + ", " + year + " flavour / plain read", 1.3, [=] {
            const auto section = std::make_shared<OpenSection>(4096, mode, flavour, encoding);
            return Race{[section] { section->readWhole(); }, [section] { section->readPlainly(); }};
        });
    }
}

/// The read into the slowest placement of the host's buffer that a sweep over a page finds, against a
/// plain read of the same bytes into a buffer placed at the file offset, modulo a page.
void addPlacementSweep(const std::string& name, int mode, QxDataFormat::QxEncodingType encoding) {
    for (const MrcFlavour flavour : {MrcFlavour::k2014, MrcFlavour::k2000}) {
        const char* const year = flavour == MrcFlavour::k2014 ? "2014" : "2000";
        const std::string sweptName = "mrc/" + name + ", " + year + " flavour, slowest placement / plain read";
        addRatio(sweptName, 1.3, [=] {
            const auto section = std::make_shared<OpenSection>(4096, mode, flavour, encoding);
            const size_t size = section->bufferSize();
            const auto wellPlaced = std::make_shared<PlacedBuffer>(size, kMrcHeaderSize);
            return raceAtSlowestPlacement(
                sweptName, [section](unsigned char* to) { section->readWhole(to); }, size, kMrcHeaderSize,
                [section, wellPlaced] { section->readPlainly(wellPlaced->data()); });
        });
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
    addWholeSection("float32 as float32", 2, kFloat);
    addWholeSection("uint16 as uint16", 6, kUInt16);
    addWholeSection("int16 as float32", 1, kFloat);

    addPlacementSweep("float32 as float32", 2, kFloat);
    addPlacementSweep("uint16 as uint16", 6, kUInt16);
    addPlacementSweep("int16 as float32", 1, kFloat);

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
