// QxString: comparison, concatenation, search and editing.

#include <Qorvane/QxString.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <string_view>

namespace Qorvane {
namespace {

// Works in one pass from left to right and does not search what it inserted: "aaa" with "aa"
// replaced by "b" becomes "ba". The match at 0 moves `start` to 2, nothing more is found, and the
// last "a" is appended.
template <class Text>
void replaceAll(Text& text, const Text& what, const Text& with) {
    // An empty `what` would match at `start` again and again without moving it on.
    if (what.empty())
        return;
    Text result;
    size_t start = 0;
    for (size_t found = text.find(what); found != Text::npos; found = text.find(what, start)) {
        result.append(text, start, found - start).append(with);
        start = found + what.size();
    }
    text = result.append(text, start);
}

// A null string gives a null pointer with length 0, which is a valid empty view, so null and empty
// strings compare equal. The view must not outlive `text`.
std::string_view narrowView(const QxString& text) {
    return {text.toLatin1(), text.getLength()};
}

// Orders by character value, not by the collation of a language. If either side is wide, a narrow
// one is widened by the locale first.
int compare(const QxString& a, const QxString& b) {
    if (a.isUnicode() || b.isUnicode())
        return a.toStdWString().compare(b.toStdWString());
    return narrowView(a).compare(narrowView(b));
}

} // namespace

QxString& QxString::operator+=(const QxString& other) {
    // Only null appended to null stays null; appending an empty string that is not null clears the
    // flag.
    m_isNull = m_isNull && other.m_isNull;
    if (isUnicode()) {
        m_wide += other.toStdWString();
    } else if (other.isUnicode()) {
        // The narrow text is widened before it is cleared, and it must be cleared so that only one
        // form holds text.
        m_wide = toStdWString() + other.m_wide;
        m_narrow.clear();
    } else {
        m_narrow += other.m_narrow;
    }
    return *this;
}

// The temporary copy lets `text` point into this string. A null pointer appends nothing.
QxString& QxString::operator+=(const char* text) {
    return *this += QxString(text);
}

QxString& QxString::operator+=(const wchar_t* text) {
    return *this += QxString(text);
}

// The text sought is converted to the form stored here, and the position counts in that form.
// Empty text is found at 0, so contains() is true for it even in an empty string.
unsigned long QxString::find(const QxString& text) const {
    return isUnicode() ? m_wide.find(text.toStdWString()) : m_narrow.find(text.toStdString());
}

unsigned long QxString::rfind(const QxString& text) const {
    return isUnicode() ? m_wide.rfind(text.toStdWString()) : m_narrow.rfind(text.toStdString());
}

unsigned long QxString::findAny(const QxString& set) const {
    return isUnicode() ? m_wide.find_first_of(set.toStdWString()) : m_narrow.find_first_of(set.toStdString());
}

// Finds the last character that is in `set`, not the last occurrence of `set` as a whole. An empty
// set matches nothing.
unsigned long QxString::findLast(const QxString& set) const {
    return isUnicode() ? m_wide.find_last_of(set.toStdWString()) : m_narrow.find_last_of(set.toStdString());
}

bool QxString::contains(const QxString& text) const {
    return find(text) != npos;
}

bool QxString::containsAny(const QxString& set) const {
    return findAny(set) != npos;
}

// The form stays as it is: wide text put into a narrow string is narrowed by the locale, whereas
// += would make the string wide. The arguments are converted into temporaries, so either may be
// this string itself.
void QxString::replace(const QxString& what, const QxString& with) {
    if (isUnicode())
        replaceAll(m_wide, what.toStdWString(), with.toStdWString());
    else
        replaceAll(m_narrow, what.toStdString(), with.toStdString());
}

void QxString::deleteSubString(unsigned long first, unsigned long last) {
    // Has to come before the test against the length, since a `last` beyond the end empties the
    // whole string. Both ends count: 1 and 3 in "abcdef" leave "aef". Here the count is one too
    // many, which erase() cuts off at the end.
    if (last == npos)
        last = getLength();
    if (last < first)
        return;
    if (last > getLength())
        makeEmpty();
    else if (isUnicode())
        m_wide.erase(first, last - first + 1);
    else
        m_narrow.erase(first, last - first + 1);
}

QxString QxString::getSubString(unsigned long first, unsigned long last) const {
    QxString part;
    // Also keeps getLength() - 1 below from wrapping around on an empty string.
    if (first > last || first >= getLength())
        return part;
    // A `last` past the end is cut back: 2 and 99 in "abcdef" give min(99, 5) - 2 + 1 = 4
    // characters, "cdef".
    const unsigned long count = std::min(last, getLength() - 1) - first + 1;
    if (isUnicode())
        part.m_wide = m_wide.substr(first, count);
    else
        part.m_narrow = m_narrow.substr(first, count);
    return part;
}

// Treats both forms alike, as the unused one is empty and stays so. In all-blank text the search
// gives npos, and erase() then removes everything. Line breaks are not trimmed.
QxString QxString::trimLeft(const QxString& text) {
    QxString trimmed = text;
    trimmed.m_narrow.erase(0, text.m_narrow.find_first_not_of(" \t"));
    trimmed.m_wide.erase(0, text.m_wide.find_first_not_of(L" \t"));
    return trimmed;
}

QxString QxString::trimRight(const QxString& text) {
    QxString trimmed = text;
    trimmed.m_narrow.resize(text.m_narrow.find_last_not_of(" \t") + 1); // npos + 1 is 0.
    trimmed.m_wide.resize(text.m_wide.find_last_not_of(L" \t") + 1);
    return trimmed;
}

QxString QxString::trim(const QxString& text) {
    return trimRight(trimLeft(text));
}

QxString QxString::upper() const {
    QxString mapped = *this;
    // toupper() is defined only for EOF and the values of unsigned char, so a negative char must
    // be cast first. Mapping one character at a time keeps the length.
    for (char& c : mapped.m_narrow)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (wchar_t& c : mapped.m_wide)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return mapped;
}

QxString QxString::lower() const {
    QxString mapped = *this;
    for (char& c : mapped.m_narrow)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (wchar_t& c : mapped.m_wide)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return mapped;
}

// The result is null only when both operands are.
QxString operator+(const QxString& a, const QxString& b) {
    return QxString(a) += b;
}

QxString operator+(const char* a, const QxString& b) {
    return (QxString() += a) += b;
}

QxString operator+(const QxString& a, const char* b) {
    return (QxString() += a) += b;
}

// clang-format off
#define QX_DEFINE_COMPARISONS(Left, Right)                          \
    bool operator==(Left a, Right b) { return compare(a, b) == 0; } \
    bool operator!=(Left a, Right b) { return compare(a, b) != 0; } \
    bool operator<(Left a, Right b) { return compare(a, b) < 0; }   \
    bool operator<=(Left a, Right b) { return compare(a, b) <= 0; } \
    bool operator>(Left a, Right b) { return compare(a, b) > 0; }   \
    bool operator>=(Left a, Right b) { return compare(a, b) >= 0; }
// clang-format on

QX_DEFINE_COMPARISONS(const QxString&, const QxString&)
QX_DEFINE_COMPARISONS(const QxString&, const char*)
QX_DEFINE_COMPARISONS(const char*, const QxString&)
QX_DEFINE_COMPARISONS(const QxString&, const wchar_t*)
QX_DEFINE_COMPARISONS(const wchar_t*, const QxString&)

} // namespace Qorvane
