/*
 * Turns a decoded cell into a number, a pair of numbers or text. The overloads go through one
 * visitor that accepts only arithmetic alternatives, and handle strings and structures separately
 * where they support them. Outputs are reset before the cell is examined, so an unsuitable cell
 * leaves zero or empty text behind.
 */
#include "ImageReader/private/gatan/GatanOneDataUnion.h"

#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"
#include "QxTextEncodings.h"

#include <algorithm>
#include <charconv>

namespace Qorvane {
namespace {

/// Calls `visitor` with the cell's value when that is a simple one, and answers whether it was.
template <class Visitor>
bool visitSimpleValue(const GatanOneDataUnion& cell, Visitor visitor) {
    const auto visitIfSimple = [&]<class T>(const T& held) {
        // The check must be `if constexpr`: the visitors do not compile for strings, pointers or
        // the empty state.
        if constexpr (std::is_arithmetic_v<T>)
            visitor(held);
        return std::is_arithmetic_v<T>;
    };
    return std::visit(visitIfSimple, cell);
}

template <class Number>
bool getNumber(const GatanOneDataUnion& cell, Number& value) {
    value = 0;
    return visitSimpleValue(cell, [&](auto held) { value = convertOneValue<Number>(held); });
}

template <class T>
std::string simpleValueToText(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<T, int8_t>) {
        // A signed byte is taken as a character and an unsigned one as a number: 65 gives "A"
        // here, but "65" from the last branch.
        return std::string(1, static_cast<char>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        constexpr int kSignificantDigits = 6;
        char digits[32];
        // `std::to_chars` ignores the locale, so the decimal separator is a point everywhere. Six
        // digits also hide the widening of a float: 0.1f prints as 0.1.
        const std::to_chars_result end =
            std::to_chars(digits, std::end(digits), double{value}, std::chars_format::general, kSignificantDigits);
        return {digits, end.ptr};
    } else {
        return std::to_string(value);
    }
}

std::string charactersToText(const std::wstring& characters) {
    const auto isOneByte = [](wchar_t c) { return c < 256; };
    std::string text;
    for (auto next = characters.begin(); next != characters.end();) {
        if (isOneByte(*next)) {
            text += static_cast<char>(*next++);
            continue;
        }
        // A whole run at a time, so that the halves of a surrogate pair are encoded together.
        const auto runEnd = std::find_if(next, characters.end(), isOneByte);
        text += encodeUtf8({next, runEnd});
        next = runEnd;
    }
    return text;
}

} // namespace

bool getOneDataValue(const GatanOneDataUnion& cell, int64_t& value) {
    return getNumber(cell, value);
}

bool getOneDataValue(const GatanOneDataUnion& cell, double& value) {
    return getNumber(cell, value);
}

bool getOneDataValue(const GatanOneDataUnion& cell, double& first, double& second) {
    second = 0;
    // On failure this has already set `first` to 0, so an absent structure leaves both outputs at
    // 0.
    if (getNumber(cell, first))
        return true;
    const auto* held = std::get_if<std::unique_ptr<GatanDataStruct>>(&cell);
    const GatanDataStruct* structure = held ? held->get() : nullptr;
    if (!structure || !structure->getValue(first, 0))
        return false;
    // A structure with a single field succeeds with `second` at 0. With two or more, the result
    // depends on the second field, and `first` stays filled in even if that one fails.
    return structure->getNumOfFields() < 2 || structure->getValue(second, 1);
}

bool getOneDataValue(const GatanOneDataUnion& cell, std::string& text) {
    text.clear();
    if (const auto* characters = std::get_if<std::wstring>(&cell)) {
        text = charactersToText(*characters);
        return true;
    }
    return visitSimpleValue(cell, [&](auto held) { text = simpleValueToText(held); });
}

} // namespace Qorvane
