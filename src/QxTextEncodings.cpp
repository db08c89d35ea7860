/*
 * Converts text between wide strings and UTF-8, UTF-16 or the locale's multibyte encoding. Wide
 * text may hold a character above U+FFFF whole or as a surrogate pair: decodeUtf8 splits it,
 * decodeUtf16 joins it, and both encoders take either form. Those four functions keep no state.
 * The locale functions work on the process-wide locale and share one mutex, which orders them
 * among themselves but not against setlocale calls made elsewhere.
 */
#include "QxTextEncodings.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace Qorvane {
namespace {

constexpr uint32_t kFirstHighSurrogate = 0xD800;
constexpr uint32_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr size_t kConversionFailed = static_cast<size_t>(-1);

std::mutex s_localeMutex;

bool isHighSurrogate(uint32_t c) {
    return c >= kFirstHighSurrogate && c < kFirstLowSurrogate;
}

bool isLowSurrogate(uint32_t c) {
    return c >= kFirstLowSurrogate && c <= 0xDFFF;
}

uint32_t joinSurrogates(uint32_t high, uint32_t low) {
    // For 0xD83D and 0xDE00 this is 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
    return (high - kFirstHighSurrogate) * 0x400 + (low - kFirstLowSurrogate) + kFirstSupplementary;
}

// Needs `c` from 0x10000 up, or the subtraction wraps. The low ten bits can come from `c` itself
// because subtracting 0x10000 does not touch them.
template <class Text>
void appendSurrogatePair(Text& text, uint32_t c) {
    using Unit = typename Text::value_type;
    text.push_back(static_cast<Unit>(kFirstHighSurrogate + ((c - kFirstSupplementary) >> 10)));
    text.push_back(static_cast<Unit>(kFirstLowSurrogate + (c & 0x3FF)));
}

/// A multibyte UTF-8 sequence while it is being read.
struct Utf8Sequence {
    size_t missingBytes = 0;
    uint32_t value = 0;
    uint32_t smallestValue = 0; ///< Anything below it has a shorter form.
};

/// The sequence that `lead` starts; one that misses no bytes when it starts none.
Utf8Sequence startSequence(uint32_t lead) {
    if ((lead & 0xE0) == 0xC0)
        return {1, lead & 0x1F, 0x80};
    if ((lead & 0xF0) == 0xE0)
        return {2, lead & 0x0F, 0x800};
    if ((lead & 0xF8) == 0xF0)
        return {3, lead & 0x07, kFirstSupplementary};
    // ASCII, stray continuation bytes and bytes from 0xF8 up end here; decodeUtf8 tells ASCII from
    // the rest.
    return {};
}

void appendSequence(std::wstring& text, const Utf8Sequence& sequence) {
    const uint32_t c = sequence.value;
    // Three lead bits and three continuations can reach 0x1FFFFF, so the upper bound matters. A
    // refused sequence becomes a single "?", such as C0 80, whose value 0 is below 0x80.
    if (c >= kFirstSupplementary && c <= 0x10FFFF)
        appendSurrogatePair(text, c);
    else if (c < sequence.smallestValue || isHighSurrogate(c) || isLowSurrogate(c) || c > 0xFFFD)
        text += L'?';
    else
        text += static_cast<wchar_t>(c);
}

void appendUtf8(std::string& bytes, uint32_t c) {
    constexpr uint32_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    // U+20AC needs two continuations and becomes E2 82 AC. An unpaired surrogate is written as
    // three bytes too.
    const int continuations = c <= 0x7F ? 0 : c <= 0x7FF ? 1 : c <= 0xFFFF ? 2 : 3;
    bytes += static_cast<char>(kLeadBits[continuations] | (c >> (6 * continuations)));
    for (int i = continuations - 1; i >= 0; --i)
        bytes += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
}

/// The name under which `setlocale` reports the LC_CTYPE that the environment asks for.
std::string_view environmentCharacterType() {
    // The order is the precedence that POSIX gives these variables, and an empty one counts as
    // unset.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* const name = std::getenv(variable);
        if (name && *name != '\0')
            return std::string_view(name) == "POSIX" ? "C" : name;
    }
    return "C";
}

} // namespace

std::wstring decodeUtf8(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const size_t longestResult = bytes.size();
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());

    std::wstring text;
    Utf8Sequence sequence;
    for (const unsigned char byte : bytes) {
        if (sequence.missingBytes == 0) {
            sequence = startSequence(byte);
            if (sequence.missingBytes == 0)
                text += byte < 0x80 ? static_cast<wchar_t>(byte) : L'?';
        } else if ((byte & 0xC0) == 0x80) { // Any other byte inside a sequence is skipped.
            sequence.value = (sequence.value << 6) | (byte & 0x3FU);
            if (--sequence.missingBytes == 0)
                appendSequence(text, sequence);
        }
    }
    // A sequence cut off at the end gives a "?" per missing byte, but the result gets no longer
    // than the input: a lone E2 misses two bytes and gives one "?".
    text.append(std::min(sequence.missingBytes, longestResult - text.size()), L'?');
    return text;
}

std::string encodeUtf8(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = std::bit_cast<uint32_t>(text[i]);
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(std::bit_cast<uint32_t>(text[i + 1])))
            c = joinSurrogates(c, std::bit_cast<uint32_t>(text[++i]));
        appendUtf8(bytes, c);
    }
    return bytes;
}

std::wstring decodeUtf16(const unsigned short* units) {
    std::wstring text;
    for (; *units != 0; ++units) {
        uint32_t c = *units;
        // Reading one unit ahead stays within the array, since `units[0]` is not the terminator.
        if (isHighSurrogate(c) && isLowSurrogate(units[1]))
            c = joinSurrogates(c, *++units);
        text += static_cast<wchar_t>(c);
    }
    return text;
}

std::vector<unsigned short> encodeUtf16(std::wstring_view text) {
    std::vector<unsigned short> units;
    for (const wchar_t c : text) {
        if (static_cast<int32_t>(c) > 0xFFFF)
            appendSurrogatePair(units, static_cast<uint32_t>(c));
        else
            units.push_back(static_cast<unsigned short>(c));
    }
    return units;
}

std::wstring widenByLocale(const std::string& bytes) {
    const std::lock_guard lock(s_localeMutex);
    // Setting a locale rewrites tables that other threads read unlocked, even when it is the same
    // one. So it is set only after the host has changed it.
    if (environmentCharacterType() != std::setlocale(LC_CTYPE, nullptr))
        std::setlocale(LC_CTYPE, "");

    // Each wide character takes at least one byte, so this is room enough. Conversion stops at the
    // first null byte.
    std::wstring text(bytes.size(), L'\0');
    const size_t length = std::mbstowcs(text.data(), bytes.c_str(), text.size());
    text.resize(length == kConversionFailed ? 0 : length);
    return text;
}

std::string narrowByLocale(const std::wstring& text) {
    const std::lock_guard lock(s_localeMutex);
    // MB_CUR_MAX depends on the current LC_CTYPE, so it is read under the lock.
    std::string bytes(text.size() * MB_CUR_MAX, '\0');
    const size_t length = std::wcstombs(bytes.data(), text.c_str(), bytes.size());
    bytes.resize(length == kConversionFailed ? 0 : length);
    return bytes;
}

void adoptEnvironmentLocale() {
    const std::lock_guard lock(s_localeMutex);
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which sets the numeric category too.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace Qorvane
