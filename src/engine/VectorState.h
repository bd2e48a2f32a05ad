#pragma once
// Clears the upper halves of the vector registers before number-heavy work.
//
// Code compiled for AVX can return with the upper 128 bits of the YMM registers still set (Qt
// 6.4's AES string hash does so for keys shorter than 16 bytes on CPUs with VAES and AVX-512,
// and the AVX-512 string routines of glibc that follow do not clear them). On Intel CPUs every
// SSE-encoded instruction after that, such as each exp and log of the engine, then pays a
// transition penalty until something runs vzeroupper: a sweep ran five times slower. One
// vzeroupper where our own code takes over again is enough; it costs a cycle.
//
// x86-64 with GCC or Clang only; elsewhere there is nothing to clear.

inline void ClearUpperVectorState() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // vzeroupper faults on CPUs without AVX.
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        // The low halves survive, but a caller compiled for AVX may keep values in the upper
        // ones: the clobbers make the compiler save what it needs around the instruction.
        __asm__ volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                         "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}
