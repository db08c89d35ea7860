// The portable bitmap, grey map and pixel map: P1 to P3 as text, P4 to P6 in binary. A negative
// maximum value announces signed samples.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasColour.h"
#include "Codecs/jas/JasRawSamples.h"
#include "Codecs/jas/JasText.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <string>

namespace Qorvane::Jas {
namespace {

// Counts the characters of a text line without its newline.
constexpr size_t kLongestLine = 79;

struct Header {
    bool isText;
    bool isBitmap;
    size_t numComponents;
    jas_image_cmptparm_t shape;
};

std::optional<Header> readHeader(jas_stream_t& stream) {
    // Without the leading P the kind becomes 0, which the range check below refuses together with
    // any character outside 1 to 6.
    const int kind = stream.get() == 'P' ? stream.get() - '0' : 0;
    if (kind < 1 || kind > 6)
        return std::nullopt;
    // The kinds repeat in threes: 1 and 4 are bitmaps, 2 and 5 grey maps, 3 and 6 pixel maps. Kind
    // 6, for example, is binary, and 6 % 3 == 0 gives it three components.
    Header header{kind <= 3, kind % 3 == 1, kind % 3 == 0 ? 3U : 1U, {}};
    header.shape.width = readPositiveInteger(stream);
    header.shape.height = readPositiveInteger(stream);
    // A bitmap has no maximum in its header, so nothing may be read for it here; the next
    // characters already belong to the samples. For the other kinds an unreadable maximum becomes
    // 0, which ends as precision 0 and is refused.
    const int64_t maximum = header.isBitmap ? 1 : readInteger(stream).value_or(0);
    header.shape.isSigned = maximum < 0;
    // The precision is the number of bits in the magnitude: 255 gives 8, 256 gives 9, and -255
    // gives 8 with signed samples.
    header.shape.precision = static_cast<unsigned>(std::bit_width(static_cast<uint64_t>(std::abs(maximum))));
    if (header.shape.precision == 0 || header.shape.precision > kMostRawBits)
        return std::nullopt;
    return header;
}

/// Calls `action` with the value of each of the samples, which are held as in an image of that shape.
template <class Action>
void forEachValue(const jas_image_cmptparm_t& shape, std::span<const unsigned char> samples, Action action) {
    // The visitor passes a value of the sample type, of which only the type matters: it sets both
    // the step through the bytes and the width of each load. The span must therefore hold whole
    // samples.
    shape.sampleType().visit([&](auto t) {
        for (size_t offset = 0; offset < samples.size(); offset += sizeof t)
            action(static_cast<int64_t>(loadUnaligned<decltype(t)>(&samples[offset])));
    });
}

bool hasNegativeSample(ColourRows& rows) {
    bool found = false;
    // Unsigned rows are never fetched, and the search ends with the first row that has a negative
    // value.
    for (size_t y = 0; rows.shape().isSigned && !found && y < rows.shape().height; ++y)
        forEachValue(rows.shape(), rows.row(y), [&](int64_t value) { found |= value < 0; });
    return found;
}

/// The digits of a bitmap need nothing between them.
std::optional<int64_t> readDigit(jas_stream_t& stream) {
    // Takes one digit at a time, so "0110" yields four samples where readInteger would see one
    // number.
    const int c = readVisibleCharacter(stream);
    return isDigit(c) ? std::optional(c - '0') : std::nullopt;
}

template <class T>
bool readTextSamples(jas_stream_t& stream, const Header& header, unsigned char* samples) {
    for (uint64_t i = 0; i < header.shape.sampleCount() * header.numComponents; ++i) {
        const std::optional<int64_t> value = header.isBitmap ? readDigit(stream) : readInteger(stream);
        // The check comes before the cast to T, so no value is silently cut to fit. One bad or
        // missing number fails the whole image.
        if (!value || !header.shape.canHold(*value))
            return false;
        storeUnaligned(samples + i * sizeof(T), static_cast<T>(*value));
    }
    return true;
}

JasImagePtr readText(jas_stream_t& stream, const Header& header) {
    // Each sample takes at least one character, so a stream with fewer bytes left than samples
    // cannot be complete. A P3 of 1000 x 1000 needs at least 3,000,000. Testing this first avoids
    // allocating an image on the word of the header alone, and a product that overflows saturates
    // and so fails as well.
    if (saturatedProduct({header.shape.sampleCount(), header.numComponents}) > stream.remaining())
        return nullptr;
    JasImagePtr image = createColourImage(header.shape, header.numComponents);
    // Picks the instance of readTextSamples for the stored sample type once, so that the loop over
    // the samples need not choose again.
    const auto read = header.shape.sampleType().visit([](auto t) { return &readTextSamples<decltype(t)>; });
    return image && read(stream, header, image->pixels()) ? std::move(image) : nullptr;
}

JasImagePtr readBinary(jas_stream_t& stream, const Header& header) {
    // Rows of a binary bitmap are padded to whole bytes only: 10 pixels take 2 bytes.
    if (header.isBitmap)
        return readPackedImage(stream, header.shape, 1);
    JasImagePtr image = readRawImage(stream, header.shape, header.numComponents, std::endian::big);
    // Writers do not agree on the bits of a negative sample, so its value cannot be known.
    std::optional<ColourRows> rows = image ? ColourRows::of(*image) : std::nullopt;
    return rows && !hasNegativeSample(*rows) ? std::move(image) : nullptr;
}

/// In a bitmap 1 is black.
void invert(jas_image_t& bitmap) {
    // Relies on a bitmap having one component of one byte per sample, with the value 0 or 1, so
    // that flipping the lowest bit swaps black and white.
    for (unsigned char& sample : std::span(bitmap.pixels(), bitmap.component(0).sampleCount()))
        sample ^= 1;
}

void writeHeader(jas_stream_t& stream, const ColourRows& rows, bool isText) {
    const jas_image_cmptparm_t& shape = rows.shape();
    // Writes the largest value of the precision, so that readHeader gets the same precision back:
    // 8 bits give 255, or -255 when signed, and both have a bit width of 8.
    const int maximum = (1 << shape.precision) - 1;
    if (isText)
        stream.write(rows.isGrey() ? "P2\n" : "P3\n");
    else
        stream.write(rows.isGrey() ? "P5\n" : "P6\n");
    stream.write(std::to_string(shape.width) + ' ' + std::to_string(shape.height) + '\n');
    stream.write(std::to_string(shape.isSigned ? -maximum : maximum) + '\n');
}

void writeTextRow(jas_stream_t& stream, const jas_image_cmptparm_t& shape, std::span<const unsigned char> samples) {
    std::string line;
    forEachValue(shape, samples, [&](int64_t value) {
        // The separating space is part of the word, so it counts towards the line limit.
        const std::string word = std::string(line.empty() ? 0 : 1, ' ').append(std::to_string(value));
        if (line.size() + word.size() > kLongestLine) {
            stream.write(line + '\n');
            line.clear();
        }
        line += word;
    });
    // Writes what is left in the line, so that the next image row starts on a line of its own.
    stream.write(line + '\n');
}

} // namespace

JasImagePtr decodePnm(jas_stream_t& stream) {
    const std::optional<Header> header = readHeader(stream);
    if (!header)
        return nullptr;
    JasImagePtr image = header->isText ? readText(stream, *header) : readBinary(stream, *header);
    // Both readers leave the bits as the file has them, so the inversion is done once here for
    // text and binary alike.
    if (image && header->isBitmap)
        invert(*image);
    return image;
}

bool encodePnm(const jas_image_t& image, jas_stream_t& stream, const Options& options) {
    std::optional<ColourRows> rows = ColourRows::of(image);
    if (!rows || rows->shape().precision > kMostRawBits || !options.isWellFormed())
        return false;
    // Only text carries negative samples.
    const bool isText = options.has("text") || hasNegativeSample(*rows);
    // The search for negative samples has to be over by now, since the header's first line already
    // commits to text or binary.
    writeHeader(stream, *rows, isText);
    const auto writeRow = isText ? writeTextRow : writeRawSamples;
    for (size_t y = 0; y < rows->shape().height; ++y)
        writeRow(stream, rows->shape(), rows->row(y));
    return true;
}

} // namespace Qorvane::Jas
