#include "QxFile.h"

#include "support/TestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Qorvane;

namespace {

// Reads large enough to go through staging where they are placed slowly, copied out of it plainly or
// with streaming stores, and reads that stop at the end of a cut file, must deliver the file's bytes
// wherever the destination lies.
TEST(File, ReadsTheFileAtEveryPlacementOfTheDestination) {
    const QxTest::ScratchDirectory scratch;
    constexpr size_t kFileBytes = (size_t{1} << 20) + 4099; // not a whole number of staging pieces
    QxTest::Bytes bytes(kFileBytes);
    uint32_t state = 12345;
    for (unsigned char& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<unsigned char>(state >> 24);
    }
    const QxFileHandle file(std::fopen(scratch.write("bytes", bytes).c_str(), "rb"));
    ASSERT_TRUE(file);

    QxTest::Bytes buffer(kFileBytes + 8192);
    const struct {
        uint64_t offset;
        size_t size;
    } reads[] = {
        {8, kFileBytes - 8}, {0, kFileBytes}, {4096 + 100, (size_t{300} << 10) + 5}, {777, 70000}, {3000, 5000}};
    for (const auto& read : reads) {
        for (size_t place = 0; place < 4096; place += 4) {
            const uint64_t streamingFrom = place / 64 % 2; // 1 streams every copy out, 0 only large ones.
            SCOPED_TRACE(testing::Message() << "offset " << read.offset << ", size " << read.size << ", place " << place
                                            << ", streaming from " << streamingFrom);
            const QxTest::StreamingThreshold threshold(streamingFrom);
            // The destination's distance past the offset modulo a page is `place`.
            const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
            const size_t skip = (place + read.offset - start % 4096 + 4096) % 4096;
            unsigned char* const destination = buffer.data() + skip;
            std::memset(buffer.data(), 0xCD, buffer.size());
            ASSERT_EQ(readAt(file.get(), read.offset, destination, read.size), read.size);
            ASSERT_EQ(std::memcmp(destination, bytes.data() + read.offset, read.size), 0);
            ASSERT_EQ(destination[read.size], 0xCD);
            if (skip) {
                ASSERT_EQ(destination[-1], 0xCD);
            }
            if (place % 64 == 16) { // past the end of the file: what is there, and no more
                const uint64_t offset = kFileBytes - read.size / 2;
                std::memset(buffer.data(), 0xCD, buffer.size());
                ASSERT_EQ(readAt(file.get(), offset, destination, read.size), kFileBytes - offset);
                ASSERT_EQ(std::memcmp(destination, bytes.data() + offset, kFileBytes - offset), 0);
                ASSERT_EQ(destination[kFileBytes - offset], 0xCD);
            }
        }
    }
}

// A destination moved past the slow placements is the nearest one that is not slow.
TEST(File, SkipsSlowPlacementsToTheNearestFastOne) {
    std::vector<unsigned char> block(2 * 4096);
    for (const uint64_t offset : {uint64_t{0}, uint64_t{8}, uint64_t{4095}, uint64_t{1} << 40}) {
        for (size_t place = 0; place < 4096; ++place) {
            unsigned char* const destination = block.data() + place;
            unsigned char* const skipped = skipSlowPlacement(destination, offset);
            ASSERT_FALSE(isSlowPlacement(skipped, offset)) << offset << ", " << place;
            for (unsigned char* nearer = destination; nearer < skipped; ++nearer)
                ASSERT_TRUE(isSlowPlacement(nearer, offset)) << offset << ", " << place;
            ASSERT_LT(skipped - destination, static_cast<ptrdiff_t>(kSlowPlacementBytes));
        }
    }
}

} // namespace
