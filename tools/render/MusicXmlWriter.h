#pragma once

#include "Tablature.h"

namespace dunmere
{
// The notes of a render as a MusicXML 3.1 score (partwise) of one guitar
// part on a tablature staff: every note carries its string and fret, the
// staff its tuning and capo, the measures the file's time signatures and
// tempi. Onsets and ends are rounded to a sixteenth-note grid at the tempo
// of their bar; notes starting on the same sixteenth form one chord that
// lasts until the next chord starts or its longest note ends, tied across
// bar lines.
juce::String musicXmlOf (const std::vector<PlacedNote>& notes, const std::vector<Bar>& bars, const TablatureSetting& setting);

// The fret the score writes a note at: the top of a slide into it, the
// start of a slide off it.
int writtenFret (const PlacedNote& note);
} // namespace dunmere
