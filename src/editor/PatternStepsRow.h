#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// A chosen strum pattern's steps as a row of small glyphs (arrows for strokes,
// crossed arrows for muted ones, a dot for a rest, a dash for a tie, a bar for
// a damp, a dot with its number for a single string), the step playing lit.
class PatternStepsRow : public juce::Component
{
public:
    PatternStepsRow();

    // -1: no pattern (the row is empty). Out-of-range indices count as none.
    void showPattern (int patternIndex);
    // The step playing, -1 when none; repaints only when it changes.
    void lightStep (int step);

    int pattern() const { return patternShown; }
    int litStep() const { return stepLit; }
    int stepCount() const;
    // The area a step's glyph is drawn in, in this component.
    juce::Rectangle<float> stepArea (int step) const;

    void paint (juce::Graphics& g) override;

private:
    int patternShown = -1;
    int stepLit = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternStepsRow)
};
} // namespace dunmere
