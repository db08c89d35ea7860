#pragma once

#include "Codecs/jas/JasStream.h"

#include <cstdint>
#include <optional>

// The text of "pnm" and "pgx" files. Nothing here depends on the locale.

namespace Qorvane::Jas {

constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool isSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// The next character that is neither white space nor in a `#` comment, or `EOF`.
int readVisibleCharacter(jas_stream_t& stream);

/// Reads an integer with an optional sign whose first character, `first`, is already read, and the
/// one white-space character that must follow it. Nothing when its magnitude exceeds 32 bits.
std::optional<int64_t> finishInteger(jas_stream_t& stream, int first);

/// `finishInteger` from the next visible character.
std::optional<int64_t> readInteger(jas_stream_t& stream);

/// Reads a width, a height or a precision: an integer above 0. Anything else gives 0.
uint32_t readPositiveInteger(jas_stream_t& stream);

} // namespace Qorvane::Jas
