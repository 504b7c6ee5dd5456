/*
 * Measures how many AES rounds per second the processor can do when nothing but AESENC is in the
 * way, for each vector width it supports. The public function probes the processor, then runs one
 * timing loop per usable width, keeps the best turn and scales instructions to 16-byte blocks. The
 * loops share one macro body and differ only in vector type and intrinsics. The clock choice and
 * the result sink are plain globals, so measurements must not run on several threads at once.
 */
#include "aesenc_ceiling.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "blockforge.h"
#include "cpu_features.h"

namespace bench {

namespace {

constexpr int kChains = 12;  // independent AESENC chains, enough to cover the latency
// The clock is read once per 4096 x 12 = 49152 instructions, which keeps its cost out of the
// figure.
constexpr int kSteps = 4096;

// The thread's CPU time where the caller asks for it, as the other
// figures of the run are taken.
bool g_cpuTime = false;

// The starting point differs between the two clocks, so only differences between two calls mean
// anything.
double seconds() {
    if (g_cpuTime) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Each function runs rounds of AESENC on kChains registers until the time
// is up and returns AESENC instructions per second; the sum of the chains
// goes to a volatile sink so that nothing is optimised away.
volatile std::uint64_t g_sink;

// Forms the whole body of a rate function: it reads the parameter budget and ends in a return. As
// a macro it is compiled under the target attribute of the function that uses it. The do-while
// runs at least one batch, even for a budget of 0.
#define BENCH_CEILING_LOOP(Vec, aesenc, zero, set1, fold)                       \
    Vec state[kChains];                                                         \
    const Vec key = set1(0x5a5a5a5a);                                           \
    for (int c = 0; c < kChains; ++c) state[c] = set1(c + 1);                   \
    std::uint64_t instructions = 0;                                             \
    const double start = seconds();                                             \
    double elapsed = 0;                                                         \
    do {                                                                        \
        for (int s = 0; s < kSteps; ++s)                                        \
            for (int c = 0; c < kChains; ++c) state[c] = aesenc(state[c], key); \
        instructions += std::uint64_t{kSteps} * kChains;                        \
        elapsed = seconds() - start;                                            \
    } while (elapsed < budget);                                                 \
    Vec all = zero();                                                           \
    for (int c = 0; c < kChains; ++c) all = fold(all, state[c]);                \
    g_sink = static_cast<std::uint32_t>(_mm_cvtsi128_si32(castDown(all)));      \
    return static_cast<double>(instructions) / elapsed;

// The overloads let the macro reduce any width under one name; the low 128 bits are enough to keep
// the result in use.
__attribute__((target("aes,sse2"))) inline __m128i castDown(__m128i v) { return v; }
__attribute__((target("avx"))) inline __m128i castDown(__m256i v) {
    return _mm256_castsi256_si128(v);
}
__attribute__((target("avx512f"))) inline __m128i castDown(__m512i v) {
    return _mm512_maskz_extracti32x4_epi32(0xF, v, 0);
}

__attribute__((target("aes,sse2"))) double xmmRate(double budget) {
    BENCH_CEILING_LOOP(__m128i, _mm_aesenc_si128, _mm_setzero_si128, _mm_set1_epi32, _mm_xor_si128)
}

__attribute__((target("vaes,avx2"))) double ymmRate(double budget) {
    BENCH_CEILING_LOOP(__m256i, _mm256_aesenc_epi128, _mm256_setzero_si256, _mm256_set1_epi32,
                       _mm256_xor_si256)
}

// The masked form: GCC 12's _mm512_set1_epi32 starts from an undefined value
// that -Wuninitialized reports.
__attribute__((target("avx512f"))) inline __m512i zmmSet1(int value) {
    // The mask 0xFFFF selects all sixteen 32-bit elements, so none is zeroed.
    return _mm512_maskz_set1_epi32(0xFFFF, value);
}

__attribute__((target("vaes,avx512f"))) double zmmRate(double budget) {
    BENCH_CEILING_LOOP(__m512i, _mm512_aesenc_epi128, _mm512_setzero_si512, zmmSet1,
                       _mm512_xor_si512)
}

#undef BENCH_CEILING_LOOP

}  // namespace

std::vector<AesencCeiling> measureAesencCeilings(double budget, int turns, bool cpuTime) {
    // Must be set before the first rate call, since seconds() reads it each time.
    g_cpuTime = cpuTime;
    const blockforge::CpuFeatures features = blockforge::probeCpuFeatures();
    using blockforge::kFeatureAvx2, blockforge::kFeatureAvx512F, blockforge::kFeatureVaes;
    // True only if all wanted bits are set: AVX2 without VAES does not enable ymm.
    auto has = [&](std::uint32_t wanted) { return (features.extended & wanted) == wanted; };
    struct Width {
        const char* registers;
        bool runs;
        double (*rate)(double);
        int blocksPerInstruction;
    };
    // Building the table only takes function addresses, so no unsupported instruction runs here.
    // xmm is unconditional because the AES-NI test below returns first. Keep the widest last:
    // engines_bench reads it with back().
    const Width widths[] = {
        {"xmm", true, xmmRate, 1},
        {"ymm", has(kFeatureVaes | kFeatureAvx2), ymmRate, 2},
        {"zmm", has(kFeatureVaes | kFeatureAvx512F), zmmRate, 4},
    };
    std::vector<AesencCeiling> ceilings;
    if ((features.capabilities & PROC_AESNI) == 0) return ceilings;
    for (const Width& width : widths) {
        if (!width.runs) continue;
        double best = 0;
        for (int turn = 0; turn < turns; ++turn) best = std::max(best, width.rate(budget));
        // At 1e10 zmm instructions per second this stores 4e10 block rounds, which is 64000 MB/s
        // for the 10 rounds of AES-128.
        ceilings.push_back({width.registers, best * width.blocksPerInstruction});
    }
    return ceilings;
}

}  // namespace bench
