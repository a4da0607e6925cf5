/*
 * Draws a strum pattern as a row of glyphs, one cell per step, with the current step highlighted.
 * showPattern() and lightStep() reduce their input to a valid index or -1 and ask for a repaint
 * only when that changes. The step count comes from the pattern shown, so a pattern must be set
 * before a step can be lit. paint() takes each cell from stepArea(), so the drawn glyphs and the
 * areas reported to callers agree.
 */
#include "PatternStepsRow.h"

#include "Theme.h"
#include "engine/playing/StrumPattern.h"

namespace dunmere
{
namespace
{
constexpr float glyphInset = 1.5f;   // pixels between neighbouring glyphs
constexpr float beatGapWidth = 2.0f; // pixels of extra room before every beat
constexpr float strokeThickness = 1.4f;

void drawArrow (juce::Graphics& g, juce::Rectangle<float> area, bool down, bool muted)
{
    const auto x = area.getCentreX();
    // The head is limited by both sides, so it stays inside narrow or low cells: an area 10 wide
    // and 20 high gives min(5, 6) = 5.
    const auto head = juce::jmin (area.getWidth() * 0.5f, area.getHeight() * 0.3f);
    const auto top = area.getY();
    const auto bottom = area.getBottom();
    g.drawLine (x, top, x, bottom, strokeThickness);
    juce::Path tip;
    if (down)
        tip.addTriangle (x - head, bottom - head, x + head, bottom - head, x, bottom);
    else
        tip.addTriangle (x - head, top + head, x + head, top + head, x, top);
    g.fillPath (tip);
    if (muted)
    {
        // The cross is a square as wide as the glyph, centred on the shaft, so its strokes stay
        // diagonal however tall the row is.
        const auto cross = area.withSizeKeepingCentre (area.getWidth(), area.getWidth()).reduced (0.5f);
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, strokeThickness);
        g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, strokeThickness);
    }
}

juce::String stringLabel (const PatternStep& step)
{
    if (step.kind == PatternStepKind::bass)
        return "B";
    if (step.kind == PatternStepKind::alternateBass)
        return "A";
    return juce::String (step.stringNumber);
}
} // namespace

// The row is display only: clicks pass through to what lies behind.
PatternStepsRow::PatternStepsRow() { setInterceptsMouseClicks (false, false); }

void PatternStepsRow::showPattern (int patternIndex)
{
    const auto index = patternIndex >= 0 && patternIndex < StrumPattern::count ? patternIndex : -1;
    if (index == patternShown)
        return;
    patternShown = index;
    // The lit step belonged to the previous pattern, so it goes out until lightStep() is called
    // again.
    stepLit = -1;
    repaint();
}

void PatternStepsRow::lightStep (int step)
{
    // Without a pattern the count is 0, so every step becomes -1.
    const auto lit = step >= 0 && step < stepCount() ? step : -1;
    if (lit == stepLit)
        return;
    stepLit = lit;
    repaint();
}

int PatternStepsRow::stepCount() const { return patternShown < 0 ? 0 : dunmere::stepCount (describe ((StrumPattern::Index)patternShown)); }

juce::Rectangle<float> PatternStepsRow::stepArea (int step) const
{
    const auto steps = stepCount();
    // Leaving here for an empty row also keeps the width calculation below from dividing by zero.
    if (steps == 0 || step < 0 || step >= steps)
        return {};
    const auto& pattern = describe ((StrumPattern::Index)patternShown);
    const auto beatSteps = gridStepsPerQuarterNote (pattern.grid);
    const auto beats = steps / beatSteps;
    // The gaps between beats are taken off first and the rest is shared equally. With 310 pixels,
    // 16 steps and 4 steps to a beat there are 3 gaps, so a step is (310 - 6) / 16 = 19 wide.
    const auto width = ((float)getWidth() - beatGapWidth * (float)(beats - 1)) / (float)steps;
    // The whole-number division counts the beats already passed, one gap for each: in that example
    // step 5 starts at 5 * 19 + 2 = 97, and step 15 at 291, ending exactly at 310.
    const auto x = (float)step * width + beatGapWidth * (float)(step / beatSteps);
    return { x, 0.0f, width, (float)getHeight() };
}

void PatternStepsRow::paint (juce::Graphics& g)
{
    const auto steps = stepCount();
    if (steps == 0)
        return;
    const auto& pattern = describe ((StrumPattern::Index)patternShown);
    for (int i = 0; i < steps; ++i)
    {
        const auto cell = stepArea (i);
        const auto step = patternStep (pattern, i);
        if (i == stepLit)
        {
            g.setColour (Theme::selectedCellFill);
            g.fillRoundedRectangle (cell.reduced (0.5f), 2.0f);
        }
        const auto glyph = cell.reduced (glyphInset, 3.0f);
        // Stronger accents are more opaque: 255 for the strongest, 220 for any other above zero,
        // 170 for the rest. The lit step ignores this and takes the plain text colour.
        const auto alpha = (juce::uint8) (step.accent == strongestAccent ? 255 : (step.accent > 0 ? 220 : 170));
        g.setColour (i == stepLit ? Theme::text : Theme::controlMark.withAlpha (alpha));
        switch (step.kind)
        {
        case PatternStepKind::down:
        case PatternStepKind::up:
        case PatternStepKind::mutedDown:
        case PatternStepKind::mutedUp:
            drawArrow (g,
                       glyph,
                       step.kind == PatternStepKind::down || step.kind == PatternStepKind::mutedDown,
                       step.kind == PatternStepKind::mutedDown || step.kind == PatternStepKind::mutedUp);
            break;
        case PatternStepKind::rest:
            g.fillEllipse (juce::Rectangle<float> (1.5f, 1.5f).withCentre (glyph.getCentre()));
            break;
        case PatternStepKind::tie:
            // A tie spans the whole cell rather than the inset glyph, so ties in neighbouring
            // steps join into one line, broken only by the gap at a beat.
            g.drawLine (cell.getX(), glyph.getCentreY(), cell.getRight(), glyph.getCentreY(), strokeThickness);
            break;
        case PatternStepKind::damp:
            g.fillRect (glyph.withSizeKeepingCentre (glyph.getWidth(), 3.0f));
            break;
        case PatternStepKind::bass:
        case PatternStepKind::alternateBass:
        case PatternStepKind::string:
            // The font height follows the cell's width too, so labels shrink when many steps share
            // the row.
            g.setFont (Theme::boldFont (juce::jmin (glyph.getHeight(), cell.getWidth() * 1.4f)));
            g.drawText (stringLabel (step), cell, juce::Justification::centred, false);
            break;
        }
    }
}
} // namespace dunmere
