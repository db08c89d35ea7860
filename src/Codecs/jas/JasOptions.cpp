/*
 * Splits a text into names with optional values and reads numbers from the start of such values.
 * The constructor does all the splitting and keeps views into the caller's text; find searches the
 * resulting words, and getInteger parses what find answers.
 */
#include "Codecs/jas/JasOptions.h"

#include "Codecs/jas/JasText.h"

#include <algorithm>
#include <charconv>

namespace Qorvane::Jas {
namespace {

bool isNameCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::string_view withoutPlusSign(std::string_view text) {
    return text.substr(text.starts_with('+') ? 1 : 0);
}

} // namespace

Options::Options(std::string_view text) {
    for (auto start = std::find_if_not(text.begin(), text.end(), isSpace); start != text.end();) {
        const auto end = std::find_if(start, text.end(), isSpace);
        const auto nameEnd = std::find_if_not(start, end, isNameCharacter);
        // An empty name, as in "=5", or a foreign character, as in "a-b", stops the reading, but
        // the words before it are kept.
        m_isWellFormed = nameEnd != start && (nameEnd == end || *nameEnd == '=');
        if (!m_isWellFormed)
            return;
        // A name without an equals sign gets an empty value.
        m_words.push_back({{start, nameEnd}, {nameEnd == end ? end : nameEnd + 1, end}});
        start = std::find_if_not(end, text.end(), isSpace);
    }
}

std::optional<std::string_view> Options::find(std::string_view name) const {
    // Searches from the back, so that a repeated option overrides the earlier ones.
    const auto last = std::find_if(m_words.rbegin(), m_words.rend(), [&](const Word& w) { return w.name == name; });
    return last != m_words.rend() ? std::optional(last->value) : std::nullopt;
}

int64_t Options::getInteger(std::string_view name, int64_t absent) const {
    const std::optional<std::string_view> value = find(name);
    return value ? parseLeadingInteger(*value).value_or(0) : absent;
}

std::optional<int64_t> parseLeadingInteger(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus sign.
    text = withoutPlusSign(text);
    int64_t value = 0;
    const std::errc error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    // On overflow std::from_chars leaves the value unchanged, so the sign in the text decides
    // which limit to answer.
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? INT64_MIN : INT64_MAX;
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

std::optional<double> parseLeadingReal(std::string_view text) {
    text = withoutPlusSign(text);
    double value = 0;
    const std::errc error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

} // namespace Qorvane::Jas
