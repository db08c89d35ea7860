#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Qorvane {

/// The integer or floating-point value with its bytes reversed.
template <class T>
[[nodiscard]] constexpr T byteSwapped(T value) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (sizeof(T) == 1)
        return value;
    else if constexpr (sizeof(T) == 2)
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
    else if constexpr (sizeof(T) == 4)
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
    else
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
}

/// The value stored at `bytes`, at any alignment, in the given byte order.
template <class T>
[[nodiscard]] T loadUnaligned(const void* bytes, std::endian order = std::endian::native) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return order == std::endian::native ? value : byteSwapped(value);
}

/// Stores the value at `bytes`, at any alignment, in the given byte order.
template <class T>
void storeUnaligned(void* bytes, T value, std::endian order = std::endian::native) {
    if (order != std::endian::native)
        value = byteSwapped(value);
    std::memcpy(bytes, &value, sizeof value);
}

} // namespace Qorvane
