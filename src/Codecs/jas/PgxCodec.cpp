// One grey component behind a line such as "PG ML + 12 640 480": byte order, sign, precision, size.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasColour.h"
#include "Codecs/jas/JasRawSamples.h"
#include "Codecs/jas/JasText.h"

#include <string>

namespace Qorvane::Jas {
namespace {

// The highest precision readShape accepts. A sample of this many bits, signed or not, still fits
// an int32_t.
constexpr int64_t kMostBitsRead = 31;

std::optional<std::endian> readByteOrder(jas_stream_t& stream) {
    const int first = readVisibleCharacter(stream);
    const int second = stream.get();
    if (first == 'M' && second == 'L')
        return std::endian::big;
    if (first == 'L' && second == 'M')
        return std::endian::little;
    return std::nullopt;
}

/// The sign may stand alone, be joined to the precision, or be missing.
std::optional<jas_image_cmptparm_t> readShape(jas_stream_t& stream) {
    // The first visible character is either the sign or already the first digit, and finishInteger
    // is handed whichever character begins the number. So "+ 12", "+12" and "12" all give a
    // precision of 12, and only a minus makes the samples signed.
    const int first = readVisibleCharacter(stream);
    const bool hasSign = first == '+' || first == '-';
    const int64_t precision = finishInteger(stream, hasSign ? readVisibleCharacter(stream) : first).value_or(0);
    // A precision that cannot be read has become 0 above and is refused here too.
    if (precision < 1 || precision > kMostBitsRead)
        return std::nullopt;
    const uint32_t width = readPositiveInteger(stream);
    const uint32_t height = readPositiveInteger(stream);
    return jas_image_cmptparm_t{width, height, static_cast<unsigned>(precision), first == '-'};
}

} // namespace

JasImagePtr decodePgx(jas_stream_t& stream) {
    if (stream.get() != 'P' || stream.get() != 'G')
        return nullptr;
    const std::optional<std::endian> order = readByteOrder(stream);
    const std::optional<jas_image_cmptparm_t> shape = readShape(stream);
    // Both parts must have parsed, because readRawImage needs the shape to know how much to read
    // and the order to interpret it.
    return order && shape ? readRawImage(stream, *shape, 1, *order) : nullptr;
}

bool encodePgx(const jas_image_t& image, jas_stream_t& stream, const Options&) {
    const jas_image_cmptparm_t& shape = image.component(0);
    if (image.colourSpace() != JasColourSpace::Grey || image.numComponents() != 1 || shape.precision > kMostRawBits)
        return false;
    stream.write(shape.isSigned ? "PG ML - " : "PG ML + ");
    // The line ends in a single newline and the samples follow at once. It begins with ML, which
    // readByteOrder takes for big-endian, so the samples must go out in that order.
    stream.write(std::to_string(shape.precision) + ' ' + std::to_string(shape.width) + ' ' +
                 std::to_string(shape.height) + '\n');
    writeRawSamples(stream, shape, {image.pixels(), image.rowBytes() * shape.height});
    return true;
}

} // namespace Qorvane::Jas
