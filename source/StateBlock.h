#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

namespace quorvane::state
{
// Text longer than this is not ours: our own block is well under a kilobyte, and the framework's
// XML reader slows down faster than linearly on some shapes of enormous input.
constexpr std::size_t maximumTextBytes = 256 * 1024;

// Our tree is two levels deep. The framework's XML reader recurses once per level, so a
// hostile block with tens of thousands of levels would overflow the host thread's stack.
constexpr int maximumNestingDepth = 64;

// Our elements have two attributes each. The framework looks every attribute up among those
// before it in the same element, when a tree is built and again in every save, so tens of
// thousands in one element would make each save of the host's project take seconds.
constexpr std::size_t maximumAttributesPerElement = 64;

// Reads the XML of a state block (magic, length, text, zero byte). Returns null for anything
// that cannot be used: too short, wrong magic, a length of zero or less, no text, text longer
// than maximumTextBytes, text whose markup the framework's XML reader cannot be trusted with
// (see StateBlock.cpp; this includes an element with more than maximumAttributesPerElement
// attributes), or text that does not parse.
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
