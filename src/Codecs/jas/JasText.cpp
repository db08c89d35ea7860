/*
 * Reads integers from text headers one character at a time, without putting any back. For this
 * reason finishInteger takes a first character that is already read, and stops right after the
 * white space behind the number, where binary data may begin.
 */
#include "Codecs/jas/JasText.h"

#include <algorithm>

namespace Qorvane::Jas {
namespace {

/// The next character; a comment counts as the line end that closes it.
int readCharacter(jas_stream_t& stream) {
    int c = stream.get();
    if (c == '#') {
        while (c != '\n' && c != '\r' && c != EOF)
            c = stream.get();
    }
    return c;
}

} // namespace

int readVisibleCharacter(jas_stream_t& stream) {
    int c = readCharacter(stream);
    while (isSpace(c))
        c = readCharacter(stream);
    return c;
}

std::optional<int64_t> finishInteger(jas_stream_t& stream, int first) {
    int c = first == '-' || first == '+' ? readCharacter(stream) : first;
    if (!isDigit(c))
        return std::nullopt;
    int64_t magnitude = 0;
    for (; isDigit(c); c = readCharacter(stream)) {
        magnitude = magnitude * 10 + (c - '0');
        // Tested after each digit, so the next multiplication by 10 cannot overflow 64 bits.
        if (magnitude > UINT32_MAX)
            return std::nullopt;
    }
    // A comment directly behind the digits arrives as a line end and is accepted, but the end of
    // the stream is not.
    if (!isSpace(c))
        return std::nullopt;
    return first == '-' ? -magnitude : magnitude;
}

std::optional<int64_t> readInteger(jas_stream_t& stream) {
    return finishInteger(stream, readVisibleCharacter(stream));
}

uint32_t readPositiveInteger(jas_stream_t& stream) {
    return static_cast<uint32_t>(std::max<int64_t>(readInteger(stream).value_or(0), 0));
}

} // namespace Qorvane::Jas
