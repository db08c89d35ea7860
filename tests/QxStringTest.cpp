/*
 * Pins down the behavior of QxString, which holds either narrow or wide text and can also be null.
 * The tests cover the conversions between the two forms and UTF-8 or UTF-16, then formatting,
 * parsing, ordering and editing. Conversions between narrow and wide depend on the locale, so the
 * test that changes it runs in a fresh process. The formatting buffer is shared by all strings,
 * which is why its test resets it first.
 */
#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <stdexcept>

using namespace Qorvane;
using testing::ElementsAre;

namespace {

// Reads up to the terminating zero. A null string must therefore still give a readable pointer,
// unlike with the other conversions.
std::vector<unsigned short> utf16Of(const QxString& text) {
    std::vector<unsigned short> units;
    for (const unsigned short* unit = text.toUtf16(); *unit != 0; ++unit)
        units.push_back(*unit);
    return units;
}

// A typed pointer, because a bare nullptr would fit the narrow and the wide overloads equally.
const char* const kNull = nullptr;

TEST(String, TellsNullFromEmpty) {
    const QxString null(kNull);
    EXPECT_EQ(null.toLatin1(), nullptr);
    EXPECT_EQ(null.toUtf8(), nullptr);
    EXPECT_EQ(null.toWideChar(), nullptr);
    EXPECT_THAT(utf16Of(null), ElementsAre());
    EXPECT_STREQ(QxString().toLatin1(), "");
    // Null and empty compare equal and both test false, so isNull and the returned pointers are
    // what tells them apart.
    EXPECT_TRUE(!null && !QxString() && null == QxString());

    EXPECT_TRUE(QxString(null).isNull());
    // Null survives when both operands are null strings or when a null pointer is appended in
    // place. Using + with a null pointer, or with an empty string on the left, gives an empty
    // string that is not null.
    EXPECT_TRUE((null + null).isNull());
    EXPECT_TRUE((QxString(null) += kNull).isNull());
    EXPECT_FALSE((QxString() + null).isNull());
    EXPECT_FALSE((null + kNull).isNull());
    EXPECT_FALSE(QxString(null).fromUtf8("").isNull());
}

TEST(String, DecodesUtf8) {
    const struct {
        const char* bytes;
        // A character beyond U+FFFF is expected as two surrogates: 0x1F600 - 0x10000 = 0xF600,
        // whose upper ten bits give 0xD83D and lower ten 0xDE00.
        std::wstring text;
        // A question mark in place of bad bytes does not make the text wide, nor does a byte order
        // mark, which is dropped.
        bool isWide;
    } cases[] = {
        {"plain", L"plain", false},
        {"\xEF\xBB\xBF", L"", false},
        {"\xEF\xBB\xBF\xC3\xA9", L"\xE9", true},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
        {"\xC0\x80", L"?", false},             // overlong
        {"\xED\xA0\x80", L"?", false},         // a surrogate
        {"\xEF\xBF\xBE", L"?", false},         // U+FFFE
        {"\xF4\x90\x80\x80", L"?", false},     // beyond U+10FFFF
        {"\x80\xFF", L"??", false},            // no lead bytes
        {"\xE2\x41\x82\xAC", L"\x20AC", true}, // a stray byte inside
        {"\x41\xE2", L"A?", false},            // cut off
        {"\xC3\xA9\xE2", L"\xE9??", true},
    };
    for (const auto& c : cases) {
        // Starts from other content, which decoding has to replace and not extend.
        const QxString text = QxString("old").fromUtf8(c.bytes);
        EXPECT_EQ(text.toStdWString(), c.text) << c.bytes;
        EXPECT_EQ(text.isUnicode(), c.isWide) << c.bytes;
    }
}

TEST(String, EncodesWideText) {
    // One wide character 0x1F600 and its surrogate pair must encode alike, in four UTF-8 bytes and
    // two UTF-16 units.
    const struct {
        std::wstring text;
        const char* utf8;
        std::vector<unsigned short> utf16;
    } cases[] = {
        {L"a\xE9\x20AC", "a\xC3\xA9\xE2\x82\xAC", {'a', 0xE9, 0x20AC}},
        {{0x1F600}, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {{0xD83D, 'x'}, "\xED\xA0\xBDx", {0xD83D, 'x'}}, // A lone surrogate swallows nothing.
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(QxString(c.text.c_str()).toUtf8(), c.utf8);
        EXPECT_EQ(utf16Of(c.text.c_str()), c.utf16);
    }
    // Narrow text is passed on byte for byte, even where it is not valid UTF-8.
    EXPECT_STREQ(QxString("\xE9").toUtf8(), "\xE9");

    // A complete pair is joined into one wide character, while the unpaired unit before the
    // terminator is kept.
    const unsigned short units[] = {0xD83D, 0xDE00, 0xD83D, 0};
    EXPECT_EQ(QxString().fromUtf16(units).toStdWString(), (std::wstring{0x1F600, 0xD83D}));
}

TEST(String, ConvertsByTheEnvironmentsLocale) {
    QxTest::runInFreshProcess([] {
        setenv("LC_ALL", "C.UTF-8", 1);
        EXPECT_EQ(QxString("\xC3\xA9"), L"\xE9");
        EXPECT_STREQ(QxString(L"\xE9").toLatin1(), "\xC3\xA9");
        // A lone E9 is invalid in UTF-8, and the whole conversion then gives an empty text, not
        // the "a" before it.
        EXPECT_STREQ(QxString("a\xE9").toWideChar(), L"");
        EXPECT_EQ(QxString(L"\xE9").upper(), L"\xC9");

        // In the "C" locale U+00E9 can no longer be narrowed, yet UTF-8 bytes still widen
        // correctly.
        std::setlocale(LC_CTYPE, "C");
        EXPECT_STREQ(QxString(L"\xE9").toLatin1(), "");
        EXPECT_STREQ(QxString("\xC3\xA9").toWideChar(), L"\xE9");
    });
}

TEST(String, TakesARangeOrItsOwnText) {
    // Both indices are included, so 1 to 3 is "bcd". A last index of 0 means up to the end, and
    // one before the first gives an empty text.
    EXPECT_EQ(QxString("abcdef", 1, 3), "bcd");
    EXPECT_EQ(QxString("abcdef", 2, 1), "");
    EXPECT_EQ(QxString("abcdef", 3, 0), "def");
    // The range leaves out the only wide character, and the result is narrow again.
    EXPECT_FALSE(QxString(L"\xE9xy", 1, 9).isUnicode());
    EXPECT_THROW(QxString("abc", 4, 5), std::out_of_range);
    EXPECT_THROW(QxString("abc", -1, 1), std::out_of_range);

    // In each step below the argument points into the string being changed, so its text must be
    // read before the buffer is released. "heap" starts at index 27.
    QxString text("long enough to live on the heap");
    text = text.toLatin1() + 27;
    text += text;
    EXPECT_EQ(text.sprintf("<%s>", text.toLatin1()), "<heapheap>");
}

TEST(String, HashesAsStoredHashesExpect) {
    // Character i is shifted left by 5 * i modulo 24 and combined by exclusive or: 0x61 ^ (0x62 <<
    // 5) = 0xC21. The sixth character is thus shifted by 1, not 25.
    EXPECT_EQ(QxString("ab").hash(), 0xC21U);
    EXPECT_EQ(QxString::hash("\1\1\1\1\1\1\1"), 1U | 1U << 5 | 1U << 10 | 1U << 15 | 1U << 20 | 1U << 1 | 1U << 6);
    // Narrow characters are sign-extended before they are mixed in, wide ones are not, so the same
    // letter hashes differently.
    EXPECT_EQ(QxString::hash("\xE9"), 0xFFFFFFE9U);
    EXPECT_EQ(QxString(L"\xE9").hash(), 0xE9U);
    EXPECT_EQ(QxString::hash(kNull), 0U);
}

TEST(String, GrowsTheFormattingBufferInSteps) {
    // Other tests may have enlarged the shared buffer already, and the sizes below count from a
    // fresh one.
    QxString::exitClass();
    EXPECT_EQ(QxString().sprintf("%d", 5), "5");
    EXPECT_EQ(QxString::s_tmpStrSize, 16U);
    // Sixteen digits and the terminator need 17 characters, one more than the buffer holds, so it
    // doubles.
    EXPECT_EQ(QxString().sprintf("%016d", 5), "0000000000000005");
    EXPECT_EQ(QxString::s_tmpStrSize, 32U);
}

TEST(String, FormatsNumbers) {
    QxString s;
    EXPECT_EQ(QxString(-42), "-42");
    // Binary output is padded to the width of the type, here 32 digits, and 64 for the long below.
    EXPECT_EQ(s.setNum(5, 2).toStdString(), std::string(29, '0') + "101");
    EXPECT_EQ(s.setNum(-1L, 2).toStdString(), std::string(64, '1'));
    // Negative numbers in base 8 and 16 show their two's complement in the width of the argument,
    // so the short below gives four hex digits.
    EXPECT_EQ(s.setNum(-2, 8), "37777777776");
    EXPECT_EQ(s.setNum(short{-1}, 16), "0xffff");
    EXPECT_EQ(s.setNum(static_cast<signed char>(-1), 10), "-1");
    EXPECT_EQ(s.setNum(~0UL, 10), "18446744073709551615");
    EXPECT_EQ(s.setNum(7, 3), "");
    EXPECT_EQ(s.setNum(1.5F), "1.500000");
    // Written without an exponent this takes over 300 digits, and reading it back shows that none
    // were cut off.
    EXPECT_EQ(s.setNum(-1.7e308).toDouble(), -1.7e308);
}

TEST(String, ParsesWholeNumbersOnly) {
    const struct {
        QxString text;
        // The value comes back even when ok is false: 12 for "12 ", and the nearest limit for a
        // number that is too large.
        int value;
        bool ok;
    } cases[] = {{"42", 42, true}, {" -12", -12, true}, {"12 ", 12, false},   {"0x10", 0, false},
                 {"", 0, false},   {kNull, 0, false},   {L"1\xE9", 0, false}, {"99999999999", INT32_MAX, false}};
    bool ok = false;
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.toInt(&ok), c.value);
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }
    // The sign is accepted and wraps: 2^32 - 5 = 4294967291.
    EXPECT_TRUE(QxString("-5").toUInt(&ok) == 4294967291U && ok);
    EXPECT_TRUE(QxString("2.5e3").toDouble(&ok) == 2500 && ok);
    // Unlike toInt, this one accepts the hexadecimal prefix: 1 * 16 + 10 = 26.
    EXPECT_TRUE(QxString::toLong_l("0x1A", &ok) == 26 && ok);
    EXPECT_TRUE(QxString::toFloat_l("1.5z", &ok) == 1.5F && !ok);
}

TEST(String, OrdersByUnsignedBytesOrWideCharacters) {
    // Byte 0x80 is negative as a signed char, so comparing signed bytes would put it before "z".
    const QxString ascending[][2] = {{"ab", "abc"}, {"abc", "abd"}, {"z", "\x80"}, {"z", L"\xE9"}, {kNull, "a"}};
    for (const auto& [a, b] : ascending)
        EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b && !(b < a) && !(a == b));
    EXPECT_TRUE("a" < QxString("b") && QxString("b") > L"a" && L"b" == QxString("b"));
}

TEST(String, SearchesAndEditsBothWidths) {
    // Runs each check on narrow text and again on text that the tail makes wide. Both are six
    // characters long, so the same indices hold.
    for (const QxString& tail : {QxString("!"), QxString(L"\xE9")}) {
        const QxString text = "abcab" + tail;
        EXPECT_EQ(text.isUnicode(), tail.isUnicode());
        // In "abcab" plus the tail, an empty text is found at the start by find and at the end, 6,
        // by rfind. A search for any of no characters finds nothing.
        EXPECT_THAT((std::vector{text.find("ab"), text.rfind("ab"), text.findAny("cb"), text.findLast("ca"),
                                 text.find(""), text.rfind(kNull), text.findAny("")}),
                    ElementsAre(0, 3, 1, 3, 0, 6, QxString::npos));
        EXPECT_EQ(text.getSubString(3, QxString::npos), "ab" + tail);
        EXPECT_EQ(text.getSubString(1, 2), "bc");
        EXPECT_EQ(text.getSubString(6, 7) + text.getSubString(2, 1), "");
        EXPECT_EQ(QxString::trim("\t " + text + " \t"), text);

        QxString replaced = text;
        // Replaced text is not searched again, or "aa" would grow forever. Replacing an empty text
        // changes nothing.
        replaced.replace("a", "aa");
        replaced.replace("", "x");
        EXPECT_EQ(replaced, "aabcaab" + tail);

        // Both indices are included: 1 to 2 takes out "bc". A last index before the first, or a
        // start at the end, leaves the text alone.
        const struct {
            unsigned long first, last;
            QxString rest;
        } deletions[] = {{1, 2, "aab" + tail}, {2, QxString::npos, "ab"}, {1, 9, ""}, {3, 1, text}, {6, 6, text}};
        for (const auto& deletion : deletions) {
            QxString rest = text;
            rest.deleteSubString(deletion.first, deletion.last);
            EXPECT_EQ(rest, deletion.rest);
        }
    }
    EXPECT_EQ(QxString::trimRight("  "), "");
    EXPECT_EQ(QxString("MiXed").lower() + QxString("MiXed").upper(), "mixedMIXED");
    // Narrow characters are read as unsigned values, and the index just past the last one gives 0.
    EXPECT_TRUE(QxString("a\xE9")[1] == 0xE9 && QxString("a")[1] == 0);
}

} // namespace
