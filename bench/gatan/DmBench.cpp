/*
 * Measures how fast DM3 and DM4 files are opened and read, mostly as a ratio to plain reads of the
 * same stored bytes. Each stack or image is filled with a 16-bit counter, written to a scratch
 * file and searched for its first pixels, which gives the offset that the plain reads and the
 * buffer placement need. The classes that hold an open file offer the reader's way and the plain
 * way side by side, so one race can run both. Whole stacks are read into a buffer placed to match
 * the file, the sweeps into the slowest placement over a page. The remaining figures cover the
 * memory of a converting read and the time to open files with many tags or many pixels.
 */
#include "ImageReader/private/gatan/DmFixtures.h"
#include "support/Bench.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;
using enum QxDataFormat::QxEncodingType;

constexpr uint32_t kSide = 2048;
constexpr uint32_t kSlices = 8;
// 33,554,432 pixels, which is 512 times 65536, so a 16-bit counter ends exactly on 65535.
constexpr size_t kPixels = size_t{kSide} * kSide * kSlices;

/// Where the stored pixels of a stack begin in its file.
template <class Stored>
uint64_t findPixels(const Bytes& file, const std::vector<Stored>& pixels, std::endian order) {
    // Sixty-four pixels of the counter, in the byte order of the file, serve as the search
    // pattern. The first match counts, so nothing ahead of the pixels may hold the same bytes.
    const Bytes first = toBytes(std::vector<Stored>(pixels.begin(), pixels.begin() + 64), order);
    const auto found = std::search(file.begin(), file.end(), first.begin(), first.end());
    require(found != file.end(), "the file holds the pixels");
    return static_cast<uint64_t>(found - file.begin());
}

/// An open file with a stack of `Stored` pixels, and a buffer for them as `Delivered`, placed well: at
/// the page offset of the stored pixels in the file.
template <class Stored, class Delivered>
class OpenStack {
public:
    static constexpr size_t kStoredBytes = kPixels * sizeof(Stored);
    static constexpr size_t kBytes = kPixels * sizeof(Delivered); ///< What the reader delivers.

    // The buffer is sized for the larger of the two types, because `read` fills it with delivered
    // pixels and `readPlainly` with stored ones.
    OpenStack(DmFlavour flavour, QxDataFormat::QxEncodingType encoding)
        : m_path(writeStack(flavour)), m_buffer(kPixels * std::max(sizeof(Stored), sizeof(Delivered)), m_offset, 0) {
        requireSuccess(m_reader.open(m_path.c_str()));
        requireSuccess(m_reader.getImage(0)->setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, encoding}));
    }

    void read() { read(m_buffer.data()); }

    void read(unsigned char* buffer) {
        requireSuccess(m_reader.getImage(0)->readData(buffer));
        // Checks the last pixel but one. Its index is 33,554,430, which the 16-bit counter wraps
        // to 65534.
        const auto last = loadUnaligned<Delivered>(&buffer[(kPixels - 2) * sizeof(Delivered)]);
        require(last == Delivered{65534}, "the pixels are right");
    }

    /// The same bytes from their own offset into the same buffer.
    void readPlainly() { plainRead(m_path, m_offset, m_buffer.data(), kStoredBytes); }

    uint64_t getOffset() const { return m_offset; }

private:
    // Besides returning the path, this sets `m_offset`, on which the buffer's placement depends.
    std::string writeStack(DmFlavour flavour) {
        std::vector<Stored> pixels(kPixels);
        for (size_t i = 0; i < kPixels; ++i)
            pixels[i] = static_cast<uint16_t>(i);
        const uint32_t dataType = std::is_floating_point_v<Stored> ? 2 : 10;
        const DmTag image = dmImage(dataType, {kSide, kSide, kSlices}, dmArray("Data", pixels));
        const Bytes file = dmImageFile(flavour, {image});
        m_offset = findPixels(file, pixels, flavour.order);
        return m_directory.write("stack.dm" + std::to_string(flavour.version), file);
    }

    ScratchDirectory m_directory;
    // The order of these members matters. Initializing `m_path` runs `writeStack`, which needs the
    // directory and sets this offset. Declared after `m_path`, the offset would be reset to 0, and
    // `m_buffer` has to come later still because it reads it.
    uint64_t m_offset = 0;
    std::string m_path;
    PlacedBuffer m_buffer;
    QrImageReader m_reader;
};

/// Reader and baseline fill the same well-placed buffer.
template <class Stored, class Delivered>
void addWholeStack(const std::string& name, double target, std::endian order, QxDataFormat::QxEncodingType encoding) {
    addRatio("gatan/" + name + " / plain read, well placed", target, [=] {
        const auto stack = std::make_shared<OpenStack<Stored, Delivered>>(DmFlavour{4, order}, encoding);
        return Race{[stack] { stack->read(); }, [stack] { stack->readPlainly(); }};
    });
}

/// The host's buffer at its slowest placement over a page against a plain read into a well-placed one.
template <class Subject>
void addSlowestPlacement(const std::string& name, std::function<std::shared_ptr<Subject>()> open) {
    // The subject has to offer `kBytes`, `getOffset`, `readPlainly` and a `read` into a given
    // destination. Its type must be spelled out by the caller, since it cannot be deduced from a
    // lambda.
    addRatio(name, 1.3, [name, open] {
        const std::shared_ptr<Subject> subject = open();
        return raceAtSlowestPlacement(
            name, [subject](unsigned char* destination) { subject->read(destination); }, Subject::kBytes,
            subject->getOffset(), [subject] { subject->readPlainly(); });
    });
}

void addStoredStackSweep(int version) {
    using Stack = OpenStack<uint16_t, uint16_t>;
    addSlowestPlacement<Stack>(
        "gatan/DM" + std::to_string(version) + " uint16 as stored, slowest placement / plain read, well placed",
        [version] {
            return std::make_shared<Stack>(DmFlavour{version, std::endian::little}, QX_ENCODING_UINT16);
        });
}

/// The left half of an image whose rows of 16 KiB are stored one after the other, read row by row.
class OpenHalfRows {
public:
    static constexpr uint32_t kWidth = 8192;
    static constexpr uint32_t kHeight = 2048;
    // Half a row is 4096 pixels of two bytes, which gives 8192 bytes, the same number as the
    // pixels in a whole row.
    static constexpr size_t kRowBytes = kWidth;
    static constexpr size_t kBytes = kRowBytes * kHeight;

    // `writeImage` runs while the buffer is initialized and sets the path and offset, so both must
    // be declared before `m_buffer`.
    OpenHalfRows() : m_buffer(kBytes, writeImage(), 0) {
        requireSuccess(m_reader.open(m_path.c_str()));
        QxImage& image = *m_reader.getImage(0);
        QxImageRegion region = image.getOverallImageRegion();
        region.setRange(QxDimension::QX_DIM_X, 0, kWidth / 2 - 1);
        requireSuccess(image.setImageRegion(region));
        // The plain reads use this descriptor of their own, so they don't open the file for each
        // run.
        m_descriptor = open(m_path.c_str(), O_RDONLY);
        require(m_descriptor >= 0, "the file opens");
    }

    ~OpenHalfRows() { close(m_descriptor); }

    void read(unsigned char* buffer) {
        requireSuccess(m_reader.getImage(0)->readData(buffer));
        // The expected value wraps to 16 bits: 2047 * 8192 + 4095 leaves 61439.
        require(loadUnaligned<uint16_t>(&buffer[kBytes - 2]) == uint16_t((kHeight - 1) * kWidth + kWidth / 2 - 1),
                "the pixels are right");
    }

    /// The same rows from their own offsets into a well-placed buffer.
    void readPlainly() {
        for (size_t row = 0; row < kHeight; ++row) {
            // Stored rows lie twice as far apart as delivered ones: row 1 is read from 16384 bytes
            // past the first pixel and goes to byte 8192 of the buffer.
            const auto offset = static_cast<off_t>(m_offset + row * 2 * kRowBytes);
            require(pread(m_descriptor, m_buffer.data() + row * kRowBytes, kRowBytes, offset) == kRowBytes,
                    "the file holds the row");
        }
    }

    uint64_t getOffset() const { return m_offset; }

private:
    uint64_t writeImage() {
        std::vector<uint16_t> pixels(size_t{kWidth} * kHeight);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>(i);
        const Bytes file = dmImageFile({}, {dmImage(10, {kWidth, kHeight}, dmArray("Data", pixels))});
        m_path = m_directory.write("rows.dm4", file);
        // The search assumes that the default flavour used above stores its pixels in
        // little-endian order.
        m_offset = findPixels(file, pixels, std::endian::little);
        return m_offset;
    }

    ScratchDirectory m_directory;
    std::string m_path;
    uint64_t m_offset = 0;
    PlacedBuffer m_buffer;
    QrImageReader m_reader;
    int m_descriptor = -1;
};

void addHalfRowsSweep() {
    addSlowestPlacement<OpenHalfRows>(
        "gatan/DM4 rows of 8 KiB, 16 KiB apart, slowest placement / plain reads, well placed",
        [] { return std::make_shared<OpenHalfRows>(); });
}

/// Measures opening the file and getting its image, which builds both metadata trees.
double measureOpen(const Bytes& file, double (*measure)(const Action&)) {
    // The file is written before the measurement, and the directory stays alive until it ends.
    // Each run makes a new reader, so nothing is kept from the run before.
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
    // Cycles through the kinds of tag except the last one, which the modulus leaves out.
    for (size_t i = 0; i < 100; ++i)
        hundred.push_back(kinds[i % (kinds.size() - 1)]);
    // The 200 groups of 100 tags make 20,000. These two layers of groups and the eight that the
    // loop adds give the depth of ten.
    DmTag tags = dmGroup("Tags", std::vector(200, dmGroup("Hundred", hundred)));
    for (int level = 2; level < 10; ++level)
        tags = dmGroup("Level", {tags});
    // The image with its single pixel is there so that `getImage(0)` finds one when the file is
    // measured.
    return dmFile({}, {tags, dmGroup("ImageList", {dmImage(6, {1}, dmArray<uint8_t>("Data", {1}))})});
}

Bytes fileOfComplexPixels() {
    // Two floats for each of 4,194,304 pixels, so 32 MiB of data that `measureOpen` does not ask
    // for.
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
    addWholeStack<uint16_t, float>("big-endian uint16 as float32", 2, kBig, QX_ENCODING_FLOAT32);
    addWholeStack<float, float>("big-endian float32 as float32", 2, kBig, QX_ENCODING_FLOAT32);
    addStoredStackSweep(4);
    addStoredStackSweep(3);
    addHalfRowsSweep();

    addFigure("gatan/memory of a read beyond the host's buffer", 4, "MB", [] {
        // The stack, with its file and its buffer, is made before the measurement, so that just
        // the read itself runs within it.
        OpenStack<uint16_t, float> stack({4, kBig}, QX_ENCODING_FLOAT32);
        return peakMegabytes([&stack] { stack.read(); });
    });
    addFigure("gatan/open 20,000 tags", 50, "ms", [] { return measureOpen(fileOfManyTags(), bestMilliseconds); });
    addFigure("gatan/open 4 million complex pixels", 1, "ms",
              [] { return measureOpen(fileOfComplexPixels(), bestMilliseconds); });
}

} // namespace QxBench
