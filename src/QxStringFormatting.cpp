// QxString: numbers, formatted assignment and the class-wide state behind it.

#include <Qorvane/QxString.h>

#include "QxTextEncodings.h"

#include <array>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sstream>
#include <type_traits>

namespace Qorvane {
namespace {

constexpr size_t kBufferStep = 16;

// Guards s_tmpstr and s_tmpStrSize. The two helpers below do not lock it themselves, so their
// callers must hold it.
std::mutex s_bufferMutex;

// Leaves a state from which vprintf() can start again, since realloc() of a null pointer
// allocates.
void releaseFormattingBuffer() {
    std::free(QxString::s_tmpstr);
    QxString::s_tmpstr = nullptr;
    QxString::s_tmpStrSize = 0;
}

/// False, with no buffer left, when there is no memory.
bool resizeFormattingBuffer(size_t size) {
    // Kept apart from s_tmpstr until it is checked: when realloc() fails, the old block still
    // exists and has to be freed.
    void* const buffer = std::realloc(QxString::s_tmpstr, size);
    if (!buffer) {
        releaseFormattingBuffer();
        return false;
    }
    QxString::s_tmpstr = static_cast<char*>(buffer);
    QxString::s_tmpStrSize = size;
    return true;
}

template <class... Arguments>
std::string toChars(Arguments... arguments) {
    // Room for the largest double in fixed notation, with its sign, point and decimals.
    std::array<char, std::numeric_limits<double>::max_exponent10 + 16> text;
    // to_chars() writes no terminator, so the end it returns bounds the text. The largest double
    // needs 309 digits, a sign, a point and 6 decimals, 317 characters, and there is room for 324.
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), arguments...).ptr};
}

template <class Integer>
std::string formatInteger(Integer value, int base) {
    // Bases 2, 8 and 16 show the bit pattern in the type's own width: a short of -1 is "0xffff",
    // an int of -1 "0xffffffff". Base 10 keeps the sign. Base 2 is padded to full width, so a
    // signed char of 5 is "00000101".
    const auto bits = static_cast<std::make_unsigned_t<Integer>>(value);
    switch (base) {
    case 2:
        return std::bitset<8 * sizeof(Integer)>(bits).to_string();
    case 8:
        return toChars(bits, 8);
    case 10:
        return toChars(value);
    case 16:
        return "0x" + toChars(bits, 16);
    default:
        // An unsupported base gives an empty string, not a null one.
        return {};
    }
}

void report(bool* ok, bool value) {
    if (ok)
        *ok = value;
}

// Reads decimal numbers with a "." as the point, whatever the locale. The number is answered even
// when `ok` is false: "12abc" gives 12, and "40000" read as a short gives 32767.
template <class Number>
Number stringToNumber(const std::string& text, bool* ok) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    Number number = 0;
    stream >> number;
    // fail() must be asked first, because peek() sets the fail bit itself once the number has run
    // up to the end of the text.
    report(ok, !stream.fail() && stream.peek() == std::istringstream::traits_type::eof());
    return number;
}

} // namespace

char* QxString::s_tmpstr = nullptr;
unsigned long QxString::s_tmpStrSize = 0;
bool QxString::localeSpaceCache[256] = {};
bool QxString::localeDigitCache[256] = {};
bool QxString::localeCacheInitialized = false;

// The locale is adopted before the lock is taken. False means that there was no memory for the
// buffer.
bool QxString::initClass() {
    adoptEnvironmentLocale();
    const std::lock_guard lock(s_bufferMutex);
    return resizeFormattingBuffer(kBufferStep);
}

void QxString::exitClass() {
    const std::lock_guard lock(s_bufferMutex);
    releaseFormattingBuffer();
}

// Spaces follow the C locale in force during the call, so a change of locale needs another call;
// digits are 0 to 9 in any locale.
void QxString::buildLocaleCache() {
    for (int byte = 0; byte < 256; ++byte) {
        localeSpaceCache[byte] = std::isspace(byte) != 0;
        localeDigitCache[byte] = byte >= '0' && byte <= '9';
    }
    localeCacheInitialized = true;
}

void* QxString::getLocaleObject() {
    return nullptr;
}

QxString& QxString::vprintf(const char* format, va_list arguments) {
    va_list measured;
    // Formatting uses up a va_list, and the arguments are needed twice: here to measure, below to
    // write.
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length < 0)
        return makeEmpty();

    // Adds the terminator, which the measured length leaves out. A length of 40 makes 41, and a
    // buffer too small for it grows to (41 / 16 + 1) * 16 = 48 bytes.
    const size_t size = static_cast<size_t>(length) + 1;
    const std::lock_guard lock(s_bufferMutex);
    if (size > s_tmpStrSize && !resizeFormattingBuffer((size / kBufferStep + 1) * kBufferStep))
        return makeEmpty();
    std::vsnprintf(s_tmpstr, size, format, arguments);
    // Copies out of the shared buffer while the lock is still held. This string changes only now,
    // so the arguments may point to its old text.
    return fromLatin1(s_tmpstr);
}

QxString& QxString::sprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    return *this;
}

QxString& QxString::setNum(int value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(unsigned int value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(long value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(unsigned long value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(short value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(unsigned short value, int base) {
    return assignNarrow(formatInteger(value, base));
}

// Writes the number, not the character: 65 gives "65".
QxString& QxString::setNum(signed char value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(unsigned char value, int base) {
    return assignNarrow(formatInteger(value, base));
}

QxString& QxString::setNum(float value) {
    return setNum(static_cast<double>(value));
}

// Always six decimals and no exponent: 1.5 gives "1.500000" and 1e-7 gives "0.000000".
QxString& QxString::setNum(double value) {
    return assignNarrow(toChars(value, std::chars_format::fixed, 6));
}

// This and the conversions after it read m_narrow alone, so a string stored wide counts as empty
// text: 0, with `ok` false.
short QxString::toShort(bool* ok) const {
    return stringToNumber<short>(m_narrow, ok);
}

unsigned short QxString::toUShort(bool* ok) const {
    return stringToNumber<unsigned short>(m_narrow, ok);
}

int QxString::toInt(bool* ok) const {
    return stringToNumber<int>(m_narrow, ok);
}

int QxString::toInt32(bool* ok) const {
    return stringToNumber<int>(m_narrow, ok);
}

unsigned int QxString::toUInt(bool* ok) const {
    return stringToNumber<unsigned int>(m_narrow, ok);
}

long QxString::toLong(bool* ok) const {
    return stringToNumber<long>(m_narrow, ok);
}

long QxString::toInt64(bool* ok) const {
    return stringToNumber<long>(m_narrow, ok);
}

unsigned long QxString::toULong(bool* ok) const {
    return stringToNumber<unsigned long>(m_narrow, ok);
}

float QxString::toFloat(bool* ok) const {
    return stringToNumber<float>(m_narrow, ok);
}

double QxString::toDouble(bool* ok) const {
    return stringToNumber<double>(m_narrow, ok);
}

long QxString::toLong_l(const char* text, bool* ok) {
    char* end = nullptr;
    // Base 0 goes by the prefix: "0x10" is 16 and "010" is 8, while toLong() reads "010" as 10.
    // `ok` tells whether the text was read to its end.
    const long number = std::strtol(text, &end, 0);
    report(ok, *end == '\0');
    return number;
}

double QxString::toDouble_l(const char* text, bool* ok) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    report(ok, *end == '\0');
    return number;
}

float QxString::toFloat_l(const char* text, bool* ok) {
    return static_cast<float>(toDouble_l(text, ok));
}

// `buffer` must have room for the result and its terminator, and `format` must take exactly one
// double. Answers the length without the terminator.
int QxString::toString_l(char* buffer, const char* format, double value) {
    return std::sprintf(buffer, format, value);
}

int QxString::toString_l(char* buffer, const char* format, float value) {
    return toString_l(buffer, format, static_cast<double>(value));
}

} // namespace Qorvane
