// Hostile edits of a state text, shared by the robustness test and the fuzzer's mutator. Beside
// splicing pieces in anywhere, they find the attributes and empty elements of the text, so that
// they land where the framework's reader gives text a meaning: an attribute name it treats
// specially, a value it reads as a number or a byte count, a nesting level, a count of entries
// or attributes. JUCE's core only, no plug-in code.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing
{
// Prefixes that make the framework's tree conversion read an attribute as something other than
// text: "base64:" makes it binary data of the size its value starts with.
inline const std::vector<std::string> specialAttributePrefixes { "base64:" };

// Values the framework reads as numbers, and, behind a special prefix, byte counts in front of
// base64 data.
inline const std::vector<std::string> hostileValues {
    "1e308",
    "-1e308",
    "1e400",
    "1e-320",
    "01e-308.0",
    "2.5e-310",
    "nan",
    "-nan",
    "NaN",
    "nan(0x1)",
    "inf",
    "-inf",
    "Infinity",
    "-0",
    "",
    " ",
    "0x40",
    "1e",
    "--5",
    "5e-",
    "+",
    "99999999999999999999",
    "&#x6E;an",
    "&#49;e308",
    "1e3080000000000",
    "-1e-99999999999",
    "1e+2147483648",
    "0.5e00000000000000000000001",
    "-1.A",
    "-1.0",
    "4294967295.A",
    "2147483648.",
    "500000000.A",
    "3.AAAA",
    "0.",
    ".",
};

// Pieces of markup, references and malformed UTF-8.
inline const std::vector<std::string> markupPieces {
    "<",
    ">",
    "/>",
    "</",
    "</PARAM>",
    "\"",
    "'",
    "=",
    " ",
    "&",
    "&#",
    "&#x",
    "&#x;",
    "&#0;",
    "&#x110000;",
    "&#1114111;",
    "&#xD800;",
    "&#99999999999999;",
    "&amp;",
    "&lt;",
    "&unknown;",
    "<!--",
    "-->",
    "<![CDATA[",
    "]]>",
    "<?",
    "?>",
    "<?x?>t",
    "<!-- c -->t",
    "<!DOCTYPE q [<!ENTITY e \"x&e;\">]>",
    "<!ENTITY e \"&e;&e;\">",
    "<PARAM id=\"width\" value=\"5\"/>",
    "<PARAM id=\"width\">",
    "<PARAM>",
    " id=\"glue\"",
    " value=\"7\"",
    std::string ("\xC0\xBC", 2),
    std::string ("\xFF"),
    std::string ("\xF4\x90\x80\x80"),
    std::string ("\xED\xA0\x80"),
    std::string ("\xE2\x80"),
    std::string (1, '\0'),
    "base64:",
    " base64:x=\"-1.0\"",
    " base64:value=\"500000000.A\"",
};

// Where the attributes and the empty elements of a text are, as far as they can be told apart in
// text that may be broken anywhere.
struct Markup
{
    std::vector<size_t> attributeNames;                     // the first character of each name
    std::vector<std::pair<size_t, size_t>> attributeValues; // between the quotes
    std::vector<std::pair<size_t, size_t>> emptyElements;   // from "<" to "/>" inclusive
};

inline Markup findMarkup (const std::string& text)
{
    const auto isNameChar = [] (char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    };
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto at = [&text] (size_t i) { return i < text.size() ? text[i] : '\0'; };

    Markup markup;

    for (size_t start = 0; start < text.size(); ++start)
    {
        if (text[start] != '<' || ! isNameChar (at (start + 1)))
            continue;

        auto position = start + 1;
        while (isNameChar (at (position)))
            ++position;

        for (;;)
        {
            const auto gap = position;
            while (isSpace (at (position)))
                ++position;

            if (position == gap || ! isNameChar (at (position)))
                break;

            const auto name = position;
            while (isNameChar (at (position)))
                ++position;

            const auto quote = at (position + 1);
            if (at (position) != '=' || (quote != '"' && quote != '\''))
                break;

            const auto closingQuote = text.find (quote, position + 2);
            if (closingQuote == std::string::npos)
                break;

            markup.attributeNames.push_back (name);
            markup.attributeValues.emplace_back (position + 2, closingQuote);
            position = closingQuote + 1;
        }

        while (isSpace (at (position)))
            ++position;

        if (at (position) == '/' && at (position + 1) == '>')
            markup.emptyElements.emplace_back (start, position + 1);

        start = position - 1;
    }

    return markup;
}

// Applies one hostile edit chosen by the generator and says what it did.
inline std::string editOnce (std::string& text, juce::Random& random)
{
    const auto any = [&random](const auto& items) -> const auto&
    {
        return items[static_cast<size_t> (random.nextInt (static_cast<int> (items.size())))];
    };
    const auto markup = findMarkup (text);
    const auto edit = random.nextInt (6);

    if (edit == 1 && ! markup.attributeNames.empty())
    {
        const auto& prefix = any (specialAttributePrefixes);
        const auto name = any (markup.attributeNames);
        text.insert (name, prefix);
        return "[" + prefix + "] before the attribute name at " + std::to_string (name);
    }

    if (edit == 2 && ! markup.attributeValues.empty())
    {
        const auto& value = any (hostileValues);
        const auto [start, end] = any (markup.attributeValues);
        text.replace (start, end - start, value);
        return "the attribute value at " + std::to_string (start) + " replaced with [" + value + "]";
    }

    if (edit >= 3 && ! markup.emptyElements.empty())
    {
        const auto [start, last] = any (markup.emptyElements);
        const auto element = text.substr (start, last + 1 - start);
        const auto count = 1 + random.nextInt (100);
        const auto times = [count] (const std::string& piece) {
            std::string repeated;
            for (int i = 0; i < count; ++i)
                repeated += piece;
            return repeated;
        };
        std::string replacement, what;

        if (edit == 3)
        {
            replacement = times ("<a>") + element + times ("</a>");
            what = " nested in " + std::to_string (count) + " levels";
        }
        else if (edit == 4)
        {
            replacement = element + times (element);
            what = " repeated " + std::to_string (count) + " more times";
        }
        else
        {
            replacement = element.substr (0, element.size() - 2);
            for (int i = 0; i < count; ++i)
                replacement += " n" + std::to_string (i) + "=\"\"";
            replacement += "/>";
            what = " given " + std::to_string (count) + " more attributes";
        }

        text.replace (start, element.size(), replacement);
        return "the element at " + std::to_string (start) + what;
    }

    // The first edit, and any edit that finds no place in this text: a piece spliced in anywhere.
    const auto& piece = random.nextBool() ? any (markupPieces) : random.nextBool() ? any (hostileValues)
                                                                                   : any (specialAttributePrefixes);
    const auto position = static_cast<size_t> (random.nextInt (static_cast<int> (text.size() + 1)));
    text.insert (position, piece);
    return "[" + piece + "] spliced in at " + std::to_string (position);
}
} // namespace quorvane::testing
