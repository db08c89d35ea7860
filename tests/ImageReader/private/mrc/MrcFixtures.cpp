/*
 * Builds MRC files in memory for the tests, either around given samples or filled with noise.
 * mrcHeader lays out the main header from an MrcStack, and both mrcFile and makeSample put the
 * extended header and the samples behind it. mrcSamples names a set of such files that varies
 * mode, byte order, flavour and extended header.
 */
#include "ImageReader/private/mrc/MrcFixtures.h"

#include <algorithm>

namespace QxTest {
namespace {

SampleFile makeSample(std::string name, const MrcStack& stack) {
    // Modes 0 and 2 take 1 and 4 bytes a sample, the other modes used here 2.
    const size_t sampleBytes = stack.mode == 0 ? 1 : (stack.mode == 2 ? 4 : 2);
    Bytes bytes = mrcHeader(stack);
    // The noise fills the extended header as well as the samples: 81 + 2 * 4 * 7 = 137 bytes for
    // the foreign one below.
    appendBytes(bytes, noise(stack.next + sampleBytes * stack.nx * stack.ny * stack.nz));
    return {std::move(name), std::move(bytes)};
}

} // namespace

void putText(Bytes& bytes, size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), &bytes.at(offset));
}

Bytes mrcHeader(const MrcStack& stack) {
    Bytes bytes(kMrcHeaderSize);
    put(bytes, 0, stack.nx, stack.order);
    put(bytes, 4, stack.ny, stack.order);
    put(bytes, 8, stack.nz, stack.order);
    put(bytes, 12, stack.mode, stack.order);
    put(bytes, 92, stack.next, stack.order);

    const bool is2014 = stack.flavour == MrcFlavour::k2014;
    const bool isBigEndian = stack.order == std::endian::big;
    if (is2014)
        put<int32_t>(bytes, 108, 20140, stack.order);
    // The reader reverses each four-byte word of a big-endian header, text included, so the mark
    // is stored backwards: 1KYV turns into VYK1.
    if (stack.isVyk && is2014)
        putText(bytes, 104, isBigEndian ? "1KYV" : "VYK1");
    else if (stack.isVyk)
        putText(bytes, 224, isBigEndian ? " kyV" : "Vyk ");
    return bytes;
}

Bytes mrcFile(const MrcStack& stack, const Bytes& samples) {
    Bytes bytes = mrcHeader(stack);
    // A negative size stays in the header as it is but adds no bytes here.
    bytes.resize(kMrcHeaderSize + std::max(stack.next, 0));
    appendBytes(bytes, samples);
    return bytes;
}

std::vector<SampleFile> mrcSamples() {
    constexpr auto k2000 = MrcFlavour::k2000;
    constexpr auto kBig = std::endian::big;
    return {
        makeSample("int8.mrc", {.nx = 7, .ny = 5, .nz = 2, .mode = 0}),
        makeSample("int16.mrc", {.nx = 9, .ny = 4, .nz = 3, .mode = 1}),
        makeSample("float.mrc", {.nx = 5, .ny = 6, .mode = 2}),
        makeSample("uint16.mrc", {.nx = 33, .ny = 17}),
        makeSample("float-big-endian.mrc", {.nx = 5, .ny = 3, .nz = 2, .mode = 2, .order = kBig}),
        makeSample("foreign-extended-header.mrc", {.nx = 4, .ny = 7, .next = 81}),
        makeSample("vyk.mrc", {.nx = 6, .ny = 5, .nz = 2, .mode = 1, .next = 2 * 768, .isVyk = true}),
        makeSample("vyk-big-endian.mrc", {.order = kBig, .next = 768, .isVyk = true}),
        makeSample("2000-int8.ali", {.nx = 11, .ny = 3, .nz = 2, .mode = 0, .flavour = k2000}),
        makeSample("2000-float.rec", {.nx = 3, .ny = 9, .mode = 2, .flavour = k2000}),
        makeSample("2000-big-endian.mrc", {.nx = 7, .ny = 4, .mode = 5, .flavour = k2000, .order = kBig}),
        makeSample("2000-vyk.mrc", {.nz = 2, .flavour = k2000, .next = vykHeaderSize(k2000, 2), .isVyk = true}),
    };
}

} // namespace QxTest
