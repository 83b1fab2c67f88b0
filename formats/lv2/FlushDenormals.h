#pragma once

// Flush-to-zero and denormals-are-zero for the length of a scope: a filter decaying toward
// silence otherwise spends its tail on denormal arithmetic. The previous mode comes back on exit.
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
#endif

namespace quorvane::lv2
{
class FlushDenormals
{
public:
    // Kept by hand: the formatter would spread these one-line bodies and the assembly's operands.
    // clang-format off
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    FlushDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~FlushDenormals() { _mm_setcsr (saved); }

private:
    static constexpr unsigned flushToZero = 0x8000, denormalsAreZero = 0x0040;
    unsigned saved;
#elif defined(__aarch64__)
    FlushDenormals() noexcept
    {
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        asm volatile ("msr fpcr, %0" : : "r"(saved | flushToZero));
    }
    ~FlushDenormals() { asm volatile ("msr fpcr, %0" : : "r"(saved)); }

private:
    static constexpr std::uint64_t flushToZero = std::uint64_t { 1 } << 24;
    std::uint64_t saved;
#else
    FlushDenormals() noexcept {}
#endif
    // clang-format on

    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;
};
} // namespace quorvane::lv2
