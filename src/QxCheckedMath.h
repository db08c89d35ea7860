#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace Qorvane {

/// The product, or nothing when it does not fit 64 bits.
[[nodiscard]] constexpr std::optional<uint64_t> checkedProduct(std::initializer_list<uint64_t> factors) {
    uint64_t product = 1;
    for (const uint64_t factor : factors) {
        if (__builtin_mul_overflow(product, factor, &product))
            return std::nullopt;
    }
    return product;
}

/// The sum, or nothing when it does not fit 64 bits.
[[nodiscard]] constexpr std::optional<uint64_t> checkedSum(std::initializer_list<uint64_t> terms) {
    uint64_t sum = 0;
    for (const uint64_t term : terms) {
        if (__builtin_add_overflow(sum, term, &sum))
            return std::nullopt;
    }
    return sum;
}

/// The product, or the largest value when it does not fit: a size that no allocation can satisfy.
[[nodiscard]] constexpr uint64_t saturatedProduct(std::initializer_list<uint64_t> factors) {
    return checkedProduct(factors).value_or(UINT64_MAX);
}

/// The quotient rounded up, without overflow. `divisor` is not 0.
[[nodiscard]] constexpr uint64_t divideRoundingUp(uint64_t value, uint64_t divisor) {
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

/// Whether `size` bytes from `offset` end at or before `limit`.
[[nodiscard]] constexpr bool fitsWithin(uint64_t offset, uint64_t size, uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

/// Whether a compressed file may claim so much memory: up to 1 GiB, or 10,000 times its own size.
[[nodiscard]] constexpr bool isPlausibleDecodedSize(uint64_t decodedBytes, uint64_t fileSize) {
    constexpr uint64_t kAlwaysAllowed = uint64_t{1} << 30;
    constexpr uint64_t kLargestRatio = 10'000;
    return decodedBytes <= kAlwaysAllowed || decodedBytes <= saturatedProduct({fileSize, kLargestRatio});
}

} // namespace Qorvane
