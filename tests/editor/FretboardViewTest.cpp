#include "EditorTestSupport.h"
#include "support/ProcessorHarness.h"

#include <optional>
#include <vector>

namespace dunmere
{
namespace
{
bool isCyan (juce::Colour c) { return c.getGreen() > c.getRed() + 80 && c.getBlue() > c.getRed() + 80; }
bool isAmber (juce::Colour c) { return c.getRed() > c.getBlue() + 80 && c.getGreen() > c.getBlue() + 40; }
bool isBright (juce::Colour c) { return c.getPerceivedBrightness() > 0.6f; }
// Brighter than the dark board: a string's line, however thin it is drawn.
bool isLine (juce::Colour c) { return c.getPerceivedBrightness() > 0.3f; }

// A fingering as a guitarist writes it: per string, low E first, the fret or silent.
using Shape = std::array<std::optional<int>, stringCount>;

struct ChordCase
{
    const char* name;
    int tuning;
    int capo;
    Shape frets;
    const char* chordName;
};

const ChordCase chordCases[] {
    { "open-c", Tuning::standard, 0, { std::nullopt, 3, 2, 0, 1, 0 }, "C" },
    { "barre-f", Tuning::standard, 0, { 1, 3, 3, 2, 1, 1 }, "F" },
    // The C shape behind a capo at the third fret sounds E flat; the open strings ring at the capo.
    { "capo-3", Tuning::standard, 3, { std::nullopt, 6, 5, 3, 4, 3 }, "Eb" },
    // The low string let down to D, open, under a D chord.
    { "drop-d", Tuning::dropD, 0, { 0, 0, 0, 2, 3, 2 }, "D" },
};

struct FretboardViewAtScale : EditorFixture, ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.prepareToPlay (48000.0, 512);
        const auto scale = GetParam();
        editor->setSize (juce::roundToInt (1100.0f * scale), juce::roundToInt (1000.0f * scale));
        editor->fretboardButton().onClick();
    }

    // Each string's note on its own channel (channel 1 is the high E), so every note lands on the string asked for.
    void playShape (const ChordCase& c)
    {
        setRaw ("midi_mode", MidiInputMode::stringPerChannel);
        setRaw ("tuning", (float)c.tuning);
        setRaw ("capo", (float)c.capo);
        juce::MidiBuffer midi;
        for (int s = 0; s < stringCount; ++s)
            if (const auto fret = c.frets[(size_t)s])
                midi.addEvent (juce::MidiMessage::noteOn (stringCount - s, describe ((Tuning::Index)c.tuning).openNotes[(size_t)s] + *fret, (juce::uint8)110),
                               0);
        render (midi);
    }

    void render (const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        auto events = midi;
        processor.processBlock (buffer, events);
        editor->fretboardView().poll();
    }

    juce::Image viewShot() { return snapshot().getClippedImage (editor->fretboardView().frame()); }
};

// Found in the pixels of the empty view, not from its own geometry: the x of
// the nut and of every fret wire along a line between the two highest
// strings, and the y of every string down a line across the first fret.
struct NeckInPixels
{
    std::vector<int> wires;   // the nut first
    std::vector<int> strings; // the high E first
};

NeckInPixels neckIn (const juce::Image& shot, const DunmereAudioProcessorEditor& editor)
{
    auto& view = const_cast<DunmereAudioProcessorEditor&> (editor).fretboardView();
    const auto frame = view.frame();
    const auto highE = view.markerCentre (5, 0.0f);
    const auto b = view.markerCentre (4, 0.0f);
    const auto between = juce::roundToInt (0.5f * (highE.y + b.y));
    const auto firstFret = juce::roundToInt (view.markerCentre (0, 1.0f).x);

    NeckInPixels neck;
    auto inRun = false;
    auto runStart = 0;
    for (int x = frame.getX() + 2; x < frame.getRight(); ++x)
    {
        const auto bright = shot.getPixelAt (x, between).getPerceivedBrightness() > 0.45f;
        if (bright && !inRun)
            runStart = x;
        if (!bright && inRun)
            neck.wires.push_back ((runStart + x - 1) / 2);
        inRun = bright;
    }

    inRun = false;
    for (int y = frame.getY() + frame.getHeight() / 4; y < frame.getBottom(); ++y) // below the tuning's name
    {
        const auto bright = isLine (shot.getPixelAt (firstFret, y));
        if (bright && !inRun)
            runStart = y;
        if (!bright && inRun)
            neck.strings.push_back ((runStart + y - 1) / 2);
        inRun = bright;
    }
    return neck;
}
} // namespace

TEST_P (FretboardViewAtScale, DotsLandOnTheirStringAndBetweenTheirFretWires)
{
    const auto neck = neckIn (snapshot(), *editor);
    ASSERT_EQ (neck.wires.size(), (size_t)fretCount + 1) << "the nut and every fret wire";
    ASSERT_EQ (neck.strings.size(), (size_t)stringCount);

    for (const auto& c : chordCases)
    {
        ProcessorTestAccess::strings (processor).reset();
        playShape (c);
        const auto shot = snapshot();
        const auto slackString = c.tuning == Tuning::dropD ? 0 : -1;

        for (int s = 0; s < stringCount; ++s)
        {
            const auto fret = c.frets[(size_t)s];
            const auto& finger = processor.fingering.read (s);
            if (!fret)
            {
                EXPECT_LT (finger.level, 0.02f) << c.name << " string " << s;
                continue;
            }
            ASSERT_NEAR (finger.fret, (float)*fret, 0.01f) << c.name << " string " << s;

            // The dot's fill shows below its digit.
            const auto centre = editor->fretboardView().markerCentre (s, (float)*fret).roundToInt();
            const auto colour = shot.getPixelAt (centre.x, centre.y + juce::roundToInt (11.0f * GetParam()));
            EXPECT_TRUE (s == slackString ? isAmber (colour) : isCyan (colour)) << c.name << " string " << s << ": " << describe (colour);

            // The row of the string, counted from the top: the high E first.
            EXPECT_NEAR (centre.y, neck.strings[(size_t)(stringCount - 1 - s)], 2) << c.name << " string " << s;
            // Between the wires around the fret; an open string before the nut or on the capo, behind its wire.
            const auto stopped = *fret > c.capo ? *fret : c.capo;
            if (stopped == 0)
            {
                EXPECT_LT (centre.x, neck.wires[0]) << c.name << " string " << s;
            }
            else
            {
                EXPECT_GT (centre.x, neck.wires[(size_t)stopped - 1]) << c.name << " string " << s;
                EXPECT_LT (centre.x, neck.wires[(size_t)stopped]) << c.name << " string " << s;
            }
        }

        // Nothing marks a silent string, nor the frets beside the chord.
        for (int s = 0; s < stringCount; ++s)
            for (int fret = 0; fret <= 12; ++fret)
            {
                if (c.frets[(size_t)s] && (fret == *c.frets[(size_t)s] || (fret <= c.capo && *c.frets[(size_t)s] == c.capo)))
                    continue;
                const auto p = editor->fretboardView().markerCentre (s, (float)fret).roundToInt();
                EXPECT_FALSE (isCyan (shot.getPixelAt (p.x, p.y + juce::roundToInt (11.0f * GetParam())))) << c.name << " string " << s << " fret " << fret;
            }

        EXPECT_EQ (editor->fretboardView().chordName(), c.chordName) << c.name;
    }
}

// The capo's bar lies across the neck just behind its fret's wire.
TEST_P (FretboardViewAtScale, CapoIsDrawnBehindItsFretWire)
{
    const auto neck = neckIn (snapshot(), *editor);
    ASSERT_EQ (neck.wires.size(), (size_t)fretCount + 1);
    setRaw ("capo", 5.0f);
    editor->fretboardView().poll();
    const auto shot = snapshot();

    const auto between = juce::roundToInt (0.5f * (neck.strings[2] + neck.strings[3]));
    auto capoPixels = 0;
    for (int x = neck.wires[4] + 2; x < neck.wires[5]; ++x)
        capoPixels += coloursClose (shot.getPixelAt (x, between), Theme::capoFill, 6) ? 1 : 0;
    EXPECT_GE (capoPixels, juce::roundToInt (10.0f * GetParam()));
    for (int x = neck.wires[5] + 2; x < neck.wires[6]; ++x)
        EXPECT_FALSE (coloursClose (shot.getPixelAt (x, between), Theme::capoFill, 6)) << x;
}

// A legato slide glides its string's dot through the frets between, and a
// note below the low string's nut lets the string down: amber, before the nut.
TEST_P (FretboardViewAtScale, GlidesMoveTheDotAndLetDownStringsShowBeforeTheNut)
{
    const auto neck = neckIn (snapshot(), *editor);
    ASSERT_EQ (neck.wires.size(), (size_t)fretCount + 1);
    setRaw ("articulation", Articulation::legatoSlide);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 0);
    render (midi);
    auto string = -1;
    for (int s = 0; s < stringCount; ++s)
        string = processor.fingering.read (s).level >= 0.02f ? s : string;
    ASSERT_GE (string, 0);
    const auto from = processor.fingering.read (string).fret;

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 59, (juce::uint8)100), 0); // held over: a glide two frets up
    auto seenBetween = false;
    for (int block = 0; block < 40 && !seenBetween; ++block)
    {
        render (midi);
        midi.clear();
        const auto now = processor.fingering.read (string).fret;
        if (now < from + 0.3f || now > from + 1.7f)
            continue;
        seenBetween = true;
        const auto centre = editor->fretboardView().markerCentre (string, now);
        EXPECT_GT (centre.x, editor->fretboardView().markerCentre (string, from).x + 4.0f);
        EXPECT_LT (centre.x, editor->fretboardView().markerCentre (string, from + 2.0f).x - 4.0f);
        const auto shot = snapshot();
        EXPECT_TRUE (isCyan (shot.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y + 11.0f * GetParam()))));
    }
    EXPECT_TRUE (seenBetween) << "the string went from fret " << from << " to " << processor.fingering.read (string).fret;

    ProcessorTestAccess::strings (processor).reset();
    setRaw ("articulation", Articulation::sustain);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 35, (juce::uint8)100), 0);
    render (midi);
    ASSERT_NEAR (processor.fingering.read (0).fret, -5.0f, 0.01f);
    const auto letDown = editor->fretboardView().markerCentre (0, -5.0f).roundToInt();
    EXPECT_LT (letDown.x, neck.wires[0]);
    EXPECT_NEAR (letDown.y, neck.strings[stringCount - 1], 2);
    EXPECT_TRUE (isAmber (snapshot().getPixelAt (letDown.x, letDown.y + juce::roundToInt (11.0f * GetParam()))));
}

// Outside strum mode the sounding strings name the chord, in large type over the neck.
TEST_P (FretboardViewAtScale, NamesTheChordOfTheSoundingStringsInEveryMode)
{
    const auto emptyTop = viewShot();
    for (const auto mode : { MidiInputMode::keyboard, MidiInputMode::mpe })
    {
        ProcessorTestAccess::strings (processor).reset();
        setRaw ("midi_mode", (float)mode);
        juce::MidiBuffer midi;
        auto memberChannel = 2;
        for (const auto note : { 57, 60, 64, 67 }) // A C E G: A minor seventh
            midi.addEvent (juce::MidiMessage::noteOn (mode == MidiInputMode::mpe ? memberChannel++ : 1, note, (juce::uint8)100), 0);
        render (midi);
        ASSERT_FALSE (processor.isStrumOn());
        EXPECT_EQ (editor->fretboardView().chordName(), "Am7") << "mode " << mode;

        // The name's letters are bright, and tall: at least 28 design units of the window.
        const auto top = viewShot();
        auto highest = top.getHeight(), lowest = 0;
        for (int y = 0; y < top.getHeight() / 4; ++y)
            for (int x = top.getWidth() / 3; x < 2 * top.getWidth() / 3; ++x)
                if (isBright (top.getPixelAt (x, y)) && !isBright (emptyTop.getPixelAt (x, y)))
                {
                    highest = std::min (highest, y);
                    lowest = std::max (lowest, y);
                }
        EXPECT_GE (lowest - highest, juce::roundToInt (28.0f * GetParam())) << "mode " << mode;
    }

    // Once the strings fall silent, no chord is named.
    ProcessorTestAccess::strings (processor).reset();
    render ({});
    EXPECT_EQ (editor->fretboardView().chordName(), "");
}

// In strum mode the held shape names the chord, and a stroke's silent strings show an X before the nut.
TEST_P (FretboardViewAtScale, StrumShowsTheShapeAndMarksTheStringsItLeavesOut)
{
    setRaw ("strum", 1.0f);
    juce::MidiBuffer midi;
    for (const auto note : { 50, 54, 57 }) // D F# A, voiced as held on three strings
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    render (midi);
    EXPECT_EQ (editor->fretboardView().chordName(), "D");

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, strumKeyDescriptions[0].note, (juce::uint8)110), 0);
    render (midi);
    for (int i = 0; i < 8; ++i)
        render ({}); // the stroke reaches every string of the chord

    const auto shot = snapshot();
    auto silent = 0;
    for (int s = 0; s < stringCount; ++s)
    {
        if (processor.fingering.read (s).level >= 0.02f)
            continue;
        ++silent;
        const auto p = editor->fretboardView().markerCentre (s, 0.0f).roundToInt();
        EXPECT_TRUE (coloursClose (shot.getPixelAt (p.x, p.y), Theme::unplayedStringMark, 40))
            << "string " << s << ": " << describe (shot.getPixelAt (p.x, p.y));
    }
    EXPECT_EQ (silent, 3);
}

INSTANTIATE_TEST_SUITE_P (MinimumDefaultAndMaximumSize, FretboardViewAtScale, ::testing::Values (0.75f, 1.0f, 1.4f));

// Hidden at first and the guitar page as it was; the button shows the view
// over the top of the picture, and the view and the settings panel take turns.
TEST_F (EditorFixture, FretboardButtonShowsTheViewInPlaceOfTheSettingsPanel)
{
    EXPECT_FALSE (editor->isFretboardShown());
    const auto gear = editor->settingsButton().getBounds();
    const auto button = editor->fretboardButton().getBounds();
    EXPECT_EQ (button.getY(), gear.getY());
    EXPECT_EQ (button.withPosition (0, 0), gear.withPosition (0, 0));
    EXPECT_LT (button.getRight(), gear.getX());
    EXPECT_TRUE (editor->guitarPicture().getBounds().contains (editor->fretboardView().frame()));
    EXPECT_FALSE (editor->fretboardView().frame().intersects (button));

    editor->setVisible (true); // so the editor finds the component under a point
    editor->fretboardButton().onClick();
    EXPECT_TRUE (editor->isFretboardShown());
    EXPECT_TRUE (editor->fretboardButton().getToggleState());
    EXPECT_EQ (editor->getComponentAt (editor->fretboardView().frame().getCentre()), &editor->fretboardView());

    openSettings();
    EXPECT_TRUE (editor->isSettingsOpen());
    EXPECT_FALSE (editor->isFretboardShown());
    EXPECT_FALSE (editor->fretboardButton().getToggleState());

    editor->fretboardButton().onClick();
    EXPECT_TRUE (editor->isFretboardShown());
    EXPECT_FALSE (editor->isSettingsOpen());
    editor->fretboardButton().onClick();
    EXPECT_FALSE (editor->isFretboardShown());
}

// Pictures for the player's guide and for a look by eye: the view with an
// open chord and a barre chord, and the whole window with the view shown.
TEST_F (EditorFixture, FretboardScreenshots)
{
    processor.prepareToPlay (48000.0, 512);
    editor->fretboardButton().onClick();
    const auto folder = juce::File (DUNMERE_ARTEFACTS_DIR);
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto write = [&folder] (const juce::Image& image, const char* name)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        auto out = file.createOutputStream();
        ASSERT_NE (out, nullptr);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, *out));
    };

    for (const auto* c : { &chordCases[0], &chordCases[1] })
    {
        ProcessorTestAccess::strings (processor).reset();
        setRaw ("midi_mode", MidiInputMode::stringPerChannel);
        juce::MidiBuffer midi;
        for (int s = 0; s < stringCount; ++s)
            if (const auto fret = c->frets[(size_t)s])
                midi.addEvent (juce::MidiMessage::noteOn (stringCount - s, openNote (s) + *fret, (juce::uint8)110), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        processor.processBlock (buffer, midi);
        editor->fretboardView().poll();
        write (snapshot().getClippedImage (editor->fretboardView().frame()), (juce::String ("fretboard-") + c->name + ".png").toRawUTF8());
        if (c == &chordCases[1])
            write (snapshot(), "fretboard-in-editor.png");
    }
}
} // namespace dunmere
