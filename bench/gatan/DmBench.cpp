#include "ImageReader/private/gatan/DmFixtures.h"
#include "support/Bench.h"

#include <memory>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;
using enum QxDataFormat::QxEncodingType;

constexpr uint32_t kSide = 2048;
constexpr uint32_t kSlices = 8;
constexpr size_t kPixels = size_t{kSide} * kSide * kSlices;

/// An open file with a stack of `Stored` pixels, and a buffer for them as `Delivered`.
template <class Stored, class Delivered>
class OpenStack {
public:
    OpenStack(std::endian order, QxDataFormat::QxEncodingType encoding) {
        std::vector<Stored> pixels(kPixels);
        for (size_t i = 0; i < kPixels; ++i)
            pixels[i] = static_cast<uint16_t>(i);
        const uint32_t dataType = std::is_floating_point_v<Stored> ? 2 : 10;
        const DmTag image = dmImage(dataType, {kSide, kSide, kSlices}, dmArray("Data", pixels));
        m_path = m_directory.write("stack.dm4", dmImageFile({4, order}, {image}));
        requireSuccess(m_reader.open(m_path.c_str()));
        requireSuccess(m_reader.getImage(0)->setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, encoding}));
    }

    void read() {
        requireSuccess(m_reader.getImage(0)->readData(m_buffer.data()));
        const auto last = loadUnaligned<Delivered>(&m_buffer[(kPixels - 2) * sizeof(Delivered)]);
        require(last == Delivered{65534}, "the pixels are right");
    }

    void readPlainly() { plainRead(m_path, 0, m_buffer.data(), kPixels * sizeof(Stored)); }

private:
    ScratchDirectory m_directory;
    std::string m_path;
    QrImageReader m_reader;
    Bytes m_buffer = Bytes(kPixels * std::max(sizeof(Stored), sizeof(Delivered)));
};

template <class Stored, class Delivered>
void addWholeStack(const std::string& name, double target, std::endian order, QxDataFormat::QxEncodingType encoding) {
    addRatio("gatan/" + name + " / plain read", target, [=] {
        const auto stack = std::make_shared<OpenStack<Stored, Delivered>>(order, encoding);
        return Race{[stack] { stack->read(); }, [stack] { stack->readPlainly(); }};
    });
}

/// Measures opening the file and getting its image, which builds both metadata trees.
double measureOpen(const Bytes& file, double (*measure)(const Action&)) {
    const ScratchDirectory directory;
    const std::string path = directory.write("open.dm4", file);
    return measure([&path] {
        QrImageReader reader;
        requireSuccess(reader.open(path.c_str()));
        require(reader.getImage(0) != nullptr, "the image is there");
    });
}

/// 20,000 numbers, texts and structures, ten groups down.
Bytes fileOfManyTags() {
    const std::vector<DmTag> kinds = dmAssortedTags();
    std::vector<DmTag> hundred;
    for (size_t i = 0; i < 100; ++i)
        hundred.push_back(kinds[i % (kinds.size() - 1)]);
    DmTag tags = dmGroup("Tags", std::vector(200, dmGroup("Hundred", hundred)));
    for (int level = 2; level < 10; ++level)
        tags = dmGroup("Level", {tags});
    return dmFile({}, {tags, dmGroup("ImageList", {dmImage(6, {1}, dmArray<uint8_t>("Data", {1}))})});
}

Bytes fileOfComplexPixels() {
    return dmImageFile({}, {dmImage(3, {kSide, kSide}, dmPairs("Data", std::vector<float>(2 * kSide * kSide)))});
}

} // namespace

void registerBenchmarks() {
    constexpr std::endian kLittle = std::endian::little;
    constexpr std::endian kBig = std::endian::big;
    addWholeStack<uint16_t, uint16_t>("uint16 as uint16", 1.3, kLittle, QX_ENCODING_UINT16);
    addWholeStack<float, float>("float32 as float32", 1.3, kLittle, QX_ENCODING_FLOAT32);
    // The baseline reads the stored bytes, so here it fills only half as much memory as the reader.
    addWholeStack<uint16_t, float>("uint16 as float32", 2, kLittle, QX_ENCODING_FLOAT32);
    addWholeStack<float, uint16_t>("float32 as uint16", 2, kLittle, QX_ENCODING_UINT16);
    addWholeStack<uint16_t, uint16_t>("big-endian uint16 as uint16", 2, kBig, QX_ENCODING_UINT16);
    addWholeStack<float, float>("big-endian float32 as float32", 2, kBig, QX_ENCODING_FLOAT32);

    addFigure("gatan/memory of a read beyond the host's buffer", 4, "MB", [] {
        OpenStack<uint16_t, float> stack(kBig, QX_ENCODING_FLOAT32);
        return peakMegabytes([&stack] { stack.read(); });
    });
    addFigure("gatan/open 20,000 tags", 50, "ms", [] { return measureOpen(fileOfManyTags(), bestMilliseconds); });
    addFigure("gatan/open 4 million complex pixels", 1, "ms",
              [] { return measureOpen(fileOfComplexPixels(), bestMilliseconds); });
}

} // namespace QxBench
