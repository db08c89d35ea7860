#include "support/TestSupport.h"

#include <cstdlib>

using namespace Qorvane;

namespace {

TEST(Preferences, ComeFromBothFilesAndTheEnvironment) {
    QxTest::runInFreshProcess([] {
        const QxTest::ScratchDirectory scratch;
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
        scratch.writeText("qorvane.cfg", "OVERRIDDEN $OVERRIDDEN, then local\n-REMOVED ignored\n");
        std::filesystem::current_path(scratch.path());
        setenv("QX_CONFIG_FILE", first.c_str(), 1);
        for (const char* name : {"TWICE", "REMOVED", "HIDDEN", "KEY", "ONLY_THERE"})
            setenv(name, "environment", 1);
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

        setenv("ONLY_THERE", "changed", 1);
        EXPECT_EQ(QxPreferences::getValue("ONLY_THERE"), "environment");
    });
}

TEST(Preferences, AreTypedWithFallbacks) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } booleans[] = {{"t", true},  {"True", true}, {"F", false}, {"0", false},
                    {" 2", true}, {"on", {}},     {"1 ", {}},   {"", {}}};
    for (const auto& c : booleans) {
        QxPreferences::setString("B", c.text);
        for (const bool fallback : {false, true})
            EXPECT_EQ(QxPreferences::getBool("B", fallback), c.value.value_or(fallback)) << c.text;
    }

    QxPreferences::setDouble("N", 0.1);
    EXPECT_EQ(QxPreferences::getString("N", "x"), "0.100000");
    EXPECT_EQ(QxPreferences::getFloat("N", 7), 0.1F);
    EXPECT_EQ(QxPreferences::getInt32("N", 7), 7);
    QxPreferences::setInt64("N", -(1L << 40));
    EXPECT_EQ(QxPreferences::getInt64("N", 7), -(1L << 40));
    EXPECT_EQ(QxPreferences::getInt32("N", 7), 7);
    QxPreferences::setValue("-N", "ignored");
    EXPECT_EQ(QxPreferences::getDouble("N", 7), 7);
}

TEST(Preferences, ExpandNestedReferencesAndSurviveCircles) {
    setenv("INNER", "x", 1);
    setenv("OUTER", "<$INNER>", 1);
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

TEST(Preferences, ExpandWideNamesInASingleByteLocale) {
    QxTest::runInFreshProcess([] {
        const QxTest::ScratchDirectory scratch;
        QxTest::runCommand("localedef -i C -f ISO-8859-1 " + scratch.path("latin1"));
        setenv("LOCPATH", scratch.path().c_str(), 1);
        setenv("LC_ALL", "latin1", 1);

        QxPreferences::setValue(L"caf\xE9", "open");
        QxPreferences::setValue("Z", L"$caf\xE9 \x20AC");
        EXPECT_EQ(QxPreferences::getValue("Z"), L"open \x20AC");
    });
}

} // namespace
