#pragma once

#include <cstddef>

namespace quorvane::state
{
// Our tree is two levels deep. The framework's XML reader recurses once per level, so a
// hostile block with tens of thousands of levels would overflow the host thread's stack.
constexpr int maximumNestingDepth = 64;

// Our elements have two attributes each. The framework looks every attribute up among those
// before it in the same element, when a tree is built and again in every save, so tens of
// thousands in one element would make each save of the host's project take seconds.
constexpr std::size_t maximumAttributesPerElement = 64;

// Whether the framework's XML reader can be trusted with this text, which must be valid UTF-8
// (see Utf8Check.h). The scan follows the markup the way the reader does, without recursion,
// and accepts only text on which the two cannot disagree. Each rule closes a way to hurt the
// host:
// - nesting is limited to maximumNestingDepth, because the reader recurses once per open element;
// - "<!" must start a comment or a CDATA section: a document type declaration brings entity
//   definitions, which the reader expands recursively without end, and entities whose text is
//   markup, which it reads as elements the scan never saw;
// - processing instructions stand only before the root element: inside it, one followed by
//   text sends the reader round in an endless loop;
// - every "&" must start a complete reference ending in ";" (a name, or a character number of
//   at most the reader's digit count naming a Unicode character): on anything else the reader
//   skips characters it has not checked, steps over a closing quote, or runs off the end of
//   the text, after which it would see different markup than this scan;
// - names are plain ASCII and attribute values are quoted, so both agree on where a tag ends;
// - an element has at most maximumAttributesPerElement attributes;
// - no attribute appears twice in a tag: the framework reads the first one but saves the last,
//   so a project would reopen with other values than it was saved with.
// Whatever follows the root element is not looked at, because the reader stops there too.
// Text that breaks a rule is not a usable state block anyway.
//
// Checked against JUCE 7.0.5 and JUCE 8.0.6, whose XML reader, strings and value trees are the
// same in everything below. What each rule (and the two guards beside it) stands against:
// - nesting: XmlDocument::readNextElement and readChildElements call each other per element;
// - "<!": XmlDocument::parseDTD keeps the declaration, and expandExternalEntity expands an
//   entity's text through expandEntity again, with no depth limit; readChildElements parses an
//   entity whose text starts with "<" as elements;
// - processing instructions: readChildElements lets skipNextWhiteSpace step over the
//   instruction, finds text, rolls back to before the instruction and starts over;
// - "&": readEntity steps over the character after a malformed hexadecimal reference, takes
//   any characters up to ";" as the digits of a decimal one, looks as far as the next ";" for
//   the end of a name, stops after 8 hexadecimal or 12 decimal digits, and writes any number
//   it reads into the string, also one beyond U+10FFFF;
// - quoting: readNextElement ends an element without an error at an unquoted value;
// - attribute count: NamedValueSet::set (building a tree) and XmlElement::setAttribute (saving
//   one) look the name up among the attributes already there;
// - duplicates: readNextElement and ValueTree::fromXml keep both, XmlElement::getStringAttribute
//   finds the first, and ValueTree::createXml writes the last over the first;
// - after the root: XmlDocument::getDocumentElement returns once the root element is read;
// - the UTF-8 check (Utf8Check.h): CharPointer_UTF8::operator++, with which the reader steps
//   through its text, takes a lead byte's word for how many bytes follow, past the end too;
// - attributes kept as strings (StateBlock.cpp): ValueTree::fromXml reads an attribute named
//   "base64:..." as binary data of the size written in front of its value.
// tests/unit/XmlReaderGuardTest.cpp asserts each of these on the JUCE it is built with; when it
// fails, the framework changed: check the rules again and add the version here.
bool isPlainMarkup (const char* text, std::size_t length);
} // namespace quorvane::state
