// QxString: storage, conversions and the hash.

#include <Qorvane/QxString.h>

#include "QxTextEncodings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Qorvane {
namespace {

// Both ends count, so 2 and 4 in "abcdef" make a count of 3 and give "cde". The text must not be
// null, which the constructors check first. A `last` of INT_MAX from 0 makes 2^31, which narrows
// to a negative count and so takes the rest too.
template <class Char>
std::basic_string<Char> cutRange(const Char* text, int first, int last) {
    // A negative count or start becomes huge: the first takes the rest, the second throws.
    const auto count = static_cast<int32_t>(int64_t{last} - first + 1);
    return std::basic_string<Char>(
        std::basic_string_view<Char>(text).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

// XORs each character in at a shift that runs 0, 5, 10, 15, 20, 1, 6 and so on. It never exceeds
// 24, so it stays below the width of the hash. "AB" gives 65 ^ (66 << 5) = 2049; null and empty
// text both give 0.
template <class Char>
unsigned int hashText(const Char* text) {
    if (!text)
        return 0;
    unsigned int hash = 0;
    for (int shift = 0; *text != 0; ++text) {
        // The sign is extended whether plain char is signed or not, so a byte above 127 gives the
        // same hash on every platform.
        hash ^= static_cast<unsigned int>(static_cast<std::make_signed_t<Char>>(*text)) << shift;
        shift += shift < 20 ? 5 : -19;
    }
    return hash;
}

} // namespace

/// The converted forms that were handed out. Most strings never need any.
struct QxString::Caches {
    // Filled by getSString() and by toUtf8() of a wide string, so each overwrites what the other
    // handed out.
    std::string narrow;
    std::wstring wide;
    std::vector<unsigned short> utf16;
};

const unsigned long QxString::npos = ULONG_MAX;

QxString::QxString() = default;

QxString::QxString(const char* text) : m_narrow(text ? text : ""), m_isNull(!text) {}

QxString::QxString(const wchar_t* text) {
    fromWideChar(text);
}

QxString::QxString(const char* text, int first, int last) : m_isNull(!text) {
    if (text)
        assignNarrow(cutRange(text, first, last));
}

QxString::QxString(const wchar_t* text, int first, int last) : m_isNull(!text) {
    if (text)
        assignWide(cutRange(text, first, last));
}

QxString::QxString(int value) {
    setNum(value, 10);
}

// The caches stay behind: the copy makes its own converted forms when it is asked for them.
QxString::QxString(const QxString& other) : m_narrow(other.m_narrow), m_wide(other.m_wide), m_isNull(other.m_isNull) {}

QxString::QxString(QxString&& other) noexcept = default;
// Defaulted here, where Caches is a complete type and can be deleted.
QxString::~QxString() = default;

QxString& QxString::operator=(const QxString& other) {
    // The copy is complete before anything here changes, so a failed allocation leaves this string
    // as it was.
    if (this != &other)
        *this = QxString(other);
    return *this;
}

QxString& QxString::operator=(QxString&& other) noexcept = default;

QxString& QxString::operator=(const char* text) {
    fromLatin1(text);
    return *this;
}

QxString& QxString::operator=(const wchar_t* text) {
    fromWideChar(text);
    return *this;
}

// Const conversions write here, so threads that share one string must take turns converting it.
QxString::Caches& QxString::caches() const {
    if (!m_caches)
        m_caches = std::make_unique<Caches>();
    return *m_caches;
}

// Both take a copy first, so that a setter may be given a pointer into the string itself.

QxString& QxString::assignNarrow(std::string text) {
    // Clears both forms, because at most one of m_narrow and m_wide may hold text: isUnicode()
    // looks at m_wide alone.
    makeEmpty();
    m_narrow = std::move(text);
    return *this;
}

// Text without a character above 127 is stored narrow, so L"abc" and "abc" end up alike; a single
// character above it keeps the whole text wide. Empty text passes the test as well and becomes
// narrow.
QxString& QxString::assignWide(std::wstring text) {
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<int32_t>(c) <= 127; }))
        return assignNarrow({text.begin(), text.end()});
    makeEmpty();
    m_wide = std::move(text);
    return *this;
}

QxString& QxString::fromLatin1(const char* text) {
    return text ? assignNarrow(text) : makeNull();
}

QxString& QxString::fromWideChar(const wchar_t* text) {
    return text ? assignWide(text) : makeNull();
}

QxString& QxString::fromUtf8(const char* text) {
    return text ? assignWide(decodeUtf8(text)) : makeNull();
}

QxString& QxString::fromUtf16(const unsigned short* text) {
    return text ? assignWide(decodeUtf16(text)) : makeNull();
}

// The caches are left alone: a converted form handed out earlier keeps the old text until the next
// conversion overwrites it.
QxString& QxString::makeEmpty(bool) {
    m_narrow.clear();
    m_wide.clear();
    m_isNull = false;
    return *this;
}

QxString& QxString::makeNull() {
    makeEmpty();
    // Must follow makeEmpty(), which resets the flag.
    m_isNull = true;
    return *this;
}

QxString& QxString::setCapacity(unsigned long size) {
    m_narrow.reserve(size);
    return *this;
}

bool QxString::isNull() const {
    return m_isNull;
}

bool QxString::isUnicode() const {
    return !m_wide.empty();
}

// Counts wide characters or narrow bytes, whichever form is stored, not the bytes of a converted
// form.
unsigned long QxString::getLength() const {
    return isUnicode() ? m_wide.size() : m_narrow.size();
}

bool QxString::operator!() const {
    return getLength() == 0;
}

unsigned char QxString::operator[](unsigned long position) const {
    if (position >= getLength())
        return 0;
    if (!isUnicode())
        return static_cast<unsigned char>(m_narrow[position]);
    // The whole text is converted on each call, so a loop over a wide string takes quadratic time.
    // The converted form has a length of its own, hence the second bounds check.
    const std::string bytes = toStdString();
    return position < bytes.size() ? static_cast<unsigned char>(bytes[position]) : 0;
}

const char* QxString::toLatin1() const {
    if (m_isNull)
        return nullptr;
    return isUnicode() ? getSString().c_str() : m_narrow.c_str();
}

const char* QxString::getString() const {
    return toLatin1();
}

std::string QxString::toStdString() const {
    return isUnicode() ? narrowByLocale(m_wide) : m_narrow;
}

const std::string& QxString::getSString() const {
    return caches().narrow.assign(toStdString());
}

const char* QxString::toUtf8() const {
    return isUnicode() ? caches().narrow.assign(encodeUtf8(m_wide)).c_str() : toLatin1();
}

const unsigned short* QxString::toUtf16() const {
    // One of the two forms is empty, so only the other contributes. A narrow byte becomes the unit
    // of the same value, 0xE9 giving U+00E9, without the locale that toStdWString() goes by. A
    // null string gives a lone terminator, not a null pointer.
    std::vector<unsigned short> units = encodeUtf16(m_wide);
    for (const unsigned char byte : m_narrow)
        units.push_back(byte);
    units.push_back(0);
    caches().utf16 = std::move(units);
    return caches().utf16.data();
}

const wchar_t* QxString::toWideChar() const {
    if (m_isNull)
        return nullptr;
    return isUnicode() ? m_wide.c_str() : wgetSString().c_str();
}

const wchar_t* QxString::wgetString() const {
    return toWideChar();
}

std::wstring QxString::toStdWString() const {
    return isUnicode() ? m_wide : widenByLocale(m_narrow);
}

const std::wstring& QxString::wgetSString() const {
    return caches().wide.assign(toStdWString());
}

// Plain ASCII text hashes the same in either form, so the storage does not matter for it.
unsigned int QxString::hash() const {
    return isUnicode() ? hash(m_wide.c_str()) : hash(m_narrow.c_str());
}

unsigned int QxString::hash(const char* text) {
    return hashText(text);
}

unsigned int QxString::hash(const wchar_t* text) {
    return hashText(text);
}

} // namespace Qorvane
