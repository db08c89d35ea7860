// Drives every reader through the public interface: open, walk the metadata, read a region.

#include <Qorvane/Qorvane.h>

#include "FuzzInput.h"
#include "QxFile.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace Qorvane;
using namespace QxFuzz;
using enum QxDataFormat::QxEncodingType;
using enum QxDimension::QxDimensionType;

namespace {

/// A host looks at the size before it allocates; this one reads no more than this at a time.
constexpr unsigned long kLargestRead = 4UL << 20;
// Tried for each axis when the first choice is still too large: 300 x 300 pixels of 16 bytes need
// 1,440,000 bytes, well under the limit. Many slices can still exceed it, and read() then gives
// up.
constexpr unsigned long kLongestSide = 300;

constexpr QxDimension::QxDimensionType kAxes[] = {QX_DIM_X, QX_DIM_Y, QX_DIM_Z, QX_DIM_CHANNEL};
// A request picks by position, and the seeds rely on 2 being QX_ENCODING_UINT16, so keep the
// order.
constexpr QxDataFormat::QxEncodingType kEncodings[] = {QX_ENCODING_NONE,
                                                       QX_ENCODING_UINT8,
                                                       QX_ENCODING_UINT16,
                                                       QX_ENCODING_UINT32,
                                                       QX_ENCODING_UINT64,
                                                       QX_ENCODING_INT8,
                                                       QX_ENCODING_INT16,
                                                       QX_ENCODING_INT32,
                                                       QX_ENCODING_INT64,
                                                       QX_ENCODING_FLOAT32,
                                                       QX_ENCODING_FLOAT64,
                                                       QX_ENCODING_COMPLEX_INT32,
                                                       QX_ENCODING_COMPLEX_FLOAT32,
                                                       QX_ENCODING_COMPLEX_FLOAT64};

// Aborts so that the fuzzer records the input as a crash, in builds without assertions too.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "Broken promise: %s\n", what);
        std::abort();
    }
}

void walk(const QxInfoTag* node) {
    if (!node)
        return;
    node->getName().toUtf8();
    node->getValue().toUtf8();
    for (unsigned long i = 0; i < node->getNumChildren(); ++i) {
        // Checked here because walk() accepts null and would pass over a missing child in silence.
        require(node->getChild(i) != nullptr, "every counted child exists");
        walk(node->getChild(i));
    }
}

void describe(const QxImage& image) {
    double minimum = 0;
    double maximum = 0;
    image.getDataRange(0, minimum, maximum);
    for (const auto axis : kAxes)
        image.getDimensionPreferredReadSize(axis);
    if (const QxPalette* palette = image.getPalette()) {
        // Volatile makes the compiler keep the read of the last entry, so that a table shorter
        // than its count can be noticed.
        [[maybe_unused]] const volatile unsigned short last = palette->getValues()[palette->getNumEntries() - 1];
    }
    walk(image.getInfoTagRoot());
}

QxImageRegion chooseRegion(const QxImage& image, const Request& request, unsigned long longestSide) {
    QxImageRegion region = image.getOverallImageRegion();
    for (size_t i = 0; i < std::size(kAxes); ++i) {
        unsigned long first = 0;
        unsigned long last = 0;
        region.getRange(kAxes[i], first, last);
        // Both ends are inclusive, and each margin is capped by what is left, so at least one
        // index remains: 0 to 9 with margins 3 and 200 becomes 3 to 3.
        first += std::min<unsigned long>(request.margins[i].before, last - first);
        last -= std::min<unsigned long>(request.margins[i].after, last - first);
        if (last - first >= longestSide) { // Try both ends of a large image.
            // With 0 to 999 and a side of 300, an end margin of 0 gives 0 to 299, while 1 first
            // moves the end to 998 and then gives 699 to 998.
            if (request.margins[i].after % 2 == 0)
                last = first + longestSide - 1;
            else
                first = last - longestSide + 1;
        }
        region.setRange(kAxes[i], first, last);
    }
    return region;
}

// Zero keeps the stored value. Any other pixel type is the enum value plus one, wrapped so that it
// can also name QX_PIXEL_UNDEFINED.
QxDataFormat chooseFormat(const QxDataFormat& stored, const Request& request) {
    const auto pixelType =
        static_cast<QxDataFormat::QxPixelType>((request.pixelType - 1) % (QxDataFormat::QX_PIXEL_UNDEFINED + 1));
    return {request.pixelType == 0 ? stored.getPixelType() : pixelType,
            request.encoding == 0 ? stored.getEncodingType() : kEncodings[request.encoding % std::size(kEncodings)]};
}

void read(QxImage& image, const Request& request) {
    // Refusals are ignored here, since odd requests are expected; the buffer size is asked for
    // afterwards because it depends on both settings.
    image.setReadDataFormat(chooseFormat(image.getDataFormat(), request));
    image.setImageRegion(chooseRegion(image, request, kLargestRead));
    if (image.getReadBufferSize() > kLargestRead)
        image.setImageRegion(chooseRegion(image, request, kLongestSide));
    const unsigned long size = image.getReadBufferSize();
    if (size > kLargestRead)
        return;

    // Two reads into different backgrounds show bytes that were left out or came from nowhere.
    const auto first = std::make_unique<unsigned char[]>(size);
    const auto second = std::make_unique<unsigned char[]>(size);
    // make_unique cleared the first buffer, so an unwritten byte is 0x00 there and 0xFF here.
    std::memset(second.get(), 0xFF, size);
    const QxError result = image.readData(first.get());
    // Damaged data may fail to read; the promises below bind a successful read.
    if (result != QX_ERROR_NONE)
        return;
    require(image.readData(second.get()) == QX_ERROR_NONE, "a read can be repeated");
    require(std::memcmp(first.get(), second.get(), size) == 0, "a successful read decides every byte");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    require(init(), "the library starts");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(Request))
        return 0;
    // Request is 12 single bytes and thus has no padding: of 100 input bytes, 88 are the file.
    const size_t fileSize = size - sizeof(Request);
    Request request{};
    std::memcpy(&request, data + fileSize, sizeof request);

    static const QxTest::ScratchDirectory scratch;
    const int route = request.route % kNumRoutes;
    const char* const name = route == kMrcPath ? "input.mrc" : route == kJpeg2000Path ? "input.jp2" : "input";
    const std::string path = scratch.write(name, {data, data + fileSize});
    // Declared before the reader and so destroyed after it, because the stream must stay open
    // until the reader is closed.
    const QxFileHandle stream(route == kStream ? std::fopen(path.c_str(), "rb") : nullptr);

    QrImageReader reader;
    if ((stream ? reader.open(stream.get()) : reader.open(path.c_str())) != QX_ERROR_NONE)
        return 0;
    walk(reader.getFileInfoTagRoot());
    // The maximum avoids a remainder by zero for a file without images.
    if (QxImage* image = reader.getImage(request.image % std::max(reader.getNumImages(), 1UL))) {
        describe(*image);
        read(*image, request);
    }
    require(reader.close() == QX_ERROR_NONE, "an open file closes");
    return 0;
}
