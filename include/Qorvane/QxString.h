#pragma once

#include <Qorvane/QxExport.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace Qorvane {

/// The string of all the library's interfaces. It holds either narrow bytes, to which no encoding
/// is attached, or wide characters; wide text of ASCII characters only is stored narrow. A null
/// string is told from an empty one, though the two compare equal. Positions and lengths count the
/// string's own elements.
///
/// Between narrow and wide, text is converted by the multibyte encoding of the environment's locale;
/// text that it cannot convert becomes empty. Widening resets the process's LC_CTYPE to that locale.
///
/// A pointer that a conversion answers belongs to the string. It is valid until the string changes
/// or is converted to that width again. Since conversions are cached in the string, even a const
/// string is used by one thread at a time.
class QX_API QxString {
public:
    /// "No position": the largest `unsigned long`.
    static const unsigned long npos;

    /// Empty, not null.
    QxString();

    /// As `fromLatin1` and `fromWideChar`.
    QxString(const char* text);
    QxString(const wchar_t* text);

    /// The elements `first` to `last` of `text`, both included; the rest of it when `last` is beyond
    /// its end or below `first - 1`. Throws `std::out_of_range` when `first` lies outside it.
    QxString(const char* text, int first, int last);
    QxString(const wchar_t* text, int first, int last);

    /// The number in decimal.
    explicit QxString(int value);

    QxString(const QxString& other);
    QxString(QxString&& other) noexcept;
    ~QxString();

    QxString& operator=(const QxString& other);
    QxString& operator=(QxString&& other) noexcept;
    QxString& operator=(const char* text);
    QxString& operator=(const wchar_t* text);

    // Setting. A null pointer makes the string null.

    /// Takes the bytes unchanged.
    QxString& fromLatin1(const char* text);
    QxString& fromWideChar(const wchar_t* text);

    /// Skips a byte order mark, turns invalid sequences into "?" and stores a character above
    /// U+FFFF as a surrogate pair.
    QxString& fromUtf8(const char* text);

    /// Stores a surrogate pair as one character.
    QxString& fromUtf16(const unsigned short* text);

    /// Empty, not null. The argument has no effect.
    QxString& makeEmpty(bool = true);
    QxString& makeNull();

    /// Reserves room for `size` bytes of narrow text.
    QxString& setCapacity(unsigned long size);

    /// Takes the narrow text that `vsnprintf` produces; empty when it refuses the format.
    QxString& vprintf(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    QxString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Reading. The pointers are null for a null string, except that of `toUtf16`.

    bool isNull() const;

    /// True when the string holds wide text.
    bool isUnicode() const;
    unsigned long getLength() const;

    /// True when the string is null or empty.
    bool operator!() const;

    /// The byte at `position` of `toLatin1`; 0 beyond the end.
    unsigned char operator[](unsigned long position) const;

    /// Narrow text unchanged, wide text in the locale's encoding.
    const char* toLatin1() const;
    const char* getString() const;
    std::string toStdString() const;
    const std::string& getSString() const;

    /// Narrow text unchanged, wide text as UTF-8.
    const char* toUtf8() const;

    /// Wide text as UTF-16; narrow text as one unit of the same value for each byte.
    const unsigned short* toUtf16() const;

    /// Wide text unchanged, narrow text decoded by the locale.
    const wchar_t* toWideChar() const;
    const wchar_t* wgetString() const;
    std::wstring toStdWString() const;
    const std::wstring& wgetSString() const;

    /// A hash that is the same in every process; 0 for a null or empty text.
    unsigned int hash() const;
    static unsigned int hash(const char* text);
    static unsigned int hash(const wchar_t* text);

    // Numbers.

    /// Formats in base 10, or the bit pattern in base 8, 16 (with "0x") or 2 (every bit of the
    /// type). Any other base gives the empty text.
    QxString& setNum(int value, int base = 10);
    QxString& setNum(unsigned int value, int base = 10);
    QxString& setNum(long value, int base = 10);
    QxString& setNum(unsigned long value, int base = 10);
    QxString& setNum(short value, int base = 10);
    QxString& setNum(unsigned short value, int base = 10);
    QxString& setNum(signed char value, int base = 10);
    QxString& setNum(unsigned char value, int base = 10);

    /// Formats with six decimals after a point.
    QxString& setNum(float value);
    QxString& setNum(double value);

    /// Parses decimal narrow text as a standard input stream does. `ok`, when given, tells whether
    /// the number is in range and runs to the end of the text. Wide text never parses.
    short toShort(bool* ok = nullptr) const;
    unsigned short toUShort(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const;
    int toInt32(bool* ok = nullptr) const;
    unsigned int toUInt(bool* ok = nullptr) const;
    long toLong(bool* ok = nullptr) const;
    long toInt64(bool* ok = nullptr) const;
    unsigned long toULong(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;

    /// `strtol` in base 0 and `strtod`; `ok`, when given, tells whether all of `text` was used.
    static long toLong_l(const char* text, bool* ok = nullptr);
    static double toDouble_l(const char* text, bool* ok = nullptr);
    static float toFloat_l(const char* text, bool* ok = nullptr);

    /// `sprintf` of one number into a buffer that the caller made large enough; answers its length.
    static int toString_l(char* buffer, const char* format, double value);
    static int toString_l(char* buffer, const char* format, float value);

    // Searching. The argument is converted to this string's width; `npos` means not found.

    unsigned long find(const QxString& text) const;
    unsigned long rfind(const QxString& text) const;

    /// The first and the last position of any element of `set`.
    unsigned long findAny(const QxString& set) const;
    unsigned long findLast(const QxString& set) const;

    bool contains(const QxString& text) const;
    bool containsAny(const QxString& set) const;

    // Editing.

    /// The result is wide when either side is, and null only when both are.
    QxString& operator+=(const QxString& other);
    QxString& operator+=(const char* text);
    QxString& operator+=(const wchar_t* text);

    /// Replaces every occurrence, left to right, never searching inserted text.
    void replace(const QxString& what, const QxString& with);

    /// Removes the elements `first` to `last`, both included; `npos` as `last` means to the end.
    /// Any other position beyond the length empties the whole string.
    void deleteSubString(unsigned long first, unsigned long last);

    /// The elements `first` to `last`, both included, as far as there are any.
    QxString getSubString(unsigned long first, unsigned long last) const;

    /// A copy without the blanks and tabs at its start, its end, or both.
    static QxString trimLeft(const QxString& text);
    static QxString trimRight(const QxString& text);
    static QxString trim(const QxString& text);

    /// A copy with every element case-mapped by the current locale.
    QxString upper() const;
    QxString lower() const;

    // Class-wide state. `Qorvane::init` and `Qorvane::finish` call the first two.

    /// Sets the locale from the environment, numbers to "C", and allocates the formatting buffer.
    static bool initClass();

    /// Frees the formatting buffer; the next `vprintf` allocates a new one.
    static void exitClass();

    /// Fills `localeSpaceCache` and `localeDigitCache` from the current locale.
    static void buildLocaleCache();

    /// Null: the class keeps no locale object of its own.
    static void* getLocaleObject();

    static char* s_tmpstr;             ///< The formatting buffer that `vprintf` uses, under a lock.
    static unsigned long s_tmpStrSize; ///< Its size in bytes.
    static bool localeSpaceCache[256];
    static bool localeDigitCache[256];
    static bool localeCacheInitialized;

private:
    struct Caches;

    Caches& caches() const;
    QxString& assignNarrow(std::string text);
    QxString& assignWide(std::wstring text);

    std::string m_narrow; // At most one of the two texts is not empty.
    std::wstring m_wide;
    mutable std::unique_ptr<Caches> m_caches;
    bool m_isNull = false;
};

QX_API QxString operator+(const QxString& a, const QxString& b);
QX_API QxString operator+(const char* a, const QxString& b);
QX_API QxString operator+(const QxString& a, const char* b);

// Strings compare as wide characters when either is wide, else as unsigned bytes.

QX_API bool operator==(const QxString& a, const QxString& b);
QX_API bool operator!=(const QxString& a, const QxString& b);
QX_API bool operator<(const QxString& a, const QxString& b);
QX_API bool operator<=(const QxString& a, const QxString& b);
QX_API bool operator>(const QxString& a, const QxString& b);
QX_API bool operator>=(const QxString& a, const QxString& b);

QX_API bool operator==(const QxString& a, const char* b);
QX_API bool operator!=(const QxString& a, const char* b);
QX_API bool operator<(const QxString& a, const char* b);
QX_API bool operator<=(const QxString& a, const char* b);
QX_API bool operator>(const QxString& a, const char* b);
QX_API bool operator>=(const QxString& a, const char* b);

QX_API bool operator==(const char* a, const QxString& b);
QX_API bool operator!=(const char* a, const QxString& b);
QX_API bool operator<(const char* a, const QxString& b);
QX_API bool operator<=(const char* a, const QxString& b);
QX_API bool operator>(const char* a, const QxString& b);
QX_API bool operator>=(const char* a, const QxString& b);

QX_API bool operator==(const QxString& a, const wchar_t* b);
QX_API bool operator!=(const QxString& a, const wchar_t* b);
QX_API bool operator<(const QxString& a, const wchar_t* b);
QX_API bool operator<=(const QxString& a, const wchar_t* b);
QX_API bool operator>(const QxString& a, const wchar_t* b);
QX_API bool operator>=(const QxString& a, const wchar_t* b);

QX_API bool operator==(const wchar_t* a, const QxString& b);
QX_API bool operator!=(const wchar_t* a, const QxString& b);
QX_API bool operator<(const wchar_t* a, const QxString& b);
QX_API bool operator<=(const wchar_t* a, const QxString& b);
QX_API bool operator>(const wchar_t* a, const QxString& b);
QX_API bool operator>=(const wchar_t* a, const QxString& b);

} // namespace Qorvane
