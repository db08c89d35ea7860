/*
 * Checks how settings are gathered from files and the environment, read as typed values, and
 * expanded where they contain "$" references. Gathering runs in a fresh process because the
 * answers last as long as the process. Expansion is tested both through the preferences and
 * directly through expandReferences, where a map replaces the real look-up so that its calls can
 * be counted. A value whose references form a circle or exceed a bound comes back entirely
 * unexpanded.
 */
#include "QxPreferencesExpansion.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <map>
#include <string>

using namespace Qorvane;

namespace {

using Settings = std::map<std::string, std::string>;

/// Expands `value` with the settings, counting the look-ups.
QxString expand(const Settings& settings, const QxString& value, int* lookups = nullptr) {
    return expandReferences(value, [&](const QxString& name) {
        if (lookups)
            ++*lookups;
        const auto setting = settings.find(name.toStdString());
        // An unknown name gives an empty string, so its reference disappears from the result.
        return setting == settings.end() ? QxString() : QxString(setting->second.c_str());
    });
}

/// Settings N0 to N`links` where each refers to the next, and the last is "end".
Settings chain(int links) {
    // For 2 links this builds N0 = $N1, N1 = $N2 and N2 = end. A chain of 1000 links is still
    // expanded in the table below, one of 1001 is not.
    const auto name = [](int i) { return 'N' + std::to_string(i); };
    Settings settings;
    for (int i = 0; i < links; ++i)
        settings[name(i)] = '$' + name(i + 1);
    settings[name(links)] = "end";
    return settings;
}

std::string repeated(std::string_view text, size_t times) {
    std::string result;
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST(Preferences, ComeFromBothFilesAndTheEnvironment) {
    QxTest::runInFreshProcess([] {
        const QxTest::ScratchDirectory scratch;
        // Of repeated names the last wins, and a file's setting hides the environment's. "HIDDEN"
        // without a value therefore reads as empty, while "KEY=5" does not set KEY, whose
        // environment value shows through.
        const std::string first = scratch.writeText("first.cfg", "TWICE  1\n"
                                                                 "TWICE 2\n"
                                                                 "OVERRIDDEN first\n"
                                                                 "REMOVED file\n"
                                                                 "  +\tSPACED   some value   # note\r\n"
                                                                 "# COMMENTED 1\n"
                                                                 "KEY=5\n"
                                                                 "HIDDEN\n"
                                                                 "-\n"
                                                                 "EXPANDED $TWICE/$DOLLAR/a$UNSETb $ 5");
        // Found through the current directory and applied after the first file: $OVERRIDDEN still
        // means "first" here, and the minus sign drops REMOVED so that the environment answers for
        // it.
        scratch.writeText("qorvane.cfg", "OVERRIDDEN $OVERRIDDEN, then local\n-REMOVED ignored\n");
        std::filesystem::current_path(scratch.path());
        setenv("QX_CONFIG_FILE", first.c_str(), 1);
        for (const char* name : {"TWICE", "REMOVED", "HIDDEN", "KEY", "ONLY_THERE"})
            setenv(name, "environment", 1);
        // The value is inserted into EXPANDED as it stands, so the result keeps the text "$TWICE"
        // where $DOLLAR was.
        setenv("DOLLAR", "$TWICE", 1);

        const char* const settings[][2] = {
            {"TWICE", "2"},
            {"OVERRIDDEN", "first, then local"},
            {"REMOVED", "environment"},
            {"SPACED", "some value"},
            {"COMMENTED", ""},
            {"KEY", "environment"},
            {"HIDDEN", ""},
            {"EXPANDED", "2/$TWICE/a  5"},
            {"ONLY_THERE", "environment"},
        };
        for (const auto& [name, value] : settings)
            EXPECT_EQ(QxPreferences::getValue(name), value) << name;

        // A value already taken from the environment does not follow later changes of the
        // variable.
        setenv("ONLY_THERE", "changed", 1);
        EXPECT_EQ(QxPreferences::getValue("ONLY_THERE"), "environment");
    });
}

TEST(Preferences, AreTypedWithFallbacks) {
    const struct {
        const char* text;
        // Empty for texts that are not booleans, where the fallback must come back. A number may
        // follow a space, as in " 2", but not precede one, as in "1 ".
        std::optional<bool> value;
    } booleans[] = {{"t", true},  {"True", true}, {"F", false}, {"0", false},
                    {" 2", true}, {"on", {}},     {"1 ", {}},   {"", {}}};
    for (const auto& c : booleans) {
        QxPreferences::setString("B", c.text);
        // Trying both fallbacks tells a parsed value from a fallback that happens to agree with
        // it.
        for (const bool fallback : {false, true})
            EXPECT_EQ(QxPreferences::getBool("B", fallback), c.value.value_or(fallback)) << c.text;
    }

    QxPreferences::setDouble("N", 0.1);
    // Doubles are stored as text with six decimals, which is not a whole number, so getInt32 falls
    // back to 7.
    EXPECT_EQ(QxPreferences::getString("N", "x"), "0.100000");
    EXPECT_EQ(QxPreferences::getFloat("N", 7), 0.1F);
    EXPECT_EQ(QxPreferences::getInt32("N", 7), 7);
    // -2^40 does not fit 32 bits, and the narrower getter falls back instead of truncating.
    QxPreferences::setInt64("N", -(1L << 40));
    EXPECT_EQ(QxPreferences::getInt64("N", 7), -(1L << 40));
    EXPECT_EQ(QxPreferences::getInt32("N", 7), 7);
    // A leading minus sign removes the setting N, and the value given with it is dropped.
    QxPreferences::setValue("-N", "ignored");
    EXPECT_EQ(QxPreferences::getDouble("N", 7), 7);
}

TEST(Preferences, ExpandNestedReferencesAndSurviveCircles) {
    setenv("INNER", "x", 1);
    setenv("OUTER", "<$INNER>", 1);
    // $OUTER becomes <$INNER> and then <x>. $UNSET vanishes and leaves two spaces, INNER is
    // replaced as the beginning of INNER_TOO, and the last "$" vanishes too.
    QxPreferences::setValue("Z", L"\xE9 $OUTER $UNSET $INNER_TOO $");
    EXPECT_EQ(QxPreferences::getValue("Z"), L"\xE9 <x>  x_TOO ");

    setenv("SELF", "$SELF", 1);
    setenv("DOUBLING", "$DOUBLING $DOUBLING", 1);
    setenv("PING", "a$PONG", 1);
    setenv("PONG", "b$PING", 1);
    for (const char* value : {"$SELF", "$DOUBLING", "$PING"}) {
        QxPreferences::setValue("Z", value);
        EXPECT_EQ(QxPreferences::getValue("Z"), value);
    }
}

// A shorter name is replaced where it begins a longer one, replaced text can join what follows, and
// a "$" that names nothing stands for the empty name.
TEST(Preferences, ExpandReferencesOneNameAtATimeWithinBounds) {
    // Two halves make 1,000,000 characters, which are still expanded. Two texts of 550,000 are too
    // many, and the value stays as it was.
    const std::string half(500'000, 'x');
    // With A = 1 and B1 = !, "$A x$B$A" first becomes "1 x$B1", since each $A is replaced at once.
    // The joined text now names B1, which gives "1 x!". With A = $B and B = "$ $A", the empty name
    // strips both dollar signs and leaves " A".
    const struct {
        Settings settings;
        std::string value, expanded;
    } cases[] = {
        {{{"X", "1"}}, "a$X b$U c $ d$", "a1 b c  d"},
        {{{"O", "<$I>"}, {"I", "x"}}, "$O$I", "<x>x"},
        {{{"A", "x"}}, "$A $AB", "x xB"},
        {{{"A", "1"}, {"B1", "!"}}, "$A x$B$A", "1 x!"},
        {{{"A", "x"}, {"C", "$A"}}, "$A $C", "x x"},
        {{{"A", "$B"}, {"B", "$ $A"}}, "$A", " A"},
        {{{"", "y"}}, "a$ b$C", "ay byC"},
        {{{"P", "a$Q"}, {"Q", "b$P"}}, "<$P>", "<$P>"},
        {{{"S", "$S"}}, "$S", "$S"},
        {{{"D", "$D $D"}}, "$D", "$D"},
        {{{"A", "x$A"}}, "$A$Z " + half, "$A$Z " + half},
        {{{"A", "$A$Z"}}, "$A", "$A"},
        {{{"A", "$B"}, {"B", "$A"}}, "$X $A$A$A", "$X $A$A$A"},
        {{{"", "$"}}, "a$ b", "a$ b"},
        {chain(1000), "<$N0>", "<end>"},
        {chain(1001), "<$N0>", "<$N0>"},
        {{{"A", "$B$B"}, {"B", half}}, "$A", half + half},
        {{{"A", "$B$B"}, {"B", half + repeated("x", 50'000)}}, "$A", "$A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.settings, c.value.c_str()), c.value == c.expanded ? c.value.c_str() : c.expanded.c_str())
            << c.value.substr(0, 40);

    // Giving up must return the wide original too, not a narrowed copy.
    const Settings circle = {{"A", "$B"}, {"B", "$A"}};
    EXPECT_EQ(expand(circle, L"\xE9 $A"), L"\xE9 $A");
}

// Replacing the same names over and over would rescan the whole value up to 1000 times.
TEST(Preferences, EndACircleOfReferencesAsSoonAsItShows) {
    // Expansion ends when a replaced name turns up again. For "$A$Z" with A = x$A that is after
    // one look-up, before Z is ever asked for. With X = 1 and A = $A it takes two, and the result
    // still shows $X unexpanded.
    const struct {
        Settings settings;
        std::string value;
        int lookups;
    } cases[] = {
        {{{"A", "$B"}, {"B", "$A"}}, repeated("$A", 500'000), 2},
        {{{"S", "$S"}}, "$S", 1},
        {{{"D", "$D $D"}}, "$D", 1},
        {{{"P", "a$Q"}, {"Q", "b$P"}}, "<$P>", 2},
        {{{"A", "x$A"}}, "$A$Z " + std::string(1000, 'y'), 1},
        {{{"X", "1"}, {"A", "$A"}}, "$X $A", 2},
    };
    for (const auto& c : cases) {
        int lookups = 0;
        EXPECT_EQ(expand(c.settings, c.value.c_str(), &lookups), c.value.c_str()) << c.value.substr(0, 40);
        EXPECT_EQ(lookups, c.lookups) << c.value.substr(0, 40);
    }
}

TEST(Preferences, ExpandWideNamesInASingleByteLocale) {
    QxTest::runInFreshProcess([] {
        const QxTest::ScratchDirectory scratch;
        // Builds a locale where U+00E9 is the single byte E9. LOCPATH makes the C library search
        // the scratch directory, and LC_ALL selects the locale.
        QxTest::runCommand("localedef -i C -f ISO-8859-1 " + scratch.path("latin1"));
        setenv("LOCPATH", scratch.path().c_str(), 1);
        setenv("LC_ALL", "latin1", 1);

        QxPreferences::setValue(L"caf\xE9", "open");
        // The euro sign U+20AC has no place in Latin-1, so the value has to stay wide while the
        // name in it is looked up.
        QxPreferences::setValue("Z", L"$caf\xE9 \x20AC");
        EXPECT_EQ(QxPreferences::getValue("Z"), L"open \x20AC");
    });
}

} // namespace
