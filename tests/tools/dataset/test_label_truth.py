"""The labels a dataset carries (JAMS and tablature CSV) against what its audio sounds.

Onsets and pitches are measured in the audio alone: onsets where the
high-passed signal's energy jumps, pitch from the harmonic product spectrum
refined on the fundamental's peak. The labels must agree with them within
5 ms and 20 cents, every note (repeated pitches on one string included) must
sound, and the string and fret of every note must give its pitch in the
tuning it was rendered in.
"""

import csv
import os
import subprocess
import tempfile
import unittest

import numpy
import soundfile

from dataset_fixtures import read_json, run_tool, write_json, write_midi

ONSET_TOLERANCE_SECONDS = 0.005
PITCH_TOLERANCE_CENTS = 20.0
STANDARD_OPEN_NOTES = {6: 40, 5: 45, 4: 50, 3: 55, 2: 59, 1: 64}  # string 1 = high E
DROP_D_OPEN_NOTES = {**STANDARD_OPEN_NOTES, 6: 38}

FRAME_SECONDS = 0.001
ONSET_RATIO = 8.0  # a frame this many times louder than the 15 ms before it starts a note
QUIET_FLOOR = 1e-5  # of the loudest frame's energy: quieter frames are silence
SHORTEST_GAP_SECONDS = 0.05
PITCH_WINDOW_SECONDS = (0.05, 0.2)  # after the onset: past the pick, before the next note
FFT_SIZE = 1 << 17
HARMONICS = 4
LOWEST_HZ, HIGHEST_HZ = 70.0, 1400.0


def measured_onsets(signal, rate):
    high_passed = numpy.diff(signal)
    frame = int(rate * FRAME_SECONDS)
    frames = len(high_passed) // frame
    energy = (high_passed[:frames * frame].reshape(frames, frame) ** 2).sum(axis=1)
    floor = energy.max() * QUIET_FLOOR
    onsets = []
    for n in range(15, frames):
        before = energy[n - 15:n].mean() + floor
        if energy[n] > ONSET_RATIO * before and energy[n - 1] <= ONSET_RATIO * (energy[n - 16:n - 1].mean() + floor):
            time = n * FRAME_SECONDS
            if not onsets or time - onsets[-1] > SHORTEST_GAP_SECONDS:
                onsets.append(time)
    return onsets


def measured_pitch_hz(signal, rate, onset, end):
    start = int((onset + PITCH_WINDOW_SECONDS[0]) * rate)
    stop = int(min(onset + PITCH_WINDOW_SECONDS[1], end) * rate)
    window = signal[start:stop] * numpy.hanning(stop - start)
    spectrum = numpy.abs(numpy.fft.rfft(window, FFT_SIZE))
    bin_hz = rate / FFT_SIZE
    low, high = int(LOWEST_HZ / bin_hz), int(HIGHEST_HZ / bin_hz)
    product = numpy.ones(high - low)
    for harmonic in range(1, HARMONICS + 1):
        product *= spectrum[low * harmonic:high * harmonic:harmonic][:high - low]
    coarse = low + int(numpy.argmax(product))
    lo, hi = int(coarse * 0.97), int(coarse * 1.03) + 1
    peak = lo + int(numpy.argmax(spectrum[lo:hi]))
    a, b, c = numpy.log(spectrum[peak - 1:peak + 2] + 1e-30)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (peak + offset) * bin_hz


def cents(frequency_hz, note):
    return 1200.0 * numpy.log2(frequency_hz / (440.0 * 2.0 ** ((note - 69) / 12.0)))


def tablature(path):
    with open(path, encoding="utf-8") as stream:
        return list(csv.DictReader(stream))


class LabelTruth(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        source = os.path.join(cls.folder.name, "source")
        os.makedirs(source)
        # A melody across the neck, placed by the bank as a guitarist would.
        melody = [(0.3 + 0.5 * i, 0.38, note, 90, 0) for i, note in enumerate([40, 47, 52, 57, 62, 67, 71, 76, 64, 45])]
        write_midi(os.path.join(source, "melody.mid"), melody)
        # Repeated pitches held to one string each (channel n plays string n), quickly, as in a tremolo.
        repeats = [(0.3 + 0.25 * i, 0.2, 64, 100, 1) for i in range(6)]
        repeats += [(2.0 + 0.25 * i, 0.2, 45, 100, 4) for i in range(4)]
        repeats += [(3.2 + 0.3 * i, 0.25, 50, 80, 5) for i in range(3)]
        write_midi(os.path.join(source, "repeats.mid"), repeats)
        # Chords held and strummed down and up (strum keys 16 and 17), named by the guitar-chord voicing.
        strums = []
        for start, chord in ((0.0, [48, 52, 55]), (1.5, [45, 48, 52]), (3.0, [43, 47, 50, 53])):
            strums += [(start, 1.2, note, 90, 0) for note in chord]
            strums += [(start + 0.2, 0.1, 16, 100, 0), (start + 0.7, 0.1, 17, 90, 0)]
        write_midi(os.path.join(source, "strums.mid"), strums)
        # A saved state (a preset) that tunes the guitar down to drop D.
        subprocess.run([os.environ["DUNMERE_RENDER"], os.path.join(source, "melody.mid"),
                        os.path.join(cls.folder.name, "scratch.wav"), "--set", "tuning=2",
                        "--save-state", os.path.join(source, "drop-d.state")], check=True, capture_output=True)
        write_json(os.path.join(source, "manifest.json"), [
            {"file": "melody.mid"},
            {"file": "melody.mid", "name": "melody-drop-d", "tuning": 2, "tempo_scale": 1.25},
            {"file": "melody.mid", "name": "melody-preset", "state": "drop-d.state"},
            {"file": "repeats.mid", "midi_mode": 1},
            {"file": "strums.mid", "strum": 1, "voicing": 1},
        ])
        plan = os.path.join(cls.folder.name, "plan.json")
        # Humanised timing: the labels must follow the notes as played, not as written.
        write_json(plan, {"seed": 11, "humanise": {"velocity_spread": 6, "timing_spread_ms": 8},
                          "parameters": {"pickup": [0, 1, 2]}})
        cls.out = os.path.join(cls.folder.name, "out")
        status, messages = run_tool(os.path.join(source, "manifest.json"), cls.out, "--plan", plan, "--workers", "2")
        if status != 0:
            raise AssertionError(f"the dataset run failed ({status}):\n{messages}")
        cls.items = [item["name"] for item in read_json(os.path.join(cls.out, "results-manifest.json"))["items"]]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_item_is_rendered(self):
        self.assertEqual(sorted(self.items), ["melody", "melody-drop-d", "melody-preset", "repeats", "strums"])

    def test_labelled_onsets_and_pitches_are_heard_in_the_audio(self):
        for name in ("melody", "melody-drop-d", "melody-preset", "repeats"):  # a stroke's onsets are ms apart
            with self.subTest(item=name):
                signal, rate = soundfile.read(os.path.join(self.out, name + ".wav"), always_2d=True)
                signal = signal.mean(axis=1)
                notes = tablature(os.path.join(self.out, name + ".csv"))
                onsets = measured_onsets(signal, rate)
                self.assertEqual(len(onsets), len(notes), f"heard onsets {onsets}")
                for note, heard in zip(notes, onsets):
                    onset, end = float(note["onset"]), float(note["end"])
                    self.assertLess(abs(heard - onset), ONSET_TOLERANCE_SECONDS, f"note {note}, heard at {heard}")
                    pitch = measured_pitch_hz(signal, rate, onset, end)
                    self.assertLess(abs(cents(pitch, int(note["note"]))), PITCH_TOLERANCE_CENTS,
                                    f"note {note}, heard {pitch:.2f} Hz")

    def test_string_and_fret_give_the_pitch_in_the_tuning_rendered(self):
        for name, open_notes in (("melody", STANDARD_OPEN_NOTES), ("melody-drop-d", DROP_D_OPEN_NOTES),
                                 ("melody-preset", DROP_D_OPEN_NOTES), ("repeats", STANDARD_OPEN_NOTES),
                                 ("strums", STANDARD_OPEN_NOTES)):
            with self.subTest(item=name):
                for note in tablature(os.path.join(self.out, name + ".csv")):
                    self.assertEqual(open_notes[int(note["string"])] + int(note["fret"]), int(note["note"]), note)

    def test_repeated_pitches_stay_on_their_string(self):
        notes = tablature(os.path.join(self.out, "repeats.csv"))
        runs = [(n["note"], n["string"]) for n in notes]
        self.assertEqual(runs, [("64", "2")] * 6 + [("45", "5")] * 4 + [("50", "6")] * 3)

    def test_jams_holds_the_tablature_one_annotation_per_string(self):
        for name in self.items:
            with self.subTest(item=name):
                jams = read_json(os.path.join(self.out, name + ".jams"))
                notes = tablature(os.path.join(self.out, name + ".csv"))
                strings = [a for a in jams["annotations"] if a["namespace"] == "note_midi"]
                self.assertEqual([a["annotation_metadata"]["data_source"] for a in strings],
                                 ["0", "1", "2", "3", "4", "5"])
                for annotation in strings:
                    string = 6 - int(annotation["annotation_metadata"]["data_source"])
                    expected = [(float(n["onset"]), float(n["end"]) - float(n["onset"]), float(n["note"]))
                                for n in notes if int(n["string"]) == string]
                    labelled = [(d["time"], d["duration"], d["value"]) for d in annotation["data"]]
                    self.assertEqual(len(labelled), len(expected))
                    for (t, d, v), (et, ed, ev) in zip(labelled, expected):
                        self.assertAlmostEqual(t, et, places=6)
                        self.assertAlmostEqual(d, ed, places=6)
                        self.assertEqual(v, ev)
                self.assertAlmostEqual(jams["file_metadata"]["duration"],
                                       soundfile.info(os.path.join(self.out, name + ".wav")).duration, places=6)

    def test_chord_annotation_names_each_strummed_chord_from_its_first_stroke(self):
        jams = read_json(os.path.join(self.out, "strums.jams"))
        chords = [a for a in jams["annotations"] if a["namespace"] == "chord"]
        self.assertEqual(len(chords), 1)
        labels = [(d["value"], d["time"]) for d in chords[0]["data"] if d["value"] != "N"]
        self.assertEqual([label for label, _ in labels], ["C:maj", "A:min", "G:7"])
        first_strokes = sorted({float(n["onset"]) for n in tablature(os.path.join(self.out, "strums.csv"))})
        for _, time in labels:
            self.assertIn(time, first_strokes)
        for (_, time), written in zip(labels, (0.2, 1.7, 3.2)):  # the down strum keys, humanised by a few ms
            self.assertAlmostEqual(time, written, delta=0.03)

    def test_tempo_annotation_follows_the_tempo_scale(self):
        for name, bpm in (("melody", 120.0), ("melody-drop-d", 150.0)):
            with self.subTest(item=name):
                tempo = [a for a in read_json(os.path.join(self.out, name + ".jams"))["annotations"]
                         if a["namespace"] == "tempo"]
                self.assertEqual(len(tempo), 1)
                self.assertAlmostEqual(tempo[0]["data"][0]["value"], bpm, places=2)


if __name__ == "__main__":
    unittest.main()
