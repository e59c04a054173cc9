// Code built for plain SSE2, as ours is, runs several times slower on x86-64
// while the upper halves of the AVX registers hold data: each SSE instruction
// then waits on them. Some libraries leave them so (the studio's toolkit, on
// loading, does), and a thread inherits the state of the thread that started
// it. One VZEROUPPER before a long computation clears it; it costs nothing
// where they are clean, and is skipped on a processor without AVX.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

__attribute__((target("avx"))) inline void zero_upper_avx()
{
    _mm256_zeroupper();
}

inline void clear_vector_state()
{
    if (__builtin_cpu_supports("avx"))
        zero_upper_avx();
}
#else
inline void clear_vector_state() {}
#endif
