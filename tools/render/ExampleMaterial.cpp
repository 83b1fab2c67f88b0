/*
 * Synthesises a stereo buffer sample by sample from sums of sines and a fixed-seed noise
 * generator. Each pass of the loop derives its time from the sample index, looks up the chord
 * sounding then and adds the voices into one left and right pair. Only the noise state carries
 * over from sample to sample. Scaling has to wait until the loop is done, since it needs the peak
 * of the whole buffer.
 */
#include "ExampleMaterial.h"

#include <array>
#include <cmath>

namespace quorvane::render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double chordSeconds = 2.0;
constexpr double eighthSeconds = 0.3125; // 96 beats per minute

// Equal temperament around note 69 at 440 Hz: 45 is two octaves lower, so it gives 110 Hz.
double frequencyOf (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

// Am9, Fmaj7, C/E, G6: root for the bass, then the pad's notes.
constexpr std::array<std::array<int, 5>, 4> chords { {
    { 45, 60, 64, 67, 71 },
    { 41, 57, 60, 64, 69 },
    { 40, 60, 64, 67, 72 },
    { 43, 59, 62, 64, 67 },
} };

double padVoice (double frequency, double t)
{
    double sum = 0.0;
    for (int harmonic = 1; harmonic <= 5; ++harmonic)
        sum += std::sin (twoPi * frequency * harmonic * t) / (harmonic * harmonic);
    return sum;
}
} // namespace

juce::AudioBuffer<float> makeExampleMaterial (double sampleRate)
{
    const auto frames = static_cast<int> (exampleSeconds * sampleRate);
    juce::AudioBuffer<float> buffer { 2, frames };
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    juce::uint32 noise = 0x1234567u;
    double lastNoise = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const auto chordIndex = static_cast<size_t> (t / chordSeconds) % chords.size();
        const auto& chord = chords[chordIndex];
        const double inChord = std::fmod (t, chordSeconds);
        double l = 0.0, r = 0.0;

        // Pad: two copies of each note a few cents apart, one leaning left and one right.
        const double swell = std::min (1.0, inChord / 0.35) * std::min (1.0, (chordSeconds - inChord) / 0.25);
        for (size_t n = 1; n < chord.size(); ++n)
        {
            const auto f = frequencyOf (chord[n]);
            const auto a = padVoice (f * 1.0023, t), b = padVoice (f * 0.9977, t);
            l += 0.05 * swell * (0.7 * a + 0.3 * b);
            r += 0.05 * swell * (0.3 * a + 0.7 * b);
        }

        // Bass: the chord's root in the middle.
        const double bassEnvelope = std::exp (-1.2 * inChord) * std::min (1.0, inChord / 0.01);
        const auto bass = 0.22 * bassEnvelope * (std::sin (twoPi * frequencyOf (chord[0]) * t) + 0.2 * std::sin (twoPi * 2.0 * frequencyOf (chord[0]) * t));
        l += bass;
        r += bass;

        // Pluck: an eighth-note arpeggio over the chord, alternating between the sides.
        const auto step = static_cast<int> (t / eighthSeconds);
        const double inStep = t - step * eighthSeconds;
        // A chord lasts 6.4 steps, so the pattern runs on across chord changes: the second chord
        // enters during step 6 and starts on its third pad note.
        const auto pluckFrequency = frequencyOf (chord[1 + static_cast<size_t> (step) % 4] + 12);
        const auto pluck = 0.16 * std::exp (-9.0 * inStep) * std::min (1.0, inStep / 0.002)
                         * (std::sin (twoPi * pluckFrequency * t) + 0.35 * std::sin (twoPi * 2.0 * pluckFrequency * t));
        // The gains' squares sum to one, keeping loudness even: 0.25 is 22.5 degrees, about 0.92
        // left and 0.38 right.
        const double pan = (step % 2 == 0) ? 0.25 : 0.75;
        l += pluck * std::cos (pan * twoPi / 4.0);
        r += pluck * std::sin (pan * twoPi / 4.0);

        // Hi-hat: high-passed noise on the off-beats, slightly right.
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double> (noise >> 8) / static_cast<double> (1u << 24) * 2.0 - 1.0;
        // The difference of neighbouring samples cancels slow movement, which leaves the high
        // frequencies.
        const double bright = white - lastNoise;
        lastNoise = white;
        // The shift puts phase zero on odd eighths: t = 0 gives 0.3125, which is silent, and t =
        // 0.3125 gives 0, the strike.
        const double hatPhase = std::fmod (t + eighthSeconds, 2.0 * eighthSeconds);
        const auto hat = hatPhase < eighthSeconds ? 0.05 * std::exp (-40.0 * hatPhase) * bright : 0.0;
        l += 0.8 * hat;
        r += hat;

        const double fade = std::min (1.0, std::min (t, exampleSeconds - t) / 0.02);
        left[i] = static_cast<float> (l * fade);
        right[i] = static_cast<float> (r * fade);
    }

    // One peak over both channels keeps their balance; a silent buffer skips the division by zero.
    const auto peak = buffer.getMagnitude (0, frames);
    if (peak > 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (-3.0f) / peak);
    return buffer;
}
} // namespace quorvane::render
