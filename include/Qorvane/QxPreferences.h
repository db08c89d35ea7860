#pragma once

#include <Qorvane/QxString.h>

namespace Qorvane {

/// The process-wide settings; safe to use from any thread. They are read once, on first use, from
/// the file that the environment variable QX_CONFIG_FILE names and then from "qorvane.cfg" in the
/// current directory. A name that neither sets is looked up in the environment. Changes live in
/// memory only.
///
/// Every operation throws `boost::interprocess::lock_exception` when the lock cannot be taken.
class QX_API QxPreferences {
public:
    QxPreferences() = delete;

    /// The setting's text; empty when it is not set.
    static QxString getValue(const QxString& name);

    /// The typed getters answer `fallback` when the text is empty or does not parse as a whole.
    static QxString getString(const QxString& name, const QxString& fallback);
    static double getDouble(const QxString& name, double fallback);
    static float getFloat(const QxString& name, float fallback);
    static long getInt64(const QxString& name, long fallback);
    static int getInt32(const QxString& name, int fallback);

    /// Accepts "TRUE", "T", "FALSE" and "F" in any case, and integers.
    static bool getBool(const QxString& name, bool fallback);

    /// Stores `value` with each "$NAME" replaced by that setting, until no "$" is left; a value
    /// whose references go round in a circle is stored as given. The name "-NAME" removes NAME.
    static void setValue(const QxString& name, const QxString& value);
    static void setString(const QxString& name, const QxString& value);

    /// Floating-point numbers are stored with six decimals.
    static void setDouble(const QxString& name, double value);
    static void setFloat(const QxString& name, float value);
    static void setInt64(const QxString& name, long value);
    static void setInt32(const QxString& name, int value);

    /// Stores "1" or "0".
    static void setBool(const QxString& name, bool value);
};

} // namespace Qorvane
