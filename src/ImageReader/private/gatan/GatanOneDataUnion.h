#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace Qorvane {

class GatanDataArray;
class GatanDataStruct;

/// One decoded value: nothing, a simple value as `visitSimpleType` holds it, a string (one character
/// per 16-bit unit), a structure or an array.
using GatanOneDataUnion =
    std::variant<std::monostate, int16_t, int32_t, uint16_t, uint32_t, float, double, bool, int8_t, uint8_t, int64_t,
                 uint64_t, std::wstring, std::unique_ptr<GatanDataStruct>, std::unique_ptr<GatanDataArray>>;

/// A simple value as another type of number. Floating point becomes an integer by truncation toward
/// zero, saturating, with 0 for NaN; an integer keeps its low bits.
template <class To, class From>
[[nodiscard]] To convertOneValue(From value) {
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
        using Limits = std::numeric_limits<To>;
        if (std::isnan(value))
            return 0;
        if (value <= static_cast<From>(Limits::min()))
            return Limits::min();
        if (value >= static_cast<From>(Limits::max()))
            return Limits::max();
    }
    return static_cast<To>(value);
}

/// A simple value as a number. Anything else gives 0 and false.
bool getOneDataValue(const GatanOneDataUnion& cell, int64_t& value);
bool getOneDataValue(const GatanOneDataUnion& cell, double& value);

/// A simple value, or the first two fields of a structure. What is missing is 0.
bool getOneDataValue(const GatanOneDataUnion& cell, double& first, double& second);

/// A simple value or a string as text; anything else gives the empty text and false. Floating point
/// has six significant digits. A character below 256 is one byte, any other is written as UTF-8.
bool getOneDataValue(const GatanOneDataUnion& cell, std::string& text);

} // namespace Qorvane
