#pragma once

#include "ImageReader/private/gatan/GatanStream.h"
#include "QxByteOrder.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// Reads of single numbers. Each answers false, and stores 0, when the stream is closed or ends first.

namespace Qorvane {

constexpr std::endian toByteOrder(bool bigEndian) {
    return bigEndian ? std::endian::big : std::endian::little;
}

/// The value of a simple type that is stored at `bytes`.
template <class T>
[[nodiscard]] T loadOneValue(const unsigned char* bytes, std::endian order) {
    if constexpr (std::is_same_v<T, bool>)
        return *bytes != 0;
    else
        return loadUnaligned<T>(bytes, order);
}

template <class T>
[[nodiscard]] bool readOneValue(GatanStream& stream, T& value, std::endian order) {
    unsigned char bytes[sizeof(T)];
    const bool isRead = stream.read(bytes, sizeof bytes);
    value = isRead ? loadOneValue<T>(bytes, order) : T{};
    return isRead;
}

template <class T, std::endian Order>
[[nodiscard]] bool readInOrder(GatanStream& stream, T& value) {
    return readOneValue(stream, value, Order);
}

inline constexpr auto ReadOneByte = readInOrder<uint8_t, std::endian::big>;

inline constexpr auto ReadOneInt16BigEndian = readInOrder<int16_t, std::endian::big>;
inline constexpr auto ReadOneUInt16BigEndian = readInOrder<uint16_t, std::endian::big>;
inline constexpr auto ReadOneInt32BigEndian = readInOrder<int32_t, std::endian::big>;
inline constexpr auto ReadOneUInt32BigEndian = readInOrder<uint32_t, std::endian::big>;
inline constexpr auto ReadOneInt64BigEndian = readInOrder<int64_t, std::endian::big>;
inline constexpr auto ReadOneUInt64BigEndian = readInOrder<uint64_t, std::endian::big>;

inline constexpr auto ReadOneInt16LittleEndian = readInOrder<int16_t, std::endian::little>;
inline constexpr auto ReadOneUInt16LittleEndian = readInOrder<uint16_t, std::endian::little>;
inline constexpr auto ReadOneInt32LittleEndian = readInOrder<int32_t, std::endian::little>;
inline constexpr auto ReadOneUInt32LittleEndian = readInOrder<uint32_t, std::endian::little>;
inline constexpr auto ReadOneInt64LittleEndian = readInOrder<int64_t, std::endian::little>;
inline constexpr auto ReadOneUInt64LittleEndian = readInOrder<uint64_t, std::endian::little>;

/// Reads `count` 16-bit units, at least one, as a character each. `buffer` also takes a terminator.
[[nodiscard]] bool ReadOneWCharBigEndian(GatanStream& stream, wchar_t* buffer, int count);
[[nodiscard]] bool ReadOneWCharLittleEndian(GatanStream& stream, wchar_t* buffer, int count);

/// The bytes of a size, a count or a definition word: signed 32-bit in DM3, unsigned 64-bit in DM4,
/// and big-endian in both, whatever the byte order of the values.
enum GatanWordSize : unsigned { QX_GATAN_DM3_WORD = 4, QX_GATAN_DM4_WORD = 8 };

/// A DM3 word is widened with its sign, so a negative count is one that no file can hold.
[[nodiscard]] bool readWord(GatanStream& stream, GatanWordSize wordSize, uint64_t& word);

/// The word in decimal as the file has it: with its sign in DM3.
std::string wordToText(uint64_t word, GatanWordSize wordSize);

} // namespace Qorvane
