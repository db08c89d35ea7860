#include <Qorvane/QxPreferences.h>

#include "QxCheckedMath.h"
#include "QxFile.h"
#include "QxFileHelper.h"

#include <boost/interprocess/sync/interprocess_recursive_mutex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <string_view>

namespace Qorvane {
namespace {

constexpr std::string_view kBlanks = " \t";

/// The store behind `QxPreferences`. The mutex is recursive because expanding a value looks up others.
class QxPreferencesImpl {
public:
    /// Reads the configuration files, once.
    static void initialize();
    static void readFile(const QxString& path);

    static inline boost::interprocess::interprocess_recursive_mutex s_mutex;
    static inline std::map<QxString, QxString> s_dictionary;

private:
    static void readLine(std::string_view line);

    static inline bool s_initialized = false;
};

QxString toQxString(std::string_view bytes) {
    return std::string(bytes).c_str();
}

std::string_view skipAny(std::string_view text, std::string_view set) {
    return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// A wide character counts as the single byte that it is in the locale's encoding, if it is one.
bool isNameCharacter(wchar_t c) {
    return std::isalnum(std::wctob(static_cast<wint_t>(c))) != 0 || c == L'_';
}

/// The name that the "$" at `dollar` refers to; it may be empty.
template <class Text>
Text referenceAt(const Text& text, size_t dollar) {
    const auto start = text.begin() + static_cast<std::ptrdiff_t>(dollar) + 1;
    return {start, std::find_if_not(start, text.end(), [](auto c) { return isNameCharacter(c); })};
}

/// The name that the first "$" refers to. It is cut from the text's own elements: taken from a
/// converted form, it might not be found in the text again.
QxString firstReference(const QxString& text) {
    const auto cut = [](const auto& elements) { return QxString(referenceAt(elements, elements.find('$')).c_str()); };
    return text.isUnicode() ? cut(text.toStdWString()) : cut(text.toStdString());
}

/// Replaces each reference once; what it brings in is not examined.
QxString expandOnce(std::string_view text) {
    QxString expanded;
    for (size_t dollar = text.find('$'); dollar != std::string_view::npos; dollar = text.find('$')) {
        const std::string_view name = referenceAt(text, dollar);
        expanded += toQxString(text.substr(0, dollar));
        if (!name.empty()) // A "$" that names nothing is dropped.
            expanded += QxPreferences::getValue(toQxString(name));
        text.remove_prefix(dollar + 1 + name.size());
    }
    return expanded += toQxString(text);
}

/// Replaces references until none is left. Only a replacement that brings in a "$" can keep that
/// from ending, so from the first such one the work is bounded; beyond it `value` is answered as is.
QxString expandFully(const QxString& value) {
    constexpr int kMaxNestedReplacements = 1000;
    constexpr uint64_t kMaxNestedGrowth = uint64_t{1} << 20;

    QxString expanded = value;
    int nestedReplacements = 0;
    while (expanded.contains("$")) {
        const QxString name = firstReference(expanded);
        const QxString replacement = QxPreferences::getValue(name);
        if (replacement.contains("$"))
            ++nestedReplacements;
        if (nestedReplacements > 0) {
            const std::string_view text = expanded.toUtf8();
            const auto references = static_cast<uint64_t>(std::count(text.begin(), text.end(), '$'));
            if (nestedReplacements > kMaxNestedReplacements || text.size() > value.getLength() + kMaxNestedGrowth ||
                saturatedProduct({references, replacement.getLength()}) > kMaxNestedGrowth)
                return value;
        }
        expanded.replace("$" + name, replacement);
    }
    return expanded;
}

template <class Number>
Number parseSetting(const QxString& name, Number (QxString::*parse)(bool*) const, Number fallback) {
    bool ok = false;
    const Number number = (QxPreferences::getValue(name).*parse)(&ok);
    return ok ? number : fallback;
}

void QxPreferencesImpl::initialize() {
    const std::lock_guard lock(s_mutex);
    if (s_initialized)
        return;
    s_initialized = true; // Before reading, whose own lookups come back here.
    const char* const path = std::getenv("QX_CONFIG_FILE");
    if (path && *path != '\0')
        readFile(path);
    readFile("qorvane.cfg");
}

void QxPreferencesImpl::readFile(const QxString& path) {
    const std::lock_guard lock(s_mutex);
    const QxFileHandle file(QxFileHelper::open(path, "r"));
    if (!file)
        return;
    std::array<char, 8190> line{};
    while (std::fgets(line.data(), line.size(), file.get()))
        readLine(line.data());
}

void QxPreferencesImpl::readLine(std::string_view line) {
    line = line.substr(0, line.find('#'));
    line = line.substr(0, line.find_last_not_of(" \t\r\n") + 1);
    line = skipAny(line, " \t+");
    const bool removes = line.starts_with('-');
    if (removes)
        line.remove_prefix(1);
    if (line.empty())
        return;

    const std::string_view name = line.substr(0, line.find_first_of(kBlanks, 1));
    if (removes)
        s_dictionary.erase(toQxString(name));
    else
        s_dictionary.insert_or_assign(toQxString(name), expandOnce(skipAny(line.substr(name.size()), kBlanks)));
}

} // namespace

QxString QxPreferences::getValue(const QxString& name) {
    const std::lock_guard lock(QxPreferencesImpl::s_mutex);
    QxPreferencesImpl::initialize();
    auto& dictionary = QxPreferencesImpl::s_dictionary;
    if (const auto entry = dictionary.find(name); entry != dictionary.end())
        return entry->second;
    const char* const variable = std::getenv(name.toStdString().c_str());
    if (!variable || *variable == '\0')
        return {};
    return dictionary[name] = variable;
}

QxString QxPreferences::getString(const QxString& name, const QxString& fallback) {
    const QxString value = getValue(name);
    return !value ? fallback : value;
}

double QxPreferences::getDouble(const QxString& name, double fallback) {
    return parseSetting(name, &QxString::toDouble, fallback);
}

float QxPreferences::getFloat(const QxString& name, float fallback) {
    return parseSetting(name, &QxString::toFloat, fallback);
}

long QxPreferences::getInt64(const QxString& name, long fallback) {
    return parseSetting(name, &QxString::toInt64, fallback);
}

int QxPreferences::getInt32(const QxString& name, int fallback) {
    return parseSetting(name, &QxString::toInt32, fallback);
}

bool QxPreferences::getBool(const QxString& name, bool fallback) {
    const QxString value = getValue(name).upper();
    if (value == "TRUE" || value == "T")
        return true;
    if (value == "FALSE" || value == "F")
        return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number != 0 : fallback;
}

void QxPreferences::setValue(const QxString& name, const QxString& value) {
    const std::lock_guard lock(QxPreferencesImpl::s_mutex);
    QxPreferencesImpl::initialize();
    if (name[0] == '-')
        QxPreferencesImpl::s_dictionary.erase(name.getSubString(1, QxString::npos));
    else
        QxPreferencesImpl::s_dictionary.insert_or_assign(name, expandFully(value));
}

void QxPreferences::setString(const QxString& name, const QxString& value) {
    setValue(name, value);
}

void QxPreferences::setDouble(const QxString& name, double value) {
    setValue(name, QxString().setNum(value));
}

void QxPreferences::setFloat(const QxString& name, float value) {
    setValue(name, QxString().setNum(value));
}

void QxPreferences::setInt64(const QxString& name, long value) {
    setValue(name, QxString().setNum(value));
}

void QxPreferences::setInt32(const QxString& name, int value) {
    setValue(name, QxString().setNum(value));
}

void QxPreferences::setBool(const QxString& name, bool value) {
    setValue(name, value ? "1" : "0");
}

} // namespace Qorvane
