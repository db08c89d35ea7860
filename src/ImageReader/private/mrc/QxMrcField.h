#pragma once

#include "QxByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

// What the header layouts are made of. A layout is a table of fields over a block of little-endian
// bytes; it is the one source of the parsed values, their descriptions and their offsets.

namespace Qorvane {

/// Characters as they are stored: they need not end in a NUL.
template <size_t Length>
using QxMrcText = std::array<char, Length>;

using QxMrcLabels = std::array<QxMrcText<80>, 10>;

/// The parsed fields of one block, in byte order of their keys. `Value` is a variant.
template <class Value>
using QxMrcFieldMap = std::map<std::string_view, Value>;

namespace MrcLayout {

/// Names the type of a field in the file, and the type that holds it once it is parsed.
template <class Stored, class Held = Stored>
struct TypeTag {};

inline constexpr TypeTag<int8_t> kInt8;
inline constexpr TypeTag<int16_t, int32_t> kInt16;
inline constexpr TypeTag<int32_t> kInt32;
inline constexpr TypeTag<uint32_t> kUInt32;
inline constexpr TypeTag<float> kFloat;
inline constexpr TypeTag<double> kDouble;
inline constexpr TypeTag<QxMrcLabels> kLabels;
template <size_t Length>
inline constexpr TypeTag<QxMrcText<Length>> kText{};
template <size_t Count>
inline constexpr TypeTag<std::array<float, Count>> kFloats{};

/// The number, or the array of them, that is stored at `bytes`.
template <class T>
T load(const unsigned char* bytes) {
    if constexpr (std::is_arithmetic_v<T>) {
        return loadUnaligned<T>(bytes, std::endian::little);
    } else {
        using Element = typename T::value_type;
        T elements;
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i] = load<Element>(bytes + i * sizeof(Element));
        return elements;
    }
}

/// One row of a layout.
template <class Value>
struct Field {
    template <class Stored, class Held>
    constexpr Field(const char* key, size_t offset, TypeTag<Stored, Held>, const char* description)
        : key(key), description(description), offset(offset), width(sizeof(Stored)), decode(&decodeAs<Stored, Held>) {}

    std::string_view key;
    const char* description;
    size_t offset;
    size_t width;
    Value (*decode)(const unsigned char* fieldBytes);

private:
    template <class Stored, class Held>
    static Value decodeAs(const unsigned char* fieldBytes) {
        return Value(std::in_place_type<Held>, load<Stored>(fieldBytes));
    }
};

template <class Value>
using Fields = std::span<const Field<Value>>;

/// Whether each byte of a block of `Size` bytes belongs to exactly one field of the tables.
template <size_t Size, class... Tables>
constexpr bool coversExactly(const Tables&... tables) {
    std::array<int, Size> owners{};
    const auto claim = [&owners](const auto& table) {
        for (const auto& field : table) {
            for (size_t i = 0; i < field.width; ++i)
                ++owners.at(field.offset + i);
        }
    };
    (claim(tables), ...);
    return std::all_of(owners.begin(), owners.end(), [](int count) { return count == 1; });
}

/// Where a field lies in its block. An unknown key does not compile.
template <class Table>
consteval size_t offsetOf(const Table& table, std::string_view key) {
    for (const auto& field : table) {
        if (field.key == key)
            return field.offset;
    }
    throw std::out_of_range("no such field");
}

template <class Value>
QxMrcFieldMap<Value> parse(Fields<Value> fields, std::span<const unsigned char> block) {
    QxMrcFieldMap<Value> values;
    for (const Field<Value>& field : fields)
        values.emplace(field.key, field.decode(&block[field.offset]));
    return values;
}

} // namespace MrcLayout
} // namespace Qorvane
