#include "QxBuffer/QxInstructionSet.h"

#include <atomic>

namespace Qorvane {
namespace {

std::atomic<bool> s_limitedToBaseline{false};

bool processorHasAvx2() {
#if defined(__x86_64__)
    // Explicit, because a host may convert pixels from a static constructor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

bool useAvx2() {
    static const bool s_hasAvx2 = processorHasAvx2();
    return s_hasAvx2 && !s_limitedToBaseline.load(std::memory_order_relaxed);
}

void limitToBaselineInstructions(bool limited) {
    s_limitedToBaseline.store(limited, std::memory_order_relaxed);
}

} // namespace Qorvane
