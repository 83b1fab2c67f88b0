// The LV2 plug-in: the signal chain behind LV2's C interface, with no framework around it, so an
// instance starts no thread and wakes nothing. It needs no feature from the host: the nine
// parameters are control ports that every host can set and save, and any run length is taken in
// pieces of its own, so nothing the host states about block lengths is ever relied on.
#include "FlushDenormals.h"
#include "Lv2Ports.h"

#include "dsp/PublishedPeak.h"
#include "dsp/SoundstageChain.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace quorvane::lv2
{
namespace
{
// A control port's value as the chain may use it, or the last good one when the host wrote
// something the parameter cannot hold. The value is limited to the range and snapped to the
// step as the framework snaps the VST3's values, so both formats sound the same at a setting.
float settingFrom (const float* port, const parameters::Parameter& parameter, float lastGood) noexcept
{
    if (port == nullptr || ! std::isfinite (*port))
        return lastGood;

    const float value = std::clamp (*port, parameter.minimum, parameter.maximum);
    if (parameter.toggle)
        return value >= 0.5f ? 1.0f : 0.0f;
    const float snapped = parameter.minimum + parameter.step * std::floor ((value - parameter.minimum) / parameter.step + 0.5f);
    return std::clamp (snapped, parameter.minimum, parameter.maximum);
}

// The input peak over the last one or two windows: long enough for an editor that reads the
// port at its own pace to see every peak, short enough for the meter to fall.
class PeakWindow
{
public:
    void prepare (double sampleRate) noexcept
    {
        length = static_cast<std::uint32_t> (std::clamp (sampleRate * peakWindowSeconds, 1.0, 1.0e9));
        reset();
    }

    void reset() noexcept { current = previous = 0.0f, filled = 0; }

    void add (float peak, std::uint32_t numSamples) noexcept
    {
        current = std::max (current, peak);
        filled += numSamples;
        if (filled >= length)
        {
            previous = current;
            current = 0.0f;
            filled = 0;
        }
    }

    float published() const noexcept { return std::max (current, previous); }

private:
    float current = 0.0f, previous = 0.0f;
    std::uint32_t length = 1, filled = 0;
};

class Plugin
{
public:
    explicit Plugin (double rate) noexcept : sampleRate (rate)
    {
        // Picks the instruction set and sets every coefficient now, so even a run without
        // activate finds a ready chain.
        chain.prepare (sampleRate);
        chain.setParameters (lastGood);
        peaks.prepare (sampleRate);
    }

    void connect (std::uint32_t port, void* data) noexcept
    {
        if (port < ports.size())
            ports[port] = data;
    }

    void activate() noexcept
    {
        chain.prepare (sampleRate);
        peaks.reset();
    }

    void deactivate() noexcept { peaks.reset(); }

    void run (std::uint32_t numSamples) noexcept
    {
        const FlushDenormals flushDenormals;
        if (auto* latencyPort = control (latency))
            *latencyPort = 0.0f;

        const auto* inL = static_cast<const float*> (ports[inLeft]);
        const auto* inR = static_cast<const float*> (ports[inRight]);
        auto* outL = static_cast<float*> (ports[outLeft]);
        auto* outR = static_cast<float*> (ports[outRight]);
        if (inL == nullptr || inR == nullptr || outL == nullptr || outR == nullptr)
        {
            // A host that has not connected every audio port yet gets silence where it can hear.
            for (auto* out : { outL, outR })
                if (out != nullptr)
                    std::fill (out, out + numSamples, 0.0f);
            return;
        }

        readSettings();
        chain.setParameters (lastGood);

        // The chain works in place, on a copy: a host may hand any output the buffer of any
        // input, and each input must be read before an output is written. The run's peak enters
        // the window once: a window shorter than a piece would otherwise keep only the last one's.
        float runPeak = 0.0f;
        for (std::uint32_t done = 0; done < numSamples;)
        {
            const auto piece = std::min (numSamples - done, maximumPiece);
            std::copy (inL + done, inL + done + piece, pieceLeft.begin());
            std::copy (inR + done, inR + done + piece, pieceRight.begin());
            runPeak = std::max (runPeak, chain.process (pieceLeft.data(), pieceRight.data(), static_cast<int> (piece)));
            std::copy (pieceLeft.begin(), pieceLeft.begin() + piece, outL + done);
            std::copy (pieceRight.begin(), pieceRight.begin() + piece, outR + done);
            done += piece;
        }
        peaks.add (runPeak, numSamples);

        if (auto* peakPort = control (inputPeak))
            *peakPort = peaks.published();
        if (auto* correlationPort = control (outputCorrelation))
            *correlationPort = chain.outputCorrelation.load (std::memory_order_relaxed);
    }

private:
    float* control (Port port) const noexcept { return static_cast<float*> (ports[port]); }

    // The one place where the host's control values are read.
    void readSettings() noexcept
    {
        for (std::size_t i = 0; i < parameters::all.size(); ++i)
        {
            const auto& parameter = *parameters::all[i];
            auto& value = lastGood.*(parameter.value);
            value = settingFrom (static_cast<const float*> (ports[parameterPort (i)]), parameter, value);
        }
    }

    // Any length works, in pieces of at most this many frames.
    static constexpr std::uint32_t maximumPiece = 4096;
    std::array<float, maximumPiece> pieceLeft {}, pieceRight {};

    dsp::SoundstageChain chain;
    double sampleRate;
    std::array<void*, portCount> ports {};
    dsp::ParameterSnapshot lastGood = parameters::snapshotOf();
    PeakWindow peaks;
};

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    // A rate that is no number at all cannot be made sense of; below 1 the chain takes 1.
    if (! std::isfinite (sampleRate))
        return nullptr;
    return new (std::nothrow) Plugin (sampleRate);
}

Plugin& self (LV2_Handle instance) { return *static_cast<Plugin*> (instance); }

const LV2_Descriptor descriptor {
    QUORVANE_LV2_URI,
    instantiate,
    [] (LV2_Handle instance, std::uint32_t port, void* data) { self (instance).connect (port, data); },
    [] (LV2_Handle instance) { self (instance).activate(); },
    [] (LV2_Handle instance, std::uint32_t numSamples) { self (instance).run (numSamples); },
    [] (LV2_Handle instance) { self (instance).deactivate(); },
    [] (LV2_Handle instance) { delete static_cast<Plugin*> (instance); },
    [] (const char*) -> const void* { return nullptr; },
};
} // namespace
} // namespace quorvane::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return index == 0 ? &quorvane::lv2::descriptor : nullptr;
}
