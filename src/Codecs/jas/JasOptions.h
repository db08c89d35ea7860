#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Qorvane::Jas {

/// A text of words `name` or `name=value` between white space: the options of an encoder, or a line
/// of a "mif" header. The text must outlive it.
class Options {
public:
    struct Word {
        std::string_view name;
        std::string_view value;
    };

    /// Reads up to the first word whose name is not made of letters, digits and underscores.
    explicit Options(std::string_view text);

    /// False when such a word was met.
    bool isWellFormed() const { return m_isWellFormed; }

    const std::vector<Word>& words() const { return m_words; }

    /// The value of the last word of that name.
    std::optional<std::string_view> find(std::string_view name) const;

    /// A flag is on when it is named, whatever its value.
    bool has(std::string_view name) const { return find(name).has_value(); }

    /// The integer that the value starts with, 0 when there is none, or `absent` without the word.
    int64_t getInteger(std::string_view name, int64_t absent) const;

private:
    std::vector<Word> m_words;
    bool m_isWellFormed = true;
};

/// The number that the text starts with, whatever the locale. An integer saturates.
std::optional<int64_t> parseLeadingInteger(std::string_view text);
std::optional<double> parseLeadingReal(std::string_view text);

} // namespace Qorvane::Jas
