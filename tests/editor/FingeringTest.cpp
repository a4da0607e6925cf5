#include "EditorTestSupport.h"
#include "editor/GuitarPictureGeometry.h"
#include "support/ProcessorHarness.h"

#include <cmath>

namespace dunmere
{
namespace
{
using Geometry = GuitarPictureGeometry;

const juce::Colour fingerCyan = Theme::fingerFill;
const juce::Colour slackAmber = Theme::slackFingerFill;

float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

bool looksLike (juce::Colour seen, juce::Colour wanted, int tolerance)
{
    return std::abs (seen.getRed() - wanted.getRed()) <= tolerance && std::abs (seen.getGreen() - wanted.getGreen()) <= tolerance &&
           std::abs (seen.getBlue() - wanted.getBlue()) <= tolerance;
}

struct Finger
{
    int string;
    int fret;
};
// A B major barre chord at the seventh fret, played on a guitar controller's
// string channels: low E 7, A 9, D 9, G 8, B 7, e 7.
const Finger bMajorBarre[] { { 0, 7 }, { 1, 9 }, { 2, 9 }, { 3, 8 }, { 4, 7 }, { 5, 7 } };

struct Fingering : EditorFixture, ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.prepareToPlay (48000.0, 512);
        const auto scale = GetParam();
        editor->setSize (juce::roundToInt (1100.0f * scale), juce::roundToInt (1000.0f * scale));
    }

    // Notes on channel 1, or each on its string's channel in String per channel mode.
    void play (std::initializer_list<int> notes, bool onStringChannels = false)
    {
        juce::MidiBuffer midi;
        auto channel = 6;
        for (auto note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (onStringChannels ? channel-- : 1, note, (juce::uint8)110), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        processor.processBlock (buffer, midi);
        editor->guitarPicture().pollFingering();
    }

    // Where a picture pixel lands in the editor: the picture fills the
    // background area's width and is centred on it.
    juce::Point<float> inEditor (juce::Point<float> picturePoint) const
    {
        const auto area = editor->guitarPicture().getBounds().toFloat();
        const auto scale = area.getWidth() / (float)Geometry::pictureWidth;
        const auto top = area.getY() + 0.5f * (area.getHeight() - (float)Geometry::pictureHeight * scale);
        return { area.getX() + picturePoint.x * scale, top + picturePoint.y * scale };
    }
};
} // namespace

// The geometry is the painted guitar's: the points it gives lie on a painted
// string, between the painted fret wires around them.
TEST (FingeringGeometry, PointsLieOnThePaintedStringsBetweenThePaintedFrets)
{
    DunmereAudioProcessor processor;
    DunmereAudioProcessorEditor editor (processor);
    const auto picture = editor.guitarPicture().background (Pickup::bridge);
    ASSERT_EQ (picture.getWidth(), Geometry::pictureWidth);

    auto brightestAcross = [&] (juce::Point<float> p)
    {
        auto best = 0.0f;
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max (best, brightness (picture.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y))));
        return best;
    };
    auto board = [&] (juce::Point<float> p) { return brightness (picture.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y))); };

    // The picture shows the neck from the seventh fret on.
    for (int string = 0; string < stringCount; ++string)
        for (int fret : { 7, 8, 10, 12, 15, 19, 22 })
        {
            const auto point = Geometry::fingerPoint (string, (float)fret);
            const auto other = Geometry::fingerPoint (string == 0 ? 1 : string - 1, (float)fret);
            const auto between = board ((point + other) * 0.5f);
            EXPECT_GT (brightestAcross (point), 0.5f) << "string " << string << " fret " << fret;

            // Halfway to the neighbouring string lies the dark board, away from the pearl dots.
            const auto onDot = fret == 12 || ((fret == 7 || fret == 15 || fret == 19) && (string == 2 || string == 3));
            if (!onDot)
            {
                EXPECT_LT (between, 0.3f) << "string " << string << " fret " << fret;
            }
        }

    // The fret wires themselves are bright across the board, and a finger sits between two of them.
    for (int fret = 7; fret <= 22; ++fret)
    {
        const auto wire = juce::Point<float> (0.0f, Geometry::fretY ((float)fret)).transformedBy (Geometry::placement());
        EXPECT_GT (board (wire), 0.5f) << "fret wire " << fret;
        const auto finger = Geometry::fingerPoint (2, (float)fret);
        const auto before = juce::Point<float> (0.0f, Geometry::fretY ((float)fret - 1.0f)).transformedBy (Geometry::placement());
        EXPECT_GT (finger.getDistanceFrom (before), 2.0f);
        EXPECT_GT (finger.getDistanceFrom (wire), 2.0f);
        EXPECT_LT (std::abs (finger.getDistanceFrom (before) - finger.getDistanceFrom (wire)), 6.0f) << "fret " << fret;
    }
}

TEST_P (Fingering, ChordShowsAMarkerOnEachStringAtItsFret)
{
    setRaw ("midi_mode", 1);
    play ({ 47, 54, 59, 63, 66, 71 }, true);
    const auto shot = snapshot();

    for (const auto& f : bMajorBarre)
    {
        ASSERT_EQ (processor.strings().voices[(size_t)f.string].note.fret, f.fret) << "string " << f.string;
        const auto centre = inEditor (Geometry::fingerPoint (f.string, (float)f.fret)).roundToInt();
        EXPECT_TRUE (looksLike (shot.getPixelAt (centre.x, centre.y), fingerCyan, 40))
            << "string " << f.string << " fret " << f.fret << " at " << centre.toString() << ": " << describe (shot.getPixelAt (centre.x, centre.y));
    }

    // Nothing marks the frets around the chord.
    for (int fret : { 10, 12 })
        for (int string = 0; string < stringCount; ++string)
        {
            const auto p = inEditor (Geometry::fingerPoint (string, (float)fret)).roundToInt();
            EXPECT_FALSE (looksLike (shot.getPixelAt (p.x, p.y), fingerCyan, 60)) << "string " << string << " fret " << fret;
        }

    if (juce::approximatelyEqual (GetParam(), 1.0f))
    {
        const auto folder = juce::File (DUNMERE_ARTEFACTS_DIR).getChildFile ("editor");
        folder.createDirectory();
        auto out = folder.getChildFile ("fingering-b-major-barre.png").createOutputStream();
        ASSERT_NE (out, nullptr);
        out->setPosition (0);
        out->truncate();
        juce::PNGImageFormat().writeImageToStream (shot, *out);
    }
}

// Whether a marker of that colour shows on the string's line within the top
// of the picture area, where the neck leaves the picture.
bool markedAtTheTop (const juce::Image& shot, const Fingering& f, int string, juce::Colour colour, juce::Rectangle<int> area)
{
    for (auto q = 0.0f; q <= 22.0f; q += 0.02f)
    {
        const auto p = f.inEditor (Geometry::fingerPoint (string, q)).roundToInt();
        if (p.y < area.getY() || p.y > area.getY() + area.getHeight() / 12)
            continue;
        for (int dx = -1; dx <= 1; ++dx)
            if (looksLike (shot.getPixelAt (p.x + dx, p.y), colour, 40))
                return true;
    }
    return false;
}

TEST_P (Fingering, StringsStoppedBeyondThePictureAreMarkedWhereTheNeckLeavesIt)
{
    // An open C chord: A 3, D 2, G open, B 1, e open; the low string is silent.
    play ({ 48, 52, 55, 60, 64 });
    auto shot = snapshot();
    const auto area = editor->guitarPicture().getBounds();
    for (int string = 1; string < stringCount; ++string)
        EXPECT_TRUE (markedAtTheTop (shot, *this, string, fingerCyan, area)) << "string " << string;
    EXPECT_FALSE (markedAtTheTop (shot, *this, 0, fingerCyan, area));

    // Note 35 can only be played by letting the low string down five semitones: amber.
    ProcessorTestAccess::strings (processor).reset();
    play ({ 35 });
    shot = snapshot();
    EXPECT_TRUE (markedAtTheTop (shot, *this, 0, slackAmber, area));

    // With a capo at the ninth fret the open low string sounds note 49 and is marked there, in view.
    ProcessorTestAccess::strings (processor).reset();
    setRaw ("capo", 9);
    play ({ 49 });
    shot = snapshot();
    const auto p = inEditor (Geometry::fingerPoint (0, 9.0f)).roundToInt();
    EXPECT_TRUE (looksLike (shot.getPixelAt (p.x, p.y), fingerCyan, 40)) << describe (shot.getPixelAt (p.x, p.y));
}

TEST_P (Fingering, MarkersFadeAndLeaveWithTheString)
{
    play ({ 71 }); // the high E at fret 7
    const auto loud = processor.fingering.read (5).level;
    EXPECT_GT (loud, 0.3f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 71), 0);
    processor.processBlock (buffer, midi);
    for (int i = 0; i < 40; ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
    EXPECT_LT (processor.fingering.read (5).level, 0.5f * loud);

    ProcessorTestAccess::strings (processor).reset();
    processor.processBlock (buffer, midi);
    editor->guitarPicture().pollFingering();
    const auto p = inEditor (Geometry::fingerPoint (5, 7.0f)).roundToInt();
    EXPECT_FALSE (looksLike (snapshot().getPixelAt (p.x, p.y), fingerCyan, 60));
}

INSTANTIATE_TEST_SUITE_P (MinimumDefaultAndMaximumSize, Fingering, ::testing::Values (0.75f, 1.0f, 1.4f));

TEST_F (EditorFixture, PlayingControlsSitInTheControlPanelAndFollowTheirParameters)
{
    const juce::Rectangle<int> panel (35, 145, 395, 540);
    for (const auto& area : { boundsInEditor (*editor, editor->guitarSetup().midiModeBox()),
                              boundsInEditor (*editor, editor->guitarSetup().tuningBox()),
                              boundsInEditor (*editor, editor->guitarSetup().capoBox()) })
    {
        EXPECT_TRUE (panel.contains (area)) << area.toString();
        for (const auto& knob :
             { boundsInEditor (*editor, editor->pickupKnobs().neckVolumeKnob()), boundsInEditor (*editor, editor->pickupKnobs().neckToneKnob()) })
            EXPECT_FALSE (area.intersects (knob)) << area.toString();
    }
    EXPECT_FALSE (boundsInEditor (*editor, editor->guitarSetup().midiModeBox()).intersects (boundsInEditor (*editor, editor->guitarSetup().tuningBox())));
    EXPECT_FALSE (boundsInEditor (*editor, editor->guitarSetup().tuningBox()).intersects (boundsInEditor (*editor, editor->guitarSetup().capoBox())));

    setRaw ("tuning", 2);
    setRaw ("capo", 7);
    setRaw ("midi_mode", 2);
    EXPECT_EQ (editor->guitarSetup().tuningBox().getText(), "Drop D");
    EXPECT_EQ (editor->guitarSetup().capoBox().getText(), "Fret 7");
    EXPECT_EQ (editor->guitarSetup().midiModeBox().getText(), "MPE");
    EXPECT_TRUE (editor->guitarSetup().tuningBox().getTooltip().contains ("D A D G B E"));
    EXPECT_TRUE (editor->guitarSetup().midiModeBox().getTooltip().contains ("Polyphonic"));

    editor->guitarSetup().midiModeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (raw ("midi_mode"), 1.0f);
}
} // namespace dunmere
