/*
 * Answers whether a text keeps to a small, strict part of XML, building no tree. One cursor runs
 * from the start of the text to its end: each reading method takes what it recognises and moves
 * the cursor past it, or returns false, and every caller passes a false straight up, so a cursor
 * left halfway does not matter. All characters are checked in a first pass, then the cursor goes
 * back and the grammar is read, elements and their content calling each other for each level of
 * nesting.
 */
#include "StateText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int deepestNesting = 64;
constexpr std::uint32_t largestCodePoint = 0x10ffff;
constexpr std::uint32_t firstSurrogate = 0xd800;
constexpr std::uint32_t lastSurrogate = 0xdfff;
constexpr int longestDecimalReference = 7; // digits of 1114111
constexpr int longestHexReference = 6;

bool isNameStart (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters XML allows: tab, line feed, carriage return and everything from
// space up, surrogates and the two non-characters at the top excluded.
bool isXmlChar (std::uint32_t c)
{
    // Code points from references come through here too, so a numeric reference cannot bring in
    // what the plain text may not hold, such as zero.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c < firstSurrogate) || (c > lastSurrogate && c <= largestCodePoint && c != 0xfffe && c != 0xffff);
}

// Continuation bytes a UTF-8 lead byte announces, or -1 for a byte that
// starts no character.
int continuationBytesAfter (unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    // 0xc0 and 0xc1 are left out, as they could only spell code points below 0x80, which take one
    // byte.
    if (lead >= 0xc2 && lead <= 0xdf)
        return 1;
    if (lead >= 0xe0 && lead <= 0xef)
        return 2;
    // A lead byte above 0xf4 would start a code point beyond 0x10ffff.
    if (lead >= 0xf0 && lead <= 0xf4)
        return 3;
    return -1;
}

class StrictReader
{
public:
    StrictReader (const char* text, std::size_t length) :
        at (text),
        end (text + length)
    {
    }

    bool readDocument()
    {
        // Every byte is read by the framework as UTF-8, the declaration's too.
        if (!isAllCharacters())
            return false;

        // The framework skips to the end of the first "<?xml" wherever it lies,
        // even inside a comment, so no "<?" may follow the opening declaration.
        if (std::string_view (at, (std::size_t) (end - at)).find ("<?", 1) != std::string_view::npos)
            return false;
        // The declaration is optional and counts only at the very first byte: white space before
        // it would put its "<?" past index 0, where the search above refuses it.
        if (startsWith ("<?xml"))
        {
            at += 5;
            if (!skipPast ("?>"))
                return false;
        }
        if (!skipMiscellany() || !readElement (1) || !skipMiscellany())
            return false;
        // One root element and no more: anything but white space and comments after it leaves the
        // cursor short of the end.
        return at == end;
    }

private:
    bool startsWith (std::string_view token) const { return (std::size_t) (end - at) >= token.size() && std::string_view (at, token.size()) == token; }

    bool take (char c)
    {
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }

    bool skipSpace()
    {
        const auto* start = at;
        while (at != end && isSpace (*at))
            ++at;
        return at != start;
    }

    bool skipPast (std::string_view token)
    {
        const auto rest = std::string_view (at, (std::size_t) (end - at));
        const auto found = rest.find (token);
        // A '<' before the token means that the token belongs to some later markup, so the
        // declaration was never closed.
        if (found == std::string_view::npos || rest.substr (0, found).find ('<') != std::string_view::npos)
            return false;
        at += found + token.size();
        return true;
    }

    bool skipComment()
    {
        at += 4; // "<!--"
        const auto rest = std::string_view (at, (std::size_t) (end - at));
        const auto close = rest.find ("--");
        // The first "--" has to be the start of "-->", so a comment that ends in "--->" is refused
        // as well.
        if (close == std::string_view::npos || rest.substr (close, 3) != "-->")
            return false;
        at += close + 3;
        return true;
    }

    // White space and comments, around the root element.
    bool skipMiscellany()
    {
        for (;;)
        {
            skipSpace();
            if (!startsWith ("<!--"))
                return true;
            if (!skipComment())
                return false;
        }
    }

    std::string_view readName()
    {
        const auto* start = at;
        // An empty view means that no name starts here. A name found is a view into the text
        // itself, not a copy.
        if (at == end || !isNameStart (*at))
            return {};
        while (at != end && isNameChar (*at))
            ++at;
        return { start, (std::size_t) (at - start) };
    }

    // One character of text in well-formed UTF-8.
    bool readCharacter()
    {
        // Reads without looking for the end, so callers make sure that at least one byte is left.
        const auto lead = (unsigned char)*at++;
        const auto continuations = continuationBytesAfter (lead);
        // Checked before the continuation bytes are read, so a character cut off by the end of the
        // text is not read past it.
        if (continuations < 0 || end - at < continuations)
            return false;

        // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three
        // continuations. For the bytes c3 a9, 0xc3 gives 3, and 3 shifted by six with 0x29 added
        // is 0xe9.
        auto codePoint = (std::uint32_t) (continuations == 0 ? lead : lead & (0x3f >> continuations));
        for (int i = 0; i < continuations; ++i)
        {
            const auto next = (unsigned char)*at++;
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        return isXmlChar (codePoint);
    }

    bool isAllCharacters()
    {
        const auto* start = at;
        while (at != end)
        {
            if (!readCharacter())
                return false;
        }
        // Back to the start, since the grammar is read over the same bytes.
        at = start;
        return true;
    }

    bool readReference()
    {
        ++at; // '&'
        // The semicolon is part of each token, so a longer name that merely begins like one of
        // these does not match.
        for (auto name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                at += std::string_view (name).size();
                return true;
            }
        }

        if (!take ('#'))
            return false;

        const auto hex = take ('x');
        const auto longest = hex ? longestHexReference : longestDecimalReference;
        std::uint32_t codePoint = 0;
        int digits = 0;

        for (; at != end && *at != ';'; ++at, ++digits)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)*at) : (*at >= '0' && *at <= '9' ? *at - '0' : -1);
            // The limit on digits also keeps the sum within 32 bits: seven decimal digits reach
            // 9999999 at most, six hexadecimal ones 0xffffff. Leading zeros count as digits.
            if (value < 0 || digits == longest)
                return false;
            codePoint = codePoint * (hex ? 16u : 10u) + (std::uint32_t)value;
        }

        // "&#65;" gives 6, then 65, and passes; "&#;" has no digits, and a reference without its
        // semicolon fails at the take.
        return digits > 0 && take (';') && isXmlChar (codePoint);
    }

    bool readAttributeValue()
    {
        if (at == end || (*at != '"' && *at != '\''))
            return false;
        const auto quote = *at++;

        // Only the quote that opened the value closes it; the other kind is an ordinary character
        // inside.
        while (at != end && *at != quote)
        {
            if (*at == '<')
                return false;
            if (!(*at == '&' ? readReference() : readCharacter()))
                return false;
        }
        return take (quote);
    }

    bool readAttributes (std::vector<std::string_view>& names)
    {
        for (;;)
        {
            // Space must stand before each attribute's name, but may be missing before '/' or '>',
            // so the result is kept and tested only once a name is due.
            const auto spaced = skipSpace();
            // The end of the text also counts as the end of the attributes; the caller then fails
            // to find its '>'.
            if (at == end || *at == '/' || *at == '>')
                return true;

            const auto name = readName();
            if (!spaced || name.empty() || std::find (names.begin(), names.end(), name) != names.end())
                return false;
            names.push_back (name);

            skipSpace();
            if (!take ('='))
                return false;
            skipSpace();
            if (!readAttributeValue())
                return false;
        }
    }

    bool readContent (std::string_view name, int depth)
    {
        while (at != end)
        {
            // Tested before the plain '<' below, which would take a closing tag for a child
            // element and fail.
            if (startsWith ("</"))
            {
                at += 2;
                const auto closing = readName();
                skipSpace();
                return closing == name && take ('>');
            }

            if (startsWith ("<!--"))
            {
                if (!skipComment())
                    return false;
            }
            else if (*at == '<')
            {
                // Document types and CDATA sections end up here and fail, as '!' starts no name.
                if (!readElement (depth + 1))
                    return false;
            }
            else if (!(*at == '&' ? readReference() : readCharacter()))
            {
                return false;
            }
        }
        // The text ended before the closing tag.
        return false;
    }

    bool readElement (int depth)
    {
        // Tested before anything is read, so the recursion stops at the 65th level whatever the
        // length of the text.
        if (depth > deepestNesting || !take ('<'))
            return false;

        const auto name = readName();
        std::vector<std::string_view> attributeNames;
        if (name.empty() || !readAttributes (attributeNames))
            return false;

        if (take ('/'))
            return take ('>');
        return take ('>') && readContent (name, depth);
    }

    const char* at;
    const char* end;
};
} // namespace

bool isReadableStateText (const char* text, std::size_t length) { return StrictReader (text, length).readDocument(); }
} // namespace dunmere
