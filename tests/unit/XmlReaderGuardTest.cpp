// The framework behaviour the state reader's rules stand against, asserted on the JUCE these
// tests are built with. The rules refuse what hurts a host today; if a JUCE upgrade changes how
// its XML reader, strings or value trees behave on these cases, a rule may no longer close the
// hole it was made for, so this fails loudly instead of letting an upgrade reopen a crash.
// Nothing here is allowed to crash: recursion is measured at a harmless depth, and the endless
// loop runs in a child process that is ended after a second.
#include "support/FrameworkFacts.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#if ! JUCE_WINDOWS
 #include <pthread.h>
 #include <signal.h>
 #include <sys/mman.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
std::unique_ptr<juce::XmlElement> parsed (const std::string& text)
{
    return juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

// The value of attribute "a" of the root element, or a marker when the text does not parse.
juce::String valueOfA (const std::string& text)
{
    const auto xml = parsed (text);
    return xml == nullptr ? "(no element)" : xml->getStringAttribute ("a", "(no attribute)");
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    while (--times >= 0)
        text += piece;
    return text;
}

#if ! JUCE_WINDOWS
constexpr unsigned char stackPaint = 0xa5;

// Read without the address sanitizer's checks: the bytes were the stack of a thread that has
// ended, which the sanitizer may still have marked as that thread's.
 #if defined(__GNUC__) || defined(__clang__)
__attribute__ ((no_sanitize ("address")))
 #endif
std::size_t
paintedBytesFromBottom (const unsigned char* stack, std::size_t size)
{
    std::size_t painted = 0;
    while (painted < size && stack[painted] == stackPaint)
        ++painted;
    return painted;
}

// The bytes of stack a parse of this many nested elements takes, on a thread whose stack was
// painted before it started: the stack grows down, so what is still painted at the bottom was
// never reached.
std::size_t stackBytesToParseNesting (int depth)
{
    constexpr std::size_t stackSize = 8 << 20;
    auto* stack = static_cast<unsigned char*> (mmap (nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (stack == MAP_FAILED)
        return 0;
    std::memset (stack, stackPaint, stackSize);

    struct Parse
    {
        juce::String text;
        bool parsedWhole = false;
    } parse { juce::String (repeated ("<a>", depth) + repeated ("</a>", depth)) };

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstack (&attributes, stack, stackSize);
    pthread_t thread;
    const auto started = pthread_create (
                             &thread, &attributes, [] (void* context) -> void* {
                                 auto& job = *static_cast<Parse*> (context);
                                 const auto xml = juce::parseXML (job.text);
                                 job.parsedWhole = xml != nullptr && xml->getNumChildElements() == 1;
                                 return nullptr;
                             },
                             &parse)
                      == 0;
    if (started)
        pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);

    const auto used = stackSize - paintedBytesFromBottom (stack, stackSize);
    munmap (stack, stackSize);
    return started && parse.parsedWhole ? used : 0;
}

// Whether a parse of the text is still running a second after it started, in a child process
// that is ended then.
bool parseStillRunsAfterASecond (const std::string& text)
{
    const auto child = fork();
    if (child == 0)
    {
        parsed (text);
        _exit (0);
    }
    if (child < 0)
        return false;

    for (int waited = 0; waited < 100; ++waited)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
            return false;
        usleep (10'000);
    }

    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
    return true;
}
#endif

struct Assumption
{
    const char* what;
    std::function<bool()> holds;
};

const Assumption assumptions[] = {
#if ! JUCE_WINDOWS
    { "the reader recurses once per nested element (more than 16 bytes of stack a level)",
      [] {
          const auto shallow = stackBytesToParseNesting (100), deep = stackBytesToParseNesting (400);
          return shallow > 0 && deep > shallow + 300 * 16;
      } },
#endif
    { "entities of a document type are expanded, and an entity's own text is expanded again",
      [] {
          // The reader finds the inner name from the position of the entity's name among the
          // declaration's words (here the third, after an empty one) rather than from the "&",
          // so both stand third.
          const auto xml = parsed (R"(<!DOCTYPE r [ <!ENTITY e "..&f;" > <!ENTITY f "deep" > ]><r>&e;</r>)");
          return xml != nullptr && xml->getAllSubText() == "..deep";
      } },
    { "an entity whose text starts with \"<\" is read as elements",
      [] {
          const auto xml = parsed (R"(<!DOCTYPE r [ <!ENTITY m "<x/>" > ]><r>&m;</r>)");
          return xml != nullptr && xml->getChildByName ("x") != nullptr;
      } },
    { "a processing instruction before the root element is skipped",
      [] {
          const auto xml = parsed ("<?p x?> <r a=\"1\"/>");
          return xml != nullptr && xml->hasTagName ("r") && xml->getStringAttribute ("a") == "1";
      } },
#if ! JUCE_WINDOWS
    { "a processing instruction followed by text inside an element sends the reader round without end",
      [] { return parseStillRunsAfterASecond ("<r><?p?>x</r>"); } },
#endif
    { "a hexadecimal reference without digits steps over the closing quote",
      [] { return valueOfA (R"(<r a="&#x"/>"/>)").endsWith ("/>"); } },
    { "a decimal reference takes any characters up to \";\" as its digits",
      [] {
          const auto xml = parsed (R"(<r a="&#1" b="2;"/>)");
          return xml != nullptr && xml->getNumAttributes() == 1;
      } },
    { "a named reference ends at the next \";\", past the closing quote",
      [] { return valueOfA (R"(<r a="&x" b="y;"/>)") == "x\" b=\"y"; } },
    { "a character number ends after 8 hexadecimal or 12 decimal digits, and the next character is skipped",
      [] {
          return valueOfA (R"(<r a="&#x000000041;"/>)") == juce::String::charToString (4) + ";"
              && valueOfA (R"(<r a="&#0000000000651;"/>)") == "A;";
      } },
    { "a character number is kept as read, beyond U+10FFFF too, and character zero vanishes",
      [] {
          return valueOfA (R"(<r a="&#x110000;"/>)")[0] == 0x110000 && valueOfA (R"(<r a="x&#0;y"/>)") == "xy";
      } },
    { "an unquoted value ends the element without an error, before its children",
      [] {
          const auto xml = parsed ("<r a=1><c/></r>");
          return xml != nullptr && xml->getNumAttributes() == 0 && xml->getNumChildElements() == 0;
      } },
    { "building a tree and saving one look each name up among the attributes already there",
      [] {
          juce::ValueTree tree ("r");
          juce::XmlElement xml ("r");
          for (const auto* name : { "a", "b", "a" })
          {
              tree.setProperty (name, 1, nullptr);
              xml.setAttribute (name, 1);
          }
          return tree.getNumProperties() == 2 && xml.getNumAttributes() == 2;
      } },
    { "an attribute written twice is kept twice, read as the first and saved as the last",
      [] {
          const auto xml = parsed (R"(<r a="1" a="2"/>)");
          if (xml == nullptr || xml->getNumAttributes() != 2 || xml->getStringAttribute ("a") != "1")
              return false;
          const auto saved = juce::ValueTree::fromXml (*xml).createXml();
          return saved != nullptr && saved->getNumAttributes() == 1 && saved->getStringAttribute ("a") == "2";
      } },
    { "whatever follows the root element is not read",
      [] {
          const auto xml = parsed ("<r/><<&#x;<!DOCTYPE");
          return xml != nullptr && xml->hasTagName ("r");
      } },
    { "the UTF-8 decoder steps past the end of the text when a lead byte says more bytes follow",
      [] {
          const char bytes[] = "\xE2\0ab";
          auto character = juce::CharPointer_UTF8 (bytes);
          ++character;
          return character.getAddress() == bytes + 3;
      } },
    { "a tree made from XML reads an attribute named \"base64:...\" as binary data of the size its value starts with",
      [] {
          const auto xml = parsed (R"(<r base64:x="100.A"/>)");
          if (xml == nullptr)
              return false;
          const auto value = juce::ValueTree::fromXml (*xml).getProperty ("x");
          return value.isBinaryData() && value.getBinaryData()->getSize() == 100;
      } },
};
} // namespace

TEST (FrameworkXmlReader, StillBehavesAsTheStateReadersRulesAssume)
{
    for (const auto& assumption : assumptions)
        EXPECT_TRUE (assumption.holds())
            << "JUCE " << quorvane::testing::thisFrameworkVersion() << " no longer behaves as the state reader assumes: " << assumption.what
            << ".\nThe framework's reader changed: check the rules in source/state/MarkupScan.h again"
               " and update the list of JUCE versions they were checked against.";
}
