#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace dunmere
{
// The one reader and writer of the instrument's saved state, shared by the
// processor and every tool. The form is the framework's binary XML: a 32-bit
// magic number, the text length, the XML text and a zero byte. The root
// element carries the state's revision, so that a later change of the form
// can bring older states up to date; a state without one (saved before
// revisions were written) is revision 0 and reads as it always did.
namespace StateCodec
{
inline constexpr int currentRevision = 1;

struct ReadResult
{
    std::optional<juce::ValueTree> state; // the tree to restore, or none
    juce::String error;                   // why there is none
};

// Reads a saved blob: the header, the strict check of the text (StateText.h),
// the framework's XML parser, the revision; children whose "value" is not a
// finite number are dropped, so their parameters keep their values as they
// do for a parameter the state does not mention. Without a state, the error
// says why in a few words.
ReadResult read (const void* data, int sizeInBytes);

// Writes a tree in the binary form with the current revision. If the tree
// cannot be turned into XML, the destination is left as it is.
void write (const juce::ValueTree& state, juce::MemoryBlock& destination);
} // namespace StateCodec
} // namespace dunmere
