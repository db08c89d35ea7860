/*
 * Replaces the global allocation functions with ones that give out after a set count, and uses
 * them to check that converting needs no heap and that a failed allocation leaves a buffer empty.
 * One counter, shared by the replaced functions and the tests, carries the limit. It is in force
 * only while a guard object lives, so the test framework can allocate as usual before and after.
 */
#include "QxBuffer/TestBuffer.h"

#include <cstdlib>
#include <new>

namespace {

/// How many more allocations succeed; negative for no limit.
int s_allocationsLeft = -1;

} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    if (s_allocationsLeft == 0)
        throw std::bad_alloc();
    if (s_allocationsLeft > 0)
        --s_allocationsLeft;
    return std::malloc(size);
}

// The sanitizers replace every form, so none of them may be left to its default.
void* operator new[](std::size_t size) {
    return operator new(size);
}
// Goes straight to malloc, so a request made this way neither uses up the limit nor is stopped by
// it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size);
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace QxTest {
namespace {

using namespace Qorvane;

/// Calls `action` once freely, for the loggers to be looked up, and then with few allocations left.
template <class Action>
bool withAllocationsLeft(int allocations, Action action) {
    // Lifts the limit on leaving the scope, even when `action` throws std::bad_alloc. The result
    // of `action` is computed before that happens.
    struct Limit {
        explicit Limit(int left) { s_allocationsLeft = left; }
        ~Limit() { s_allocationsLeft = -1; }
    };
    action();
    const Limit limit(allocations);
    return action();
}

TEST(Allocation, ConvertingAllocatesNothing) {
    const uint32_t sources[] = {kMono | bits(16),
                                kMono | bits(1),
                                kBgr | bits(24),
                                kRgb | bits(36),
                                kMono | kFloat | bits(32),
                                QX_BUFFER_YUV422 | bits(16),
                                QX_BUFFER_BAYER_RG | bits(16)};
    const Bytes pixels = noise(64);
    Bytes buffer(24);
    for (const uint32_t type : sources) {
        // Both infos are built inside the action, so constructing them may not allocate either.
        EXPECT_TRUE(withAllocationsLeft(0, [&] {
            QxBufferInfo from;
            QxBufferInfo to;
            from.m_bufferType = type;
            to.m_bufferType = kRgb | bits(24);
            from.m_width = to.m_width = 8;
            from.m_height = to.m_height = 1;
            from.m_pData = const_cast<unsigned char*>(pixels.data());
            to.m_pData = buffer.data();
            return convert(from, to);
        })) << type;
    }
}

TEST(Allocation, FailureHalfwayThroughThePlanesLeavesNoData) {
    for (int allocations = 0; allocations < 4; ++allocations) {
        TestBuffer buffer(kRgb | kPlanar | bits(24), 4, 4, {});
        buffer.m_nbPlanes = 3;
        // The free first run leaves the buffer allocated, so the limited run starts from a filled
        // buffer and must still end with none. Limits of 0 to 3 all have to fail, which means a
        // full set of planes takes at least four allocations.
        EXPECT_FALSE(withAllocationsLeft(allocations, [&] { return buffer.AllocateData(); }));
        EXPECT_EQ(buffer.m_pData, nullptr);
        EXPECT_FALSE(buffer.m_needFreeData);
    }
}

} // namespace
} // namespace QxTest
