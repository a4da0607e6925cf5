/*
 * Turns the renderer's command line into a RenderOptions or an error text, and builds the
 * parameter listing. parseRenderOptions walks the arguments once, checks numbers with the small
 * parsers above it and sends each --set through the parameter table. The first bad argument ends
 * the parse, and its message comes back in place of options. Files are only named here, not
 * opened.
 */
#include "RenderOptions.h"

#include "processor/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace dunmere
{
namespace
{
// The messages in parseRenderOptions repeat these limits as text, so the two must be changed
// together.
constexpr double minimumRateHz = 8000.0;
constexpr double maximumRateHz = 768000.0;
constexpr int maximumBlockSize = 65536;
constexpr double maximumTailSeconds = 3600.0;
constexpr double longestRenderSeconds = 1.0e9; // a WAV file holds at most 2^64 bytes; this is far below at any rate

// Accepts text only when strtod consumes all of it. "48k" stops at the k and is refused, and
// "1e999" overflows to infinity and is refused by the finite check.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        return std::nullopt;
    return value;
}

// Digits only, so a sign or a decimal point is refused. Nine digits reach at most 999999999, which
// fits an int, while ten digits might not.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return std::nullopt;
    return trimmed.getIntValue();
}

juce::String validParameterIds()
{
    juce::StringArray ids;
    for (const auto& row : parameterTable())
        ids.add (row.id);
    return ids.joinIntoString (", ");
}

// Stream formatting drops trailing zeros, so 440 prints as "440" and 0.5 as "0.5", with at most
// six significant digits.
std::string numberText (float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// A raw value checked against its parameter's row, or the error to give.
std::optional<float> checkedSetting (const juce::String& id, const juce::String& valueText, juce::String& error)
{
    // The row supplies both the proof that the id exists and the range that the value is held to.
    const auto* row = findParameterRow (id.toStdString());
    if (row == nullptr)
    {
        error = "unknown parameter '" + id + "'; valid IDs: " + validParameterIds();
        return std::nullopt;
    }

    const auto utf8 = valueText.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // The empty test is needed because strtod consumes nothing of an empty text, which would
    // otherwise look like a complete parse of zero.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || !std::isfinite (value) || value < row->start || value > row->end)
    {
        error = "value '" + valueText + "' for " + id + " must be a number from " + juce::String (numberText (row->start) + " to " + numberText (row->end));
        // For a parameter that is not a plain real number the range alone says little, so the
        // row's own description of its values is added.
        if (row->kind != ParameterKind::real)
            error += juce::String (" (" + describeValues (*row) + ")");
        return std::nullopt;
    }
    return (float)value;
}
} // namespace

juce::String parameterListing()
{
    constexpr int idColumnWidth = 18;
    juce::String listing;
    for (const auto& row : parameterTable())
    {
        // A unit is tested by its first character, so a row without one must hold an empty string,
        // not a null pointer.
        const auto unit = *row.unit != 0 ? juce::String (" ") + row.unit : juce::String();
        // A longer id keeps a space before its values.
        const juce::String id (row.id);
        // An id of 6 characters is padded to 18, and one of 20 characters to 21.
        listing << id.paddedRight (' ', std::max (idColumnWidth, id.length() + 1)) << describeValues (row) << unit << " (default "
                << numberText (row.defaultValue) << ")\n";
        // The second line is indented by the column width, which puts the description under the
        // values.
        listing << juce::String().paddedRight (' ', idColumnWidth) << row.description << (row.presetAgnostic ? "; presets leave it as it is" : "") << "\n";
    }
    return listing;
}

// Options and file names may come in any order; the two positional arguments are sorted out after
// the loop. When an option with a single value is repeated, the later one wins.
ParsedRenderOptions parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;

    // Each failure goes through here, which keeps the rule that an error text comes with empty
    // options.
    auto fail = [] (const juce::String& message) { return ParsedRenderOptions { std::nullopt, message }; };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Anything without two leading dashes counts as a file name, including a word with a
        // single dash.
        if (!arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        // Options without a value must be handled above the point where the next argument is
        // consumed, or they would swallow the one after them.
        if (arg == "--list-parameters")
        {
            options.listParameters = true;
            continue;
        }

        if (arg == "--progress")
        {
            options.progress = true;
            continue;
        }

        if (arg == "--plan-fingering")
        {
            options.planFingering = true;
            continue;
        }

        if (arg == "--list-presets")
        {
            options.listPresets = true;
            continue;
        }

        if (i + 1 >= args.size())
            return fail (arg + " needs a value");

        // The next argument is taken whatever it looks like. In "--tail --progress" the second
        // word becomes the tail's value and is then refused as a number.
        const auto value = args[++i];

        if (arg == "--rate")
        {
            const auto rate = parseNumber (value);
            if (!rate || *rate < minimumRateHz || *rate > maximumRateHz)
                return fail ("--rate must be a sample rate from 8000 to 768000 Hz, not '" + value + "'");
            options.sampleRate = *rate;
        }
        else if (arg == "--block")
        {
            const auto block = parseInteger (value);
            if (!block || *block < 1 || *block > maximumBlockSize)
                return fail ("--block must be a whole number from 1 to 65536, not '" + value + "'");
            options.blockSize = *block;
        }
        else if (arg == "--channels")
        {
            // Compared as text, so "02" or "2.0" is refused and the conversion below sees just "1"
            // or "2".
            if (value != "1" && value != "2")
                return fail ("--channels must be 1 or 2, not '" + value + "'");
            options.channels = value.getIntValue();
        }
        else if (arg == "--tail")
        {
            const auto tail = parseNumber (value);
            if (!tail || *tail < 0.0 || *tail > maximumTailSeconds)
                return fail ("--tail must be a number of seconds from 0 to 3600, not '" + value + "'");
            options.tailSeconds = *tail;
        }
        else if (arg == "--max-seconds")
        {
            const auto seconds = parseNumber (value);
            if (!seconds || *seconds <= 0.0 || *seconds > longestRenderSeconds)
                return fail ("--max-seconds must be a number of seconds above 0 and up to 1e9, not '" + value + "'");
            options.maxSeconds = *seconds;
        }
        else if (arg == "--bits")
        {
            if (value != "16" && value != "24" && value != "32")
                return fail ("--bits must be 16, 24 or 32, not '" + value + "'");
            options.bitsPerSample = value.getIntValue();
        }
        else if (arg == "--state")
        {
            // As with the other file options, a relative path is resolved against the working
            // directory and an absolute path is kept.
            options.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--preset")
        {
            // Kept as text, because it may be a preset's name as well as a path, and that is not
            // decided here.
            options.preset = value;
        }
        else if (arg == "--save-state")
        {
            options.saveStateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--tab")
        {
            options.tabFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--tab-text")
        {
            options.tabTextFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--musicxml")
        {
            options.musicXmlFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--set")
        {
            if (!value.containsChar ('='))
                return fail ("--set needs ID=VALUE, not '" + value + "'");
            // The split is at the first equals sign: "a=b=c" gives the id "a" and the value "b=c".
            // Both halves are trimmed, as checkedSetting does not trim.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            juce::String error;
            const auto setting = checkedSetting (id, value.fromFirstOccurrenceOf ("=", false, false).trim(), error);
            if (!setting)
                return fail (error);
            // Repeated ids are all kept, in order, rather than merged.
            options.parameterSettings.emplace_back (id, *setting);
        }
        else
        {
            return fail ("unknown option " + arg);
        }
    }

    // A listing needs no files. If file names are given too, the usual count of two applies and
    // the listing flag stays set for the caller to see.
    if ((options.listParameters || options.listPresets) && positional.isEmpty())
        return { options, {} };

    // Checked after the loop, so a bad option is reported before a missing file name.
    if (positional.size() != 2)
        return fail (renderUsage);

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return { options, {} };
}
} // namespace dunmere
