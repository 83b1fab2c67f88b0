/*
 * Formats the facts of a finished render in two ways: reportText builds a table for people,
 * reportJson an object for programs. Both read the same RenderFacts and walk parameterIds for the
 * settings, so they describe the same run. They differ in precision and in how they show values
 * that are not finite: the table rounds and uses words, while JSON keeps the full number or gives
 * null.
 */
#include "Report.h"

#include "ParameterText.h"

#include <cmath>

namespace quorvane::render
{
namespace
{
// Levels in decibels can be infinite, as the logarithm of zero is for pure silence, so such values
// get a fixed spelling.
juce::String number (double value, int decimals)
{
    if (std::isnan (value))
        return "n/a";
    if (std::isinf (value))
        return value > 0 ? "inf" : "-inf";
    return juce::String (value, decimals);
}

// JSON has no way to write NaN or infinity. An empty var is written as null, which keeps the key
// present and the document valid.
juce::var jsonNumber (double value)
{
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

juce::var jsonPair (const std::array<double, 2>& values)
{
    return juce::Array<juce::var> { jsonNumber (values[0]), jsonNumber (values[1]) };
}

// Used for both input and output, so the two objects have the same keys and can be compared field
// by field.
juce::var jsonSummary (const StereoSummary& s)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("peakDbfs", jsonPair (s.peakDb));
    object->setProperty ("rmsDbfs", jsonPair (s.rmsDb));
    object->setProperty ("correlationAverage", jsonNumber (s.averageCorrelation));
    object->setProperty ("correlationLowest", jsonNumber (s.lowestCorrelation));
    object->setProperty ("sideToMidDb", jsonNumber (s.sideToMidDb));
    object->setProperty ("monoFoldLossDb", jsonNumber (s.monoFoldLossDb));
    object->setProperty ("nonFiniteSamples", static_cast<juce::int64> (s.nonFiniteSamples));
    object->setProperty ("samplesOverFullScale", static_cast<juce::int64> (s.samplesOverFullScale));
    // The var made from the released pointer takes over the object through its reference count.
    return object.release();
}
} // namespace

juce::String reportText (const RenderFacts& facts)
{
    // The length follows from the frame count: 96000 frames at 48000 Hz are shown as 2.00 s.
    const auto seconds = static_cast<double> (facts.frames) / facts.sampleRate;
    juce::String text;
    text << facts.input.getFileName() << (facts.inputChannels == 1 ? " (mono)" : "") << " -> " << facts.output.getFileName()
         << ": " << number (seconds, 2) << " s at " << juce::String (facts.sampleRate, 0) << " Hz, " << facts.outputFormat << "\n";

    juce::StringArray settings;
    for (auto* id : parameterIds)
        settings.add (juce::String (id) + "=" + facts.parameters[id]);
    text << "settings: " << settings.joinIntoString (" ") << "\n\n";

    // The output column starts at character 46. The longest label, "lost when folded to mono", has
    // 24 characters and fits its 26; a pair such as "-12.3 / -11.8 dBFS" has 18 and fits its 20. A
    // longer text would push the rest of its row to the right, since padding never cuts.
    const auto row = [&] (const juce::String& label, const juce::String& in, const juce::String& out) { text << label.paddedRight (' ', 26) << in.paddedRight (' ', 20) << out << "\n"; };
    const auto pair = [] (const std::array<double, 2>& values, const char* unit) { return number (values[0], 1) + " / " + number (values[1], 1) + " " + unit; };

    row ("", "input", "output");
    row ("peak L / R", pair (facts.before.peakDb, "dBFS"), pair (facts.after.peakDb, "dBFS"));
    row ("RMS L / R", pair (facts.before.rmsDb, "dBFS"), pair (facts.after.rmsDb, "dBFS"));
    row ("correlation average", number (facts.before.averageCorrelation, 2), number (facts.after.averageCorrelation, 2));
    row ("correlation lowest", number (facts.before.lowestCorrelation, 2), number (facts.after.lowestCorrelation, 2));
    row ("side-to-mid energy", number (facts.before.sideToMidDb, 1) + " dB", number (facts.after.sideToMidDb, 1) + " dB");
    row ("lost when folded to mono", number (facts.before.monoFoldLossDb, 1) + " dB", number (facts.after.monoFoldLossDb, 1) + " dB");
    return text;
}

juce::String reportJson (const RenderFacts& facts)
{
    auto parameters = std::make_unique<juce::DynamicObject>();
    // The values are the same display texts as in the table, not raw numbers.
    for (auto* id : parameterIds)
        parameters->setProperty (id, facts.parameters[id]);

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("inputFile", facts.input.getFullPathName());
    report->setProperty ("outputFile", facts.output.getFullPathName());
    report->setProperty ("sampleRate", facts.sampleRate);
    report->setProperty ("frames", facts.frames);
    report->setProperty ("seconds", static_cast<double> (facts.frames) / facts.sampleRate);
    report->setProperty ("inputChannels", facts.inputChannels);
    report->setProperty ("outputFormat", facts.outputFormat);
    // Ownership passes to the report here, so `parameters` is null from now on and nothing more
    // can be added through it.
    report->setProperty ("parameters", parameters.release());
    report->setProperty ("input", jsonSummary (facts.before));
    report->setProperty ("output", jsonSummary (facts.after));
    return juce::JSON::toString (juce::var (report.release())) + "\n";
}
} // namespace quorvane::render
