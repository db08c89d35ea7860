/*
 * Reads the main header, finds out its byte order and flavour, and answers questions about the
 * pixels and where the sections lie. The constructor fills rawHeader, puts it in little-endian
 * order and parses headerMap from it with the layout tables. After that the two are separate: the
 * general getters read the map, while the accessors for tilt angles, labels and other texts work
 * on the raw bytes.
 */
#include "ImageReader/private/mrc/QxMrcMainMetaInfo.h"

#include "QxCheckedMath.h"
#include "QxFile.h"

#include <tuple>

namespace Qorvane {
namespace {

using namespace MrcLayout;

// These offsets serve the reads that come before headerMap exists, when byte order and flavour are
// still being settled.
constexpr size_t kNxOffset = offsetOf(kMainHeaderShared, "nx");
constexpr size_t kNyOffset = offsetOf(kMainHeaderShared, "ny");
constexpr size_t kNzOffset = offsetOf(kMainHeaderShared, "nz");
constexpr size_t kVersionOffset = offsetOf(kMainHeader2014, "nVersion");

constexpr size_t kTiltAnglesOffset = offsetOf(kMainHeader2000, "tiltAngles");
constexpr unsigned int kNumTiltAngles = 6;

constexpr size_t kLabelsOffset = offsetOf(kMainHeaderShared, "data");
constexpr size_t kLabelWidth = sizeof(QxMrcLabels::value_type);
constexpr unsigned int kNumLabels = std::tuple_size_v<QxMrcLabels>;

constexpr size_t kExtraOffset = offsetOf(kMainHeader2000, "extra");
constexpr size_t kExtraWidth = 30;

constexpr size_t kExtTypeOffset = offsetOf(kMainHeader2014, "extType");
constexpr size_t kExtTypeWidth = 4;

QxMrcMode describeMode(int mode) {
    switch (mode) {
    case 0:
        return {1, QxDataFormat::QX_ENCODING_INT8, true};
    case 1:
    case 5:
        return {2, QxDataFormat::QX_ENCODING_INT16, true};
    case 2:
        return {4, QxDataFormat::QX_ENCODING_FLOAT32, true};
    case 3: // Pairs of 16-bit integers.
        // The size is the true one, a pair's 4 bytes, so that the positions of sections come out
        // right although the samples are not readable.
        return {4, QxDataFormat::QX_ENCODING_INT16, false};
    case 4: // Pairs of floats.
        return {8, QxDataFormat::QX_ENCODING_INT16, false};
    case 6:
        return {2, QxDataFormat::QX_ENCODING_UINT16, true};
    default:
        return {2, QxDataFormat::QX_ENCODING_INT16, false};
    }
}

bool isPlausibleExtent(int extent) {
    // An extent from 1 to 65535 falls outside this range when its bytes are reversed: 512
    // (0x00000200) becomes 131072 (0x00020000). Zero looks the same in both orders.
    return extent >= 0 && extent <= 0xFFFF;
}

} // namespace

QxMrcMainMetaInfo::QxMrcMainMetaInfo(FILE* file) {
    // An empty file leaves all zeros, which pass as a little-endian header of the 2000 flavour
    // with no pixels.
    std::ignore = readAt(file, 0, rawHeader.data(), rawHeader.size());
    setStandardHeader();
}

void QxMrcMainMetaInfo::setStandardHeader() {
    // The order matters: the byte order is judged on the bytes as stored, the version is legible
    // only after the reversal, and the version picks the table to parse with.
    endiannessReversed = looksByteSwapped();
    if (endiannessReversed)
        reverseEndianness(rawHeader.data(), kMainHeaderSize);

    mrc2014 = hasVersion2014();
    headerMap = parse<QxMrcHeaderValue>(kMainHeaderShared, rawHeader);
    if (mrc2014) {
        headerMap.merge(parse<QxMrcHeaderValue>(kMainHeader2014, rawHeader));
        vykFlavour = getExtType2014() == "VYK1";
    } else {
        headerMap.merge(parse<QxMrcHeaderValue>(kMainHeader2000, rawHeader));
        vykFlavour = getLabel(0).starts_with("Vyk");
    }
}

// The extents tell the byte order, as the machine stamp cannot be relied on.
bool QxMrcMainMetaInfo::looksByteSwapped() const {
    if (!isPlausibleExtent(getRawInteger(kNxOffset)) || !isPlausibleExtent(getRawInteger(kNyOffset)))
        return true;
    // Stacks do grow beyond 65535 sections. A version that is legible as it stands vouches for one.
    const int nz = getRawInteger(kNzOffset);
    // With version 20140, an nz of 100000 is taken as it stands; without a version it counts as a
    // sign of reversed bytes. A negative nz is never a long stack.
    const bool isLongStack = nz > 0 && hasVersion2014();
    return !isPlausibleExtent(nz) && !isLongStack;
}

bool QxMrcMainMetaInfo::hasVersion2014() const {
    const int version = getRawInteger(kVersionOffset);
    return version >= 20140 && version <= 20149;
}

int QxMrcMainMetaInfo::getInteger(std::string_view key) const {
    // A key that the flavour lacks makes at() throw, and a field of another type makes get()
    // throw.
    return std::get<int32_t>(headerMap.at(key));
}

float QxMrcMainMetaInfo::getFloat(std::string_view key) const {
    return std::get<float>(headerMap.at(key));
}

QxMrcMode QxMrcMainMetaInfo::getMode() const {
    return describeMode(getInteger("mode"));
}

int QxMrcMainMetaInfo::byteDepthFromMode(int mode) const {
    return describeMode(mode).bytesPerPixel;
}

int64_t QxMrcMainMetaInfo::imageBytePositionInFile(int z) const {
    constexpr int64_t kNowhere = -1;
    const int nx = getInteger("nx");
    const int ny = getInteger("ny");
    // Negative values must go before the casts below, which would turn them into huge unsigned
    // ones.
    if (z < 0 || nx < 0 || ny < 0)
        return kNowhere;

    const int pixelBytes = byteDepthFromMode(getInteger("mode"));
    const auto earlierSections = checkedProduct({static_cast<uint64_t>(z), static_cast<uint64_t>(nx),
                                                 static_cast<uint64_t>(ny), static_cast<uint64_t>(pixelBytes)});
    // Widened before the addition, as 1024 plus a large "next" can exceed 32 bits.
    const int64_t firstSection = int64_t{kMainHeaderSize} + getInteger("next");
    int64_t position = 0;
    // For z = 2, 512 x 512 pixels of mode 1 and no extended header, this gives 1024 + 2 * 512 *
    // 512 * 2 = 1049600.
    if (!earlierSections || __builtin_add_overflow(firstSection, *earlierSections, &position))
        return kNowhere;
    return position;
}

void QxMrcMainMetaInfo::reverseEndianness(void* buffer, long length) {
    constexpr long kWordSize = 4;
    auto* word = static_cast<unsigned char*>(buffer);
    // Up to three bytes after the last whole word stay as they are.
    for (; length >= kWordSize; length -= kWordSize, word += kWordSize)
        std::reverse(word, word + kWordSize);
}

float QxMrcMainMetaInfo::getTiltAngle(unsigned int i) const {
    return i < kNumTiltAngles ? load<float>(&rawHeader[kTiltAnglesOffset + i * sizeof(float)]) : 0.0F;
}

void QxMrcMainMetaInfo::setTiltAngle(unsigned int i, float value) {
    // The angle in headerMap keeps the value that was parsed.
    if (i < kNumTiltAngles)
        storeUnaligned(&rawHeader[kTiltAnglesOffset + i * sizeof(float)], value, std::endian::little);
}

std::string QxMrcMainMetaInfo::getLabel(unsigned int i) const {
    return i < kNumLabels ? getRawText(kLabelsOffset + i * kLabelWidth, kLabelWidth) : std::string();
}

void QxMrcMainMetaInfo::setLabel(unsigned int i, const std::string& text) {
    if (i < kNumLabels)
        setRawText(kLabelsOffset + i * kLabelWidth, kLabelWidth, text);
}

std::string QxMrcMainMetaInfo::getExtra() const {
    return getRawText(kExtraOffset, kExtraWidth);
}

void QxMrcMainMetaInfo::setExtra(const std::string& text) {
    setRawText(kExtraOffset, kExtraWidth, text);
}

std::string QxMrcMainMetaInfo::getExtType2014() const {
    return getRawText(kExtTypeOffset, kExtTypeWidth);
}

int QxMrcMainMetaInfo::getRawInteger(size_t offset) const {
    return load<int32_t>(&rawHeader[offset]);
}

std::string QxMrcMainMetaInfo::getRawText(size_t offset, size_t width) const {
    const unsigned char* const field = &rawHeader[offset];
    // NULs and padding are part of the answer, so a comparison must allow for the full width, as
    // starts_with does for the 80 characters of a label.
    return {field, field + width};
}

void QxMrcMainMetaInfo::setRawText(size_t offset, size_t width, const std::string& text) {
    std::copy_n(text.begin(), std::min(text.size(), width), &rawHeader[offset]);
}

} // namespace Qorvane
