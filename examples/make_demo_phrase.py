#!/usr/bin/env python3
"""Writes the demo phrase as a Standard MIDI File (format 0, one track).

Usage: examples/make_demo_phrase.py OUT.mid

Seven and a quarter seconds at 120 beats per minute, on MIDI channel 1: a first note played
with whatever pickup and articulation the instrument has when the phrase
starts, then the keyswitches for the neck pickup and for Legato Slide, a
legato run, a held note bent up a whole tone and back, palm-muted notes and a
sustained six-string chord. Every event sits on a whole tick of 960 per beat,
which at 48 kHz is exactly 25 samples, so a host that keeps its own beat grid
places each event on the same sample as a renderer reading this file.
"""
import struct
import sys

TICKS_PER_BEAT = 960
TEMPO_US_PER_BEAT = 500000  # 120 beats per minute
CHANNEL = 0

# Keyswitch notes of the instrument.
PICKUP_NECK = 14
ARTICULATION_SUSTAIN = 24
ARTICULATION_PALM_MUTE = 25
ARTICULATION_LEGATO_SLIDE = 32
KEYSWITCH_BEATS = 0.125  # how long a keyswitch key is held


def note(events, start_beat, length_beats, pitch, velocity=100):
    events.append((start_beat, 0x90 | CHANNEL, pitch, velocity))
    events.append((start_beat + length_beats, 0x80 | CHANNEL, pitch, 64))


def keyswitch(events, beat, pitch):
    note(events, beat, KEYSWITCH_BEATS, pitch, 100)


def bend(events, beat, semitones, range_semitones=2.0):
    value = max(0, min(16383, round(8192 + 8192 * semitones / range_semitones)))
    events.append((beat, 0xE0 | CHANNEL, value & 0x7F, value >> 7))


def phrase():
    events = []
    # The wheel starts at rest, so that a host that sends the controllers'
    # state when it starts playing sends rest too.
    bend(events, 0.0, 0.0)
    # Played with the instrument's current pickup and articulation.
    note(events, 0.0, 1.5, 57, 96)

    keyswitch(events, 1.75, PICKUP_NECK)
    keyswitch(events, 1.75, ARTICULATION_LEGATO_SLIDE)
    # Each note starts before the previous one ends: a legato run.
    for i, pitch in enumerate((52, 54, 55, 57)):
        note(events, 2.0 + i * 0.5, 0.75, pitch, 104 - 4 * i)

    keyswitch(events, 4.25, ARTICULATION_SUSTAIN)
    note(events, 4.5, 3.0, 64, 100)
    # Up a whole tone in sixteen steps over half a beat, held, then back.
    for step in range(1, 17):
        bend(events, 5.0 + step / 32.0, 2.0 * step / 16.0)
    bend(events, 6.75, 0.0)

    keyswitch(events, 7.75, ARTICULATION_PALM_MUTE)
    for i, pitch in enumerate((40, 40, 43, 45)):
        note(events, 8.0 + i * 0.5, 0.375, pitch, 110)

    keyswitch(events, 10.25, ARTICULATION_SUSTAIN)
    # E minor, all six strings at once.
    for pitch in (40, 47, 52, 55, 59, 64):
        note(events, 10.5, 4.0, pitch, 92)
    return events


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_bytes(events):
    def tick(beat):
        t = beat * TICKS_PER_BEAT
        assert t == int(t), "events must sit on whole ticks"
        return int(t)

    # At one tick, note-offs go before note-ons, each group in the phrase's order.
    ordered = sorted(events, key=lambda e: (tick(e[0]), 0 if (e[1] & 0xF0) == 0x80 else 1))
    data = bytearray()
    data += variable_length(0) + bytes([0xFF, 0x51, 0x03]) + TEMPO_US_PER_BEAT.to_bytes(3, "big")
    data += variable_length(0) + bytes([0xFF, 0x58, 0x04, 4, 2, 24, 8])
    now = 0
    for beat, status, a, b in ordered:
        t = tick(beat)
        data += variable_length(t - now) + bytes([status, a, b])
        now = t
    data += variable_length(0) + bytes([0xFF, 0x2F, 0x00])
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_demo_phrase.py OUT.mid\n")
        return 2
    track = track_bytes(phrase())
    contents = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT) + b"MTrk" + struct.pack(">I", len(track)) + track
    with open(sys.argv[1], "wb") as out:
        out.write(contents)
    return 0


if __name__ == "__main__":
    sys.exit(main())
