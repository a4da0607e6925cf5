"""Reading a MIDI file (the one checked path for it) and varying its tempo and feel."""

import random

import mido

from .plan import stream_seed

DEFAULT_TEMPO_US = 500000  # a Standard MIDI File's tempo before its first tempo event (120 bpm)
MAXIMUM_TEMPO_US = 0xFFFFFF  # the largest tempo a set_tempo event holds


class MalformedMidi(Exception):
    pass


def read_midi(path):
    """The file as mido reads it, or MalformedMidi with the reason."""
    try:
        midi = mido.MidiFile(path, clip=False)
    except OSError as error:
        raise MalformedMidi(f"the file cannot be read: {error.strerror or error}") from error
    except EOFError as error:
        raise MalformedMidi("the file ends before its header or a track does") from error
    except Exception as error:  # mido's parser raises whatever the broken bytes lead it to
        raise MalformedMidi(f"{error} ({type(error).__name__})") from error
    if midi.type not in (0, 1):
        raise MalformedMidi(f"MIDI file type {midi.type}: only types 0 and 1 are played")
    if not any(m.type == "note_on" and m.velocity > 0 for track in midi.tracks for m in track):
        raise MalformedMidi("the file has no notes")
    return midi


def _absolute(track):
    tick = 0
    for message in track:
        tick += message.time
        yield tick, message


def tempo_changes(midi):
    """(tick, microseconds per beat) of every tempo change, from tick 0, merged over the tracks."""
    changes = sorted((tick, m.tempo) for track in midi.tracks for tick, m in _absolute(track) if m.type == "set_tempo")
    if not changes or changes[0][0] != 0:
        changes.insert(0, (0, DEFAULT_TEMPO_US))
    return changes


def tempo_map_seconds(midi):
    """(seconds, beats per minute) of every tempo change, as the file's tempo map times them."""
    result = []
    seconds = 0.0
    previous_tick, previous_tempo = 0, DEFAULT_TEMPO_US
    for tick, tempo in tempo_changes(midi):
        seconds += mido.tick2second(tick - previous_tick, midi.ticks_per_beat, previous_tempo)
        if result and abs(result[-1][0] - seconds) < 1e-9:
            result[-1] = (seconds, 60e6 / tempo)
        else:
            result.append((seconds, 60e6 / tempo))
        previous_tick, previous_tempo = tick, tempo
    return result


def needs_variation(settings):
    humanise = settings["humanise"]
    return settings["tempo_scale"] != 1 or humanise["velocity_spread"] > 0 or humanise["timing_spread_ms"] > 0


def _scale_tempo(midi, scale):
    for track in midi.tracks:
        for message in track:
            if message.type == "set_tempo":
                message.tempo = min(MAXIMUM_TEMPO_US, max(1, round(message.tempo / scale)))
    if not any(tick == 0 and m.type == "set_tempo" for track in midi.tracks for tick, m in _absolute(track)):
        midi.tracks[0].insert(0, mido.MetaMessage("set_tempo", tempo=round(DEFAULT_TEMPO_US / scale), time=0))


def _tempo_at(changes, tick):
    tempo = DEFAULT_TEMPO_US
    for at, value in changes:
        if at > tick:
            break
        tempo = value
    return tempo


def _humanise_track(track, changes, ticks_per_beat, velocity_spread, timing_spread_ms, rng):
    events = [[tick, index, message.copy()] for index, (tick, message) in enumerate(_absolute(track))]
    open_notes = {}
    pairs = []
    for event in events:
        message = event[2]
        if message.type == "note_on" and message.velocity > 0:
            pair = [event, None]
            open_notes.setdefault((message.channel, message.note), []).append(pair)
            pairs.append(pair)
        elif message.type in ("note_off", "note_on"):
            waiting = open_notes.get((message.channel, message.note))
            if waiting:
                waiting.pop(0)[1] = event

    last_end = {}
    for on, off in pairs:
        message = on[2]
        if velocity_spread > 0:
            message.velocity = min(127, max(1, message.velocity + round(rng.gauss(0.0, velocity_spread))))
        if timing_spread_ms > 0:
            seconds = rng.gauss(0.0, timing_spread_ms) / 1000.0
            shift = round(seconds * 1e6 / _tempo_at(changes, on[0]) * ticks_per_beat)
            key = (message.channel, message.note)
            shift = max(shift, last_end.get(key, 0) - on[0], -on[0])
            on[0] += shift
            if off is not None:
                off[0] += shift
        if off is not None:
            last_end[(message.channel, message.note)] = off[0]

    events.sort(key=lambda e: (e[0], e[1]))
    varied = mido.MidiTrack()
    previous = 0
    for tick, _, message in events:
        varied.append(message.copy(time=tick - previous))
        previous = tick
    return varied


def vary(midi, settings):
    """A copy of the file at the drawn tempo, with its velocities and timing humanised."""
    varied = mido.MidiFile(type=midi.type, ticks_per_beat=midi.ticks_per_beat)
    varied.tracks = [track.copy() for track in midi.tracks]
    humanise = settings["humanise"]
    changes = tempo_changes(varied)
    if humanise["velocity_spread"] > 0 or humanise["timing_spread_ms"] > 0:
        rng = random.Random(stream_seed(settings["seed"], "humanise"))
        varied.tracks = [
            _humanise_track(track, changes, varied.ticks_per_beat, humanise["velocity_spread"],
                            humanise["timing_spread_ms"], rng) for track in varied.tracks
        ]
    if settings["tempo_scale"] != 1:
        _scale_tempo(varied, settings["tempo_scale"])
    return varied
