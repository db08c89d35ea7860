#pragma once

// The conversion loops are plain C++ that the compiler vectorises. Each is compiled once for the
// architecture's baseline and, on x86-64, once more for AVX2; fastest<Loop>() picks between the two
// at run time. (target_clones would do the same, but clang does not take it on templates and its
// resolvers run before ThreadSanitizer is ready.)

namespace Qorvane {

/// Whether the loops may use AVX2.
bool useAvx2();

/// Makes useAvx2() answer false, so that tests reach the baseline loops on any processor.
void limitToBaselineInstructions(bool limited);

#if defined(__x86_64__)

template <auto Loop>
struct Avx2Loop;

template <typename... Arguments, void (*Loop)(Arguments...)>
struct Avx2Loop<Loop> {
    [[gnu::target("avx2"), gnu::flatten]] static void run(Arguments... arguments) { Loop(arguments...); }
};

#endif

/// The best build of `Loop` that this processor runs.
template <auto Loop>
decltype(Loop) fastest() {
#if defined(__x86_64__)
    if (useAvx2())
        return &Avx2Loop<Loop>::run;
#endif
    return Loop;
}

} // namespace Qorvane
