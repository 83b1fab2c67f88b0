// libFuzzer target for quorvane-render's input reader: any bytes as IN. The reader must refuse
// them with a failure or decode them; what it decodes must come out the same when the file is
// read again (a sample taken from memory that nobody wrote would not) and never be longer than
// the bytes can hold. Run under AddressSanitizer and UBSan, with the framework's readers instrumented.
#include "AudioInput.h"
#include "Platform.h"
#include "ToolError.h"

#include <cstdlib>
#include <cstring>

namespace
{
// A decoded FLAC frame of silence takes a few bytes for 65535 samples; beyond this many frames
// an input only costs time.
constexpr juce::int64 framesChecked = 1 << 18;

juce::AudioBuffer<float> decode (quorvane::render::AudioInput& input, juce::int64 frames)
{
    juce::AudioBuffer<float> all { 2, static_cast<int> (frames) };
    juce::AudioBuffer<float> block { 2, 4096 };
    for (juce::int64 done = 0; done < frames;)
    {
        const auto n = static_cast<int> (std::min<juce::int64> (block.getNumSamples(), frames - done));
        input.read (block, done, n);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, static_cast<int> (done), block, ch, 0, n);
        done += n;
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("quorvane-input-fuzz-" + juce::String (quorvane::render::platform::processId()));
    if (! file.replaceWithData (data, size) && size > 0)
        std::abort();

    try
    {
        // Opened twice and read from the start each time, as a render reads it.
        quorvane::render::AudioInput input { file }, again { file };
        const auto& layout = input.layout();
        if (layout.channels < 1 || layout.channels > 2 || layout.frames < 0 || layout.frames > layout.claimedFrames
            || layout.frames != again.layout().frames)
            std::abort();
        if (layout.format != quorvane::render::FileFormat::flac && layout.frames * layout.frameBytes() > static_cast<juce::int64> (size))
            std::abort();

        const auto frames = std::min (layout.frames, framesChecked);
        const auto first = decode (input, frames), second = decode (again, frames);
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (first.getReadPointer (ch), second.getReadPointer (ch), sizeof (float) * static_cast<size_t> (frames)) != 0)
                std::abort();
    }
    catch (const quorvane::render::ToolError&)
    {
    }
    return 0;
}
