#include <Qorvane/QxPreferences.h>

#include "QxCheckedMath.h"
#include "QxFile.h"
#include "QxFileHelper.h"
#include "QxPreferencesExpansion.h"

#include <boost/interprocess/sync/interprocess_recursive_mutex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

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

/// Watches the replacements of `expandReferences` for a circle. Two things make one certain. The
/// text before the first "$" never changes again. And what a replacement puts at the first "$"
/// changes by its own content alone, as long as the element after it cannot continue a name, which
/// it cannot at first: whatever each later step replaces lies wholly inside or wholly outside it.
/// So when the name at the first "$" comes back inside what its own last replacement brought in,
/// the same steps follow again, and bring it back again, for ever, unless what follows that "$"
/// can take on a name character: it cannot when every value replaced since then begins with
/// an element that ends a name, nor when nothing right after it is replaced then.
template <class Text>
class CircleWatch {
public:
    /// Call first at each step, with the text and the position of its first "$".
    void advance(const Text& text, size_t head) {
        std::erase_if(m_insertions, [&](const Insertion& insertion) { return insertion.end <= head; });
        for (Insertion& insertion : m_insertions) {
            if (insertion.end < text.size() && isNameCharacter(text[insertion.end]))
                insertion.selfContained = false;
        }
    }

    /// Whether replacing `name`, found at `head`, would go on for ever.
    bool repeatsForEver(const Text& text, size_t head, const Text& name) const {
        for (auto insertion = m_insertions.rbegin(); insertion != m_insertions.rend(); ++insertion) {
            if (insertion->name == name && insertion->selfContained)
                return m_unsafeSteps == m_unsafeStepsBefore[insertion->firstStep] ||
                       isUntouchedSince(insertion->firstStep, text, head + 1 + name.size());
        }
        return false;
    }

    /// Notes the step that replaces every `what` in `text` by `with`, the first of them at `head`.
    void record(const Text& text, size_t head, const Text& name, const Text& what, const Text& with) {
        const size_t step = m_unsafeStepsBefore.size();
        m_unsafeStepsBefore.push_back(m_unsafeSteps);
        if (with.empty() || isNameCharacter(with.front()))
            ++m_unsafeSteps;
        m_lastStep[name] = step;

        std::vector<size_t> found;
        for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + what.size()))
            found.push_back(at);
        for (Insertion& insertion : m_insertions) {
            const auto before =
                static_cast<uint64_t>(std::lower_bound(found.begin(), found.end(), insertion.end) - found.begin());
            const uint64_t grown = insertion.end + before * with.size();
            const uint64_t removed = before * what.size();
            insertion.end = grown > removed ? grown - removed : 0; // Exact unless it is no longer self-contained.
        }
        if (with.find('$') != Text::npos)
            m_insertions.push_back({name, head + with.size(), step, true});
    }

private:
    /// Where a value that brought in a "$" was put: from the "$" it replaced up to `end`, the
    /// position of the first element after it.
    struct Insertion {
        Text name;
        size_t end;
        size_t firstStep;
        bool selfContained; // No element at `end` could continue a name so far.
    };

    /// Whether none of the references that follow one another from `position` (none at all when
    /// no "$" stands there) has been replaced since `step`, even in part. It answers false when they
    /// are too many or too long to tell cheaply.
    bool isUntouchedSince(size_t step, const Text& text, size_t position) const {
        constexpr size_t kMaxReferences = 64;
        constexpr size_t kMaxName = 64;
        for (size_t count = 0; position < text.size() && text[position] == '$'; ++count) {
            const Text name = referenceAt(text, position);
            if (count == kMaxReferences || name.size() > kMaxName)
                return false;
            for (size_t length = 0; length <= name.size(); ++length) {
                const auto last = m_lastStep.find(name.substr(0, length));
                if (last != m_lastStep.end() && last->second >= step)
                    return false;
            }
            position += 1 + name.size();
        }
        return true;
    }

    std::vector<Insertion> m_insertions;     // In the order made; an inner one after its outer one.
    std::vector<size_t> m_unsafeStepsBefore; // Per step, how many steps before it were unsafe...
    size_t m_unsafeSteps = 0;                // ...steps whose value might begin or continue a name.
    std::map<Text, size_t> m_lastStep;       // The last step that replaced each name.
};

/// `expandReferences` on the text as `elements` answers it: its own bytes or wide characters.
template <class Text>
QxString expandReferences(const QxString& value, const std::function<QxString(const QxString&)>& lookup,
                          Text (QxString::*elements)() const) {
    constexpr int kMaxNestedReplacements = 1000;
    constexpr uint64_t kMaxNestedGrowth = uint64_t{1} << 20;

    QxString expanded = value;
    int nestedReplacements = 0;
    CircleWatch<Text> circles;
    // Searching a wide text for "$" also sets the character type from the environment again,
    // which decides what a name character is.
    while (expanded.contains("$")) {
        const Text text = (expanded.*elements)();
        const size_t head = text.find('$');
        const Text reference = referenceAt(text, head);
        circles.advance(text, head);
        if (circles.repeatsForEver(text, head, reference))
            return value;

        const QxString name(reference.c_str());
        const QxString replacement = lookup(name);
        if (replacement.contains("$"))
            ++nestedReplacements;
        // Only a replacement that brings in a "$" can keep the steps from ending, so from the first
        // such one the work is bounded.
        if (nestedReplacements > 0) {
            const std::string_view utf8 = expanded.toUtf8();
            const auto references = static_cast<uint64_t>(std::count(utf8.begin(), utf8.end(), '$'));
            if (nestedReplacements > kMaxNestedReplacements || utf8.size() > value.getLength() + kMaxNestedGrowth ||
                saturatedProduct({references, replacement.getLength()}) > kMaxNestedGrowth)
                return value;
        }
        const QxString what = "$" + name;
        circles.record(text, head, reference, (what.*elements)(), (replacement.*elements)());
        expanded.replace(what, replacement);
    }
    return expanded;
}

} // namespace

QxString expandReferences(const QxString& value, const std::function<QxString(const QxString&)>& lookup) {
    // A replacement keeps the text's width, unless it empties it, which ends the steps.
    return value.isUnicode() ? expandReferences(value, lookup, &QxString::toStdWString)
                             : expandReferences(value, lookup, &QxString::toStdString);
}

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
        QxPreferencesImpl::s_dictionary.insert_or_assign(name, expandReferences(value, QxPreferences::getValue));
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
