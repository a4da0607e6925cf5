"""The variation plan's draws, the manifest's per-item settings, and the varied MIDI files."""

import os
import sys
import tempfile
import unittest

import mido

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "dataset"))

from dunmere_dataset.chord_labels import chord_label, chord_segments  # noqa: E402
from dunmere_dataset.midi_variation import MalformedMidi, read_midi, tempo_map_seconds, vary  # noqa: E402
from dunmere_dataset.plan import PlanError, VariationPlan  # noqa: E402
from dunmere_dataset.sources import SourceError, SourceItem, read_source  # noqa: E402

from dataset_fixtures import write_json, write_midi  # noqa: E402

PLAN = {
    "seed": 3,
    "variants": 3,
    "parameters": {"tuning": [0, 1, 2, 6], "capo": {"choice": [0, 2], "weights": [3, 1]},
                   "bridge_tone": {"uniform": [4, 10]}, "pickup": {"integer": [0, 2]}},
    "tempo_scale": {"uniform": [0.8, 1.2]},
    "humanise": {"velocity_spread": 5, "timing_spread_ms": 10},
}


def sources(*names, **overrides):
    return [SourceItem(name, f"/songs/{name}.mid", dict(overrides)) for name in names]


class Plan(unittest.TestCase):

    def test_draws_depend_on_the_seed_and_the_item_alone(self):
        plan = VariationPlan(PLAN)
        first = {s["name"]: s for s in plan.items(sources("a", "b"))}
        again = {s["name"]: s for s in VariationPlan(PLAN).items(sources("b", "c", "a"))}
        self.assertEqual(sorted(first), ["a-v01", "a-v02", "a-v03", "b-v01", "b-v02", "b-v03"])
        for name in first:
            self.assertEqual(first[name], again[name])
        reseeded = VariationPlan(dict(PLAN, seed=4)).items(sources("a", "b"))
        self.assertNotEqual([s["parameters"] for s in reseeded], [first[s["name"]]["parameters"] for s in reseeded])

    def test_a_new_parameter_leaves_the_other_draws_as_they_were(self):
        before = VariationPlan(PLAN).items(sources("a"))
        grown = dict(PLAN, parameters=dict(PLAN["parameters"], neck_tone={"uniform": [0, 10]}))
        after = VariationPlan(grown).items(sources("a"))
        for old, new in zip(before, after):
            self.assertEqual({k: v for k, v in new["parameters"].items() if k != "neck_tone"}, old["parameters"])
            self.assertEqual((new["tempo_scale"], new["humanise"]), (old["tempo_scale"], old["humanise"]))

    def test_draws_stay_in_their_ranges_and_follow_the_weights(self):
        settings = VariationPlan(dict(PLAN, variants=400)).items(sources("a"))
        for s in settings:
            self.assertIn(s["parameters"]["tuning"], [0, 1, 2, 6])
            self.assertTrue(4 <= s["parameters"]["bridge_tone"] <= 10)
            self.assertIn(s["parameters"]["pickup"], [0, 1, 2])
            self.assertTrue(0.8 <= s["tempo_scale"] <= 1.2)
        capo_share = sum(s["parameters"]["capo"] == 2 for s in settings) / len(settings)
        self.assertAlmostEqual(capo_share, 0.25, delta=0.07)
        self.assertEqual({s["parameters"]["pickup"] for s in settings}, {0, 1, 2})

    def test_an_item_setting_of_the_manifest_overrides_the_plan(self):
        settings = VariationPlan(PLAN).items(sources("a", tuning=5, tempo_scale=1.5, variants=1, strum=1))
        self.assertEqual(len(settings), 1)
        self.assertEqual(settings[0]["name"], "a")
        self.assertEqual((settings[0]["parameters"]["tuning"], settings[0]["parameters"]["strum"]), (5, 1))
        self.assertEqual(settings[0]["tempo_scale"], 1.5)

    def test_states_are_named_from_the_plan_or_the_manifest_that_names_them(self):
        with tempfile.TemporaryDirectory() as folder:
            plan_path = os.path.join(folder, "plans", "plan.json")
            os.makedirs(os.path.dirname(plan_path))
            write_json(plan_path, {"state": ["clean.state", "crunch.state"]})
            write_json(os.path.join(folder, "list.json"), [{"file": "a.mid"}, {"file": "b.mid", "state": "own.state"}])
            settings = VariationPlan.load(plan_path).items(read_source(os.path.join(folder, "list.json")))
            self.assertIn(settings[0]["state"], [os.path.join(folder, "plans", s) for s in ("clean.state", "crunch.state")])
            self.assertEqual(settings[1]["state"], os.path.join(folder, "own.state"))
            self.assertNotIn("state", VariationPlan().items(sources("a"))[0])
            with self.assertRaisesRegex(PlanError, "state"):
                VariationPlan({"state": [1, 2]}).items(sources("a"))

    def test_malformed_plans_are_refused_with_the_key(self):
        cases = [
            ({"parmeters": {}}, "parmeters"),
            ({"variants": 0}, "variants"),
            ({"render": {"rat": 1}}, "rat"),
            ({"parameters": {"capo": []}}, "capo"),
            ({"parameters": {"capo": {"choice": [0, 2], "weights": [1]}}}, "capo"),
            ({"parameters": {"tone": {"uniform": [10, 4]}}}, "tone"),
            ({"parameters": {"tone": {"normal": [5, 1]}}}, "tone"),
            ({"humanise": {"swing": 3}}, "swing"),
            ([], "object"),
        ]
        for plan, named in cases:
            with self.subTest(plan=plan):
                with self.assertRaisesRegex(PlanError, named):
                    VariationPlan(plan)


class Sources(unittest.TestCase):

    def test_csv_manifest_gives_names_and_typed_settings(self):
        with tempfile.TemporaryDirectory() as folder:
            manifest = os.path.join(folder, "list.csv")
            with open(manifest, "w", encoding="utf-8") as stream:
                stream.write("file,name,tuning,tempo_scale,pickup\nsongs/one.mid,,2,0.9,\nsongs/one.mid,second,,,1\n")
            items = read_source(manifest)
            self.assertEqual([i.name for i in items], ["songs__one", "second"])
            self.assertEqual(items[0].overrides, {"tuning": 2, "tempo_scale": 0.9})
            self.assertEqual(items[1].overrides, {"pickup": 1})
            self.assertEqual(items[0].midi_path, os.path.join(folder, "songs/one.mid"))

    def test_sources_that_cannot_be_used_are_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = {
                "twice.json": [{"file": "a.mid"}, {"file": "b/../a.mid", "name": "a"}],
                "no-file.json": [{"name": "x"}],
                "not-a-list.json": {"file": "a.mid"},
            }
            for name, document in cases.items():
                write_json(os.path.join(folder, name), document)
            with open(os.path.join(folder, "broken.json"), "w", encoding="utf-8") as stream:
                stream.write("[{")
            for name in list(cases) + ["broken.json", "missing.json"]:
                with self.subTest(manifest=name):
                    with self.assertRaises(SourceError):
                        read_source(os.path.join(folder, name))


class ChordLabels(unittest.TestCase):

    def test_sounding_notes_are_named_with_their_bass(self):
        cases = [
            ([48, 52, 55, 60, 64], "C:maj"),
            ([52, 55, 60], "C:maj/3"),
            ([43, 47, 50, 55, 59, 65], "G:7"),
            ([45, 52, 55, 60, 64], "A:min7"),
            ([47, 53, 57, 62], "B:hdim7"),
            ([40, 47, 52], "E:5"),
            ([50, 57, 62, 64], "D:sus2"),
            ([60, 61, 62], "X"),
            ([40, 52], "N"),
            ([], "N"),
        ]
        for notes, label in cases:
            with self.subTest(notes=notes):
                self.assertEqual(chord_label(notes), label)

    def test_an_upstroke_over_a_ringing_bass_keeps_the_chord(self):
        class Note:
            def __init__(self, onset, end, note):
                self.onset, self.end, self.note = onset, end, note

        down = [Note(0.2 + 0.004 * i, 1.7 if i == 0 else 0.7, n) for i, n in enumerate([48, 52, 55, 60, 64])]
        up = [Note(0.7 + 0.004 * i, 1.7, n) for i, n in enumerate([64, 60, 55, 52])]
        melody = [Note(2.0, 2.4, 67)]
        self.assertEqual(chord_segments(down + up + melody), [(0.2, 2.0, "C:maj"), (2.0, 2.4, "N")])


class MidiVariation(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "riff.mid")
        # Repeated pitches close together: humanised timing must not make one note swallow the next.
        notes = [(0.1 * i, 0.09, 52 + (i // 4) % 3, 100, i % 2) for i in range(64)]
        write_midi(self.path, notes)

    def tearDown(self):
        self.folder.cleanup()

    @staticmethod
    def settings(tempo_scale=1.0, velocity_spread=0, timing_spread_ms=0):
        return {"seed": 9, "tempo_scale": tempo_scale,
                "humanise": {"velocity_spread": velocity_spread, "timing_spread_ms": timing_spread_ms}}

    @staticmethod
    def notes(midi):
        """(channel, note) -> [(on seconds, off seconds, velocity)], played through the tempo map."""
        played, sounding, now = {}, {}, 0.0
        for message in midi:
            now += message.time
            if message.type == "note_on" and message.velocity > 0:
                sounding[(message.channel, message.note)] = (now, message.velocity)
            elif message.type in ("note_on", "note_off"):
                on, velocity = sounding.pop((message.channel, message.note))
                played.setdefault((message.channel, message.note), []).append((on, now, velocity))
        return played, sounding

    def test_humanised_notes_keep_their_pairs_order_and_length(self):
        original, _ = self.notes(read_midi(self.path))
        varied_midi = vary(read_midi(self.path), self.settings(velocity_spread=20, timing_spread_ms=30))
        varied, left_sounding = self.notes(varied_midi)
        self.assertEqual(left_sounding, {})
        self.assertEqual(sorted(varied), sorted(original))
        moved = 0
        for key, notes in varied.items():
            self.assertEqual(len(notes), len(original[key]))
            for (on, off, velocity), (old_on, old_off, _) in zip(notes, original[key]):
                self.assertAlmostEqual(off - on, old_off - old_on, places=2)
                self.assertTrue(1 <= velocity <= 127)
                moved += abs(on - old_on) > 0.002
            for earlier, later in zip(notes, notes[1:]):
                self.assertLessEqual(earlier[1], later[0], f"{key}: a note starts before the one before it ends")
        self.assertGreater(moved, len(original) // 2)

    def test_tempo_scale_shortens_the_file_and_the_tempo_map_says_so(self):
        cases = [(1.25, True), (0.8, True), (1.25, False)]
        for scale, with_tempo_event in cases:
            with self.subTest(scale=scale, with_tempo_event=with_tempo_event):
                midi = read_midi(self.path)
                if not with_tempo_event:
                    midi.tracks[0] = mido.MidiTrack(m for m in midi.tracks[0] if m.type != "set_tempo")
                length = midi.length
                varied = vary(midi, self.settings(tempo_scale=scale))
                self.assertAlmostEqual(varied.length, length / scale, places=3)
                self.assertEqual(len(tempo_map_seconds(varied)), 1)
                self.assertAlmostEqual(tempo_map_seconds(varied)[0][1], 120.0 * scale, places=2)

    def test_unreadable_files_are_malformed_with_a_reason(self):
        cases = {
            "header only": b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0",
            "type 2": b"MThd\x00\x00\x00\x06\x00\x02\x00\x01\x01\xe0MTrk\x00\x00\x00\x0c\x00\x90\x40\x40\x10"
                      b"\x80\x40\x00\x00\xff\x2f\x00",
            "empty": b"",
            "text": b"X" * 100,
        }
        for name, data in cases.items():
            with self.subTest(case=name):
                path = os.path.join(self.folder.name, "bad.mid")
                with open(path, "wb") as stream:
                    stream.write(data)
                with self.assertRaises(MalformedMidi) as raised:
                    read_midi(path)
                self.assertTrue(str(raised.exception))
        with self.assertRaisesRegex(MalformedMidi, "cannot be read"):
            read_midi(os.path.join(self.folder.name, "absent.mid"))


if __name__ == "__main__":
    unittest.main()
