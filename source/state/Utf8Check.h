#pragma once

namespace quorvane::state
{
// Strict UTF-8: complete sequences, shortest form, no surrogates, nothing beyond U+10FFFF.
// The framework's UTF-8 decoder trusts what a lead byte says follows it, so text must pass
// this before it becomes a string (see MarkupScan.h for the JUCE versions this was checked
// against).
bool isValidUtf8 (const char* text, const char* end);
} // namespace quorvane::state
