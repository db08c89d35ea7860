// Conversions of a whole image on one thread, each against a memcpy of the larger of its two buffers.

#include "support/Bench.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace QxBench {
namespace {

using namespace Qorvane;
using Format = QxDataFormat;
using QxTest::Bytes;

// Both axes have this length, so an image has 16,777,216 pixels: 32 MiB as 16-bit grey, 64 MiB as
// float.
constexpr uint32_t kSide = 4096;

const Format kGrey8(Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8);
const Format kGrey16(Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT16);
const Format kGreyFloat(Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT32);
const Format kGreyDouble(Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT64);
const Format kRgb(Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8);
const Format kBgr(Format::QX_PIXEL_BGR, Format::QX_ENCODING_UINT8);
const Format kRgba(Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT8);
const Format kBayer(Format::QX_PIXEL_BAYER_RG, Format::QX_ENCODING_UINT8);
const Format kYuv422(Format::QX_PIXEL_YUV422, Format::QX_ENCODING_UINT8);

/// Two buffers, each as large as the larger format needs.
struct Buffers {
    Buffers(const Format& stored, const Format& read)
        : in(QxTest::noise(std::max(stored.getNumBitsPerSample(), read.getNumBitsPerSample()) / 8 * kSide * kSide)),
          out(in.size()) {}

    // Declared before `out`, which takes its size from it while the constructor runs.
    Bytes in;
    Bytes out;
};

// Both sides write to the same output buffer. Each lambda holds a share of the buffers, so they
// live as long as either side of the race does.
Race againstMemcpy(const std::shared_ptr<Buffers>& buffers, Action conversion) {
    return {std::move(conversion),
            [buffers] { std::memcpy(buffers->out.data(), buffers->in.data(), buffers->in.size()); }};
}

void addRead(const std::string& name, double target, const Format& stored, const Format& read) {
    addRatio(name + " / memcpy", target, [stored, read] {
        const auto buffers = std::make_shared<Buffers>(stored, read);
        QxDimensionCollection axes;
        axes.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_NONE, 0, kSide - 1, 1.0});
        axes.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_NONE, 0, kSide - 1, 1.0});
        const auto image = std::make_shared<QwBufferImage>(buffers->in.data(), stored, axes);
        requireSuccess(image->setReadDataFormat(read));
        // The image got only a raw pointer to its pixels, so the action captures the buffers along
        // with it.
        return againstMemcpy(buffers, [buffers, image] { requireSuccess(image->readData(buffers->out.data())); });
    });
}

/// Converts 16-bit grey as a reader does, in bands of `bandRows` rows. (A data format cannot name a
/// byte order, so this does not go through an image.)
void addBands(const std::string& name, double target, const Format& read, bool otherByteOrder, uint32_t bandRows) {
    addRatio(name + " / memcpy", target, [=] {
        const auto buffers = std::make_shared<Buffers>(kGrey16, read);
        return againstMemcpy(buffers, [=] {
            QxBufferConversion converter;
            QxBufferInfo band(kGrey16);
            QxBufferInfo whole(read);
            // The target describes the whole image throughout, while the input describes one band
            // of it.
            band.m_width = whole.m_width = whole.m_height = kSide;
            band.m_height = bandRows;
            band.m_isBigEndian = otherByteOrder;
            whole.m_pData = buffers->out.data();
            // The offset is both the loop counter and the row of the target where the band lands.
            // `bandRows` has to divide 4096: with 3000, the second band would start at row 3000
            // and run past the end of the input.
            for (; whole.m_offsetY < kSide; whole.m_offsetY += bandRows) {
                // The input is 16-bit whatever the target is, so row 1 starts at byte 1 * 4096 * 2
                // = 8192. Where the target is float, `in` is twice as large as needed and its
                // second half is not converted.
                band.m_pData = &buffers->in[size_t{whole.m_offsetY} * kSide * sizeof(uint16_t)];
                require(converter.ConvertBuffer(&band, &whole), "the conversion was refused");
            }
        });
    });
}

} // namespace

// The baseline copies the size of the larger format. For "uint16 to float" it therefore moves 64
// MiB, while the conversion reads 32 MiB and writes 64 MiB.
void registerBenchmarks() {
    addRead("same format", 1.1, kGrey16, kGrey16);
    addRead("uint16 to float", 0.55, kGrey16, kGreyFloat);
    addBands("16-bit byte swap", 1.3, kGrey16, true, kSide);
    addRead("RGB to BGR", 0.8, kRgb, kBgr);
    addRead("RGB to RGBA", 1.3, kRgb, kRgba);
    addRead("8-bit Bayer to RGB", 3, kBayer, kRgb);
    addRead("YUV 4:2:2 to RGB", 3, kYuv422, kRgb);

    // One row a band means 4096 calls of the converter for each run, so the cost of a call counts
    // here.
    addBands("swapped uint16 to float, row by row", 1.3, kGreyFloat, true, 1);
    addRead("grey to RGB", 1.3, kGrey8, kRgb);
    addRead("double to float", 1.3, kGreyDouble, kGreyFloat);
    addRead("float to uint16", 2, kGreyFloat, kGrey16);
}

} // namespace QxBench
