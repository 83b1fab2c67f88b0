#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

namespace quorvane::state
{
// Text longer than this is not ours: our own block is well under a kilobyte, and the framework's
// XML reader slows down faster than linearly on some shapes of enormous input.
constexpr std::size_t maximumTextBytes = 256 * 1024;

// Reads the XML of a state block (magic, length, text, zero byte). Returns null for anything
// that cannot be used: too short, wrong magic, a length of zero or less, no text, text longer
// than maximumTextBytes, text that is not valid UTF-8 (Utf8Check.h), text whose markup the
// framework's XML reader cannot be trusted with (MarkupScan.h), or text that does not parse.
std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes);

// Replaces the parameter state with the tree read from a block whose root tag matches the
// state type (letter case aside). Every attribute becomes a string property of the same name,
// also one whose name the framework would take for binary data. Before the tree is handed over,
// the values of entries naming a parameter that the framework would mishandle are replaced: a
// NaN keeps the parameter's current value, a number beyond the float range (or with an exponent
// too long for the framework's reader) is limited to the parameter's range. A parameter with no
// entry keeps its current value in a new entry appended in ID order. Does nothing when the root
// tag does not match.
void restore (juce::AudioProcessorValueTreeState& parameterState, const juce::XmlElement& xml);
} // namespace quorvane::state
