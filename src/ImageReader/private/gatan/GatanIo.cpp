/*
 * Fills wide-character buffers from 16-bit units and handles the size words whose width depends on
 * the file version. The two wide-character readers share one loop and differ only in the unit
 * reader they pass in.
 */
#include "ImageReader/private/gatan/GatanIo.h"

#include <algorithm>

namespace Qorvane {
namespace {

bool readCharacters(GatanStream& stream, wchar_t* buffer, int count, bool (*readUnit)(GatanStream&, uint16_t&)) {
    if (!buffer || count <= 0)
        return false;
    // The buffer must hold `count` + 1 elements. Clearing them all first keeps the text terminated
    // even when the stream ends midway.
    std::fill_n(buffer, static_cast<size_t>(count) + 1, L'\0');
    for (int i = 0; i < count; ++i) {
        uint16_t unit = 0;
        if (!readUnit(stream, unit))
            return false;
        buffer[i] = unit;
    }
    return true;
}

} // namespace

bool ReadOneWCharBigEndian(GatanStream& stream, wchar_t* buffer, int count) {
    return readCharacters(stream, buffer, count, ReadOneUInt16BigEndian);
}

bool ReadOneWCharLittleEndian(GatanStream& stream, wchar_t* buffer, int count) {
    return readCharacters(stream, buffer, count, ReadOneUInt16LittleEndian);
}

bool readWord(GatanStream& stream, GatanWordSize wordSize, uint64_t& word) {
    if (wordSize == QX_GATAN_DM4_WORD)
        return ReadOneUInt64BigEndian(stream, word);
    int32_t narrow = 0;
    const bool isRead = ReadOneInt32BigEndian(stream, narrow);
    // A stored -1 becomes 0xFFFFFFFFFFFFFFFF, which `wordToText` casts back to print "-1".
    word = static_cast<uint64_t>(int64_t{narrow});
    return isRead;
}

std::string wordToText(uint64_t word, GatanWordSize wordSize) {
    return wordSize == QX_GATAN_DM4_WORD ? std::to_string(word) : std::to_string(static_cast<int64_t>(word));
}

} // namespace Qorvane
