#pragma once

#include <string>
#include <string_view>
#include <vector>

// Conversions between wide text and the encodings that `QxString` speaks.

namespace Qorvane {

/// Skips a byte order mark and turns invalid input into "?". Above U+FFFF it gives surrogate pairs.
std::wstring decodeUtf8(std::string_view bytes);

/// Accepts characters above U+FFFF both whole and as surrogate pairs.
std::string encodeUtf8(std::wstring_view text);

/// Joins surrogate pairs and keeps unpaired surrogates. `units` ends with a 0.
std::wstring decodeUtf16(const unsigned short* units);

/// The result has no terminator.
std::vector<unsigned short> encodeUtf16(std::wstring_view text);

/// Decodes by the environment's locale, to which it resets LC_CTYPE. Empty when that fails.
std::wstring widenByLocale(const std::string& bytes);

/// Encodes by the current locale. Empty when that fails.
std::string narrowByLocale(const std::wstring& text);

/// Sets every category of the process's locale from the environment, and numbers to "C".
void adoptEnvironmentLocale();

} // namespace Qorvane
