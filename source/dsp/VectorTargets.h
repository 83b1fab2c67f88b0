#pragma once

// Which instruction sets the chain's vector code is compiled for, and which one runs. The
// choice is made once, from what the processor can do; tests and benchmarks may narrow it to
// compare the paths.
#include <cstdint>

namespace quorvane::dsp::vectorTargets
{
// The instruction sets, as Highway's target bits (HWY_AVX2, HWY_SSE4, ...), that the chain is
// compiled for and this processor can run.
std::int64_t supportedHere() noexcept;

// The one the chain runs now. The first call makes the choice.
std::int64_t active() noexcept;

// For tests and benchmarks only, which compare the paths: from now on the chain runs `target`
// (one bit of supportedHere()), or again the best there is when `target` is 0. Not while audio
// is being processed. The plug-in never calls it.
void useForTesting (std::int64_t target) noexcept;

const char* name (std::int64_t target) noexcept;
} // namespace quorvane::dsp::vectorTargets
