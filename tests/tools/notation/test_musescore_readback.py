"""MuseScore 3 opens the renderer's MusicXML as tablature.

The demo phrase and a strummed progression are rendered with --tab and
--musicxml; MuseScore converts each score to PDF and back to MusicXML. What
it reads back must be the performance the table lists: the same tuning, the
same notes. The score itself must write every note on the string and fret
the table gives. Debian's MuseScore 3.2 chooses strings and frets of its own
when it reads a score (it keeps each pitch and takes the lowest fret), so
what it reads back is checked through the pitches its strings and frets
make on the tuning it read."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from collections import Counter
from pathlib import Path

import mido

RENDER = os.environ["DUNMERE_RENDER"]
DEMO_SCRIPT = Path(__file__).resolve().parents[3] / "examples" / "make_demo_phrase.py"
MUSESCORE = "/usr/bin/musescore3"
CONVERSION_TIMEOUT_SECONDS = 60
STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
STRUM_DOWN, STRUM_UP = 16, 17


def midi_of(step, alter, octave):
    return STEPS[step] + int(float(alter or 0)) + (int(octave) + 1) * 12


def write_progression(path):
    """Four bars of 4/4 at 100 bpm, twice: C, Am, F and G held as shapes and
    struck down, down, up, down in each bar."""
    ticks = 480
    song = mido.MidiFile(ticks_per_beat=ticks)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=600000, time=0))
    track.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    shapes = [(48, 52, 55, 60, 64), (45, 52, 57, 60, 64), (41, 48, 53, 57, 60, 65), (43, 47, 50, 55, 59, 67)]
    events = []
    for bar, shape in enumerate(shapes * 2):
        start = bar * 4 * ticks
        for note in shape:
            events.append((start, "note_on", note, 80))
            events.append((start + 4 * ticks - 10, "note_off", note, 0))
        for beat, key in enumerate((STRUM_DOWN, STRUM_DOWN, STRUM_UP, STRUM_DOWN)):
            events.append((start + beat * ticks + 5, "note_on", key, 100))
            events.append((start + beat * ticks + 60, "note_off", key, 0))
    now = 0
    for at, kind, note, velocity in sorted(events, key=lambda e: (e[0], e[1] == "note_on")):
        track.append(mido.Message(kind, note=note, velocity=velocity, time=at - now))
        now = at
    song.save(path)


def render(folder, midi, *settings):
    csv, score = folder / "tab.csv", folder / "score.musicxml"
    command = [RENDER, str(midi), str(folder / "out.wav"), "--tab", str(csv), "--musicxml", str(score)]
    for setting in settings:
        command += ["--set", setting]
    subprocess.run(command, check=True, capture_output=True, timeout=CONVERSION_TIMEOUT_SECONDS)
    return csv, score


def convert(source, target):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(source.parent))
    subprocess.run([MUSESCORE, "-o", str(target), str(source)], check=True, capture_output=True,
                   timeout=CONVERSION_TIMEOUT_SECONDS, env=environment)
    return target


def table_notes(csv):
    """(note, string, fret) of every row, the fret as the score writes it:
    the start of a slide off the note, otherwise the fret it arrives at."""
    rows = []
    for line in csv.read_text().splitlines()[1:]:
        _, _, note, string, fret = line.split(",")[:5]
        frets = [f for f in fret.replace("\\", "/").split("/") if f]
        rows.append((int(note), int(string), int(frets[0] if "\\" in fret else frets[-1])))
    return rows


def score_notes(path):
    """(pitch, string, fret) of every note a score strikes (tied
    continuations left out), and its tuning from the low string up."""
    root = ElementTree.parse(path).getroot()
    notes = []
    for note in root.iter("note"):
        pitch, technical = note.find("pitch"), note.find("notations/technical")
        if pitch is None or technical is None or note.find("tie[@type='stop']") is not None:
            continue
        notes.append((midi_of(pitch.findtext("step"), pitch.findtext("alter"), pitch.findtext("octave")),
                      int(technical.findtext("string")), int(technical.findtext("fret"))))
    tuning = [midi_of(t.findtext("tuning-step"), t.findtext("tuning-alter"), t.findtext("tuning-octave"))
              for t in sorted(root.iter("staff-tuning"), key=lambda t: int(t.get("line")))]
    return notes, tuning


class MuseScoreReadsTheTablatureBack(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="dunmere-notation-"))
        self.addCleanup(shutil.rmtree, self.folder, True)

    def check_read_back(self, midi, *settings):
        csv, score = render(self.folder, midi, *settings)
        table = table_notes(csv)
        ours, tuning = score_notes(score)
        self.assertEqual(tuning, [40, 45, 50, 55, 59, 64])
        self.assertEqual(Counter((string, fret) for _, string, fret in ours),
                         Counter((string, fret) for _, string, fret in table))

        pdf = convert(score, self.folder / "score.pdf")
        self.assertTrue(pdf.read_bytes().startswith(b"%PDF"))
        back, back_tuning = score_notes(convert(score, self.folder / "back.musicxml"))
        self.assertEqual(back_tuning, tuning)
        played = Counter(tuning[6 - string] + fret for _, string, fret in table)
        self.assertEqual(Counter(pitch for pitch, _, _ in back), played)
        self.assertEqual(Counter(back_tuning[6 - string] + fret for _, string, fret in back), played)
        return table

    def test_demo_phrase_reads_back(self):
        midi = self.folder / "demo.mid"
        subprocess.run([sys.executable, str(DEMO_SCRIPT), str(midi)], check=True, timeout=CONVERSION_TIMEOUT_SECONDS)
        self.assertGreater(len(self.check_read_back(midi)), 10)

    def test_strummed_progression_reads_back(self):
        midi = self.folder / "progression.mid"
        write_progression(midi)
        self.assertGreater(len(self.check_read_back(midi, "strum=1")), 100)


if __name__ == "__main__":
    unittest.main()
