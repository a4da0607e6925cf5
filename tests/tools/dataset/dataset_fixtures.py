"""Small MIDI files and a way to run the dataset tool on them, for the dataset tests."""

import json
import os
import subprocess
import sys

import mido

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "dataset", "dunmere-dataset")
TICKS_PER_BEAT = 480
TEMPO_US = 500000  # 120 bpm: a beat is half a second


def seconds_to_ticks(seconds):
    return round(seconds / (TEMPO_US / 1e6) * TICKS_PER_BEAT)


def write_midi(path, notes):
    """notes: (onset seconds, duration seconds, MIDI note, velocity, channel)."""
    events = []
    for onset, duration, note, velocity, channel in notes:
        events.append((seconds_to_ticks(onset), 1, mido.Message("note_on", note=note, velocity=velocity, channel=channel)))
        events.append((seconds_to_ticks(onset + duration), 0,
                       mido.Message("note_off", note=note, velocity=0, channel=channel)))
    events.sort(key=lambda e: (e[0], e[1]))
    midi = mido.MidiFile(ticks_per_beat=TICKS_PER_BEAT)
    track = mido.MidiTrack()
    midi.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO_US, time=0))
    previous = 0
    for tick, _, message in events:
        track.append(message.copy(time=tick - previous))
        previous = tick
    midi.save(path)


def write_json(path, document):
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(document, stream)


def read_json(path):
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


def tool_command(source, out, *options):
    return [sys.executable, TOOL, source, out, *options]


def run_tool(source, out, *options, timeout=240):
    """The tool's exit status and its messages."""
    finished = subprocess.run(tool_command(source, out, *options), capture_output=True, text=True, timeout=timeout)
    return finished.returncode, finished.stderr
