#include "StateCodec.h"
#include "StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dunmere
{
namespace
{
constexpr std::uint32_t binaryXmlMagic = 0x21324356;
constexpr int binaryHeaderBytes = 8; // magic number and text length
const juce::Identifier revisionAttribute ("revision");
const juce::Identifier valueProperty ("value");

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;
    if (value.isDouble())
        return std::isfinite ((double)value);

    const auto text = value.toString().trim().toStdString();
    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite (number);
}

// A restored value that is not a finite number would reach the sound as NaN
// or as a silent zero.
void dropNonNumericValues (juce::ValueTree& state)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);
        if (child.hasProperty (valueProperty) && !isFiniteNumber (child[valueProperty]))
            state.removeChild (i, nullptr);
    }
}

// The revision a state was written with: 0 when it names none, or none at all
// when the attribute is not a whole number this instrument knows.
std::optional<int> revisionOf (const juce::XmlElement& root)
{
    if (!root.hasAttribute (revisionAttribute.toString()))
        return 0;

    const auto text = root.getStringAttribute (revisionAttribute.toString());
    if (text.isEmpty() || !text.containsOnly ("0123456789") || text.length() > 9)
        return std::nullopt;

    const auto revision = text.getIntValue();
    return revision <= StateCodec::currentRevision ? std::optional<int> (revision) : std::nullopt;
}

StateCodec::ReadResult refusal (const juce::String& reason) { return { std::nullopt, reason }; }
} // namespace

namespace StateCodec
{
ReadResult read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return refusal ("it is shorter than the 8-byte header of a saved state");
    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return refusal ("its first four bytes are not the magic number of a saved state");

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return refusal ("its header gives a text length of zero or less");

    // The text ends at the declared length, the blob's end or the first zero byte.
    const auto* text = bytes + binaryHeaderBytes;
    const auto* textEnd = text + std::min (sizeInBytes - binaryHeaderBytes, declaredLength);
    const auto length = (std::size_t) (std::find (text, textEnd, '\0') - text);
    if (!isReadableStateText (text, length))
        return refusal ("its text is not well-formed XML of the kind the instrument writes");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return refusal ("its text does not parse as XML");

    if (!revisionOf (*xml))
        return refusal ("its revision '" + xml->getStringAttribute (revisionAttribute.toString()) + "' is not one this instrument reads (0 to " +
                        juce::String (currentRevision) + ")");

    // Revisions 0 and 1 hold the same tree; a later revision brings older ones up to date here.
    auto state = juce::ValueTree::fromXml (*xml);
    state.removeProperty (revisionAttribute, nullptr);
    dropNonNumericValues (state);
    return { state, {} };
}

void write (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    if (auto xml = state.createXml())
    {
        xml->setAttribute (revisionAttribute, currentRevision);
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}
} // namespace StateCodec
} // namespace dunmere
