"""Chord labels, in the notation JAMS's chord namespace takes, of the notes the strings sound.

The label names what sounds, not what was held: a chord is the set of pitch
classes sounding just after a stroke (or a group of onsets as close as a
stroke's), its bass the lowest note sounding, so an upstroke that leaves out
the low strings while the bass rings on keeps its chord and its bass.
"""

STROKE_SECONDS = 0.1  # the slowest stroke (80 ms) and a little: closer onsets belong to one group
PITCH_CLASS_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
DEGREE_NAMES = ["1", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7"]
QUALITIES = {
    frozenset({0, 4, 7}): "maj",
    frozenset({0, 3, 7}): "min",
    frozenset({0, 3, 6}): "dim",
    frozenset({0, 4, 8}): "aug",
    frozenset({0, 2, 7}): "sus2",
    frozenset({0, 5, 7}): "sus4",
    frozenset({0, 4, 7, 10}): "7",
    frozenset({0, 4, 7, 11}): "maj7",
    frozenset({0, 3, 7, 10}): "min7",
    frozenset({0, 3, 6, 9}): "dim7",
    frozenset({0, 3, 6, 10}): "hdim7",
    frozenset({0, 4, 7, 9}): "maj6",
    frozenset({0, 3, 7, 9}): "min6",
    frozenset({0, 2, 4, 7}): "maj(9)",
    frozenset({0, 7}): "5",
}
NO_CHORD = "N"
UNNAMED_CHORD = "X"


def chord_label(midi_notes):
    """'C:maj', 'A:min7/b7', '5' chords as 'E:5'; 'N' for fewer than two pitch classes, 'X' for no known chord."""
    if not midi_notes:
        return NO_CHORD
    bass = min(midi_notes) % 12
    pitch_classes = {n % 12 for n in midi_notes}
    if len(pitch_classes) < 2:
        return NO_CHORD
    for root in [bass] + sorted(pitch_classes - {bass}):
        quality = QUALITIES.get(frozenset((p - root) % 12 for p in pitch_classes))
        if quality is not None:
            label = f"{PITCH_CLASS_NAMES[root]}:{quality}"
            return label if root == bass else f"{label}/{DEGREE_NAMES[(bass - root) % 12]}"
    return UNNAMED_CHORD


def chord_segments(notes):
    """(start, end, label) of every stretch between groups of onsets, neighbours of one label merged.

    notes: objects with onset, end (seconds) and note (MIDI), in any order."""
    notes = sorted(notes, key=lambda n: n.onset)
    groups = []
    for note in notes:
        if groups and note.onset - groups[-1][0] <= STROKE_SECONDS:
            groups[-1][1] = note.onset
        else:
            groups.append([note.onset, note.onset])
    last_end = max((n.end for n in notes), default=0.0)
    segments = []
    for index, (start, last_onset) in enumerate(groups):
        end = groups[index + 1][0] if index + 1 < len(groups) else last_end
        sounding = [n.note for n in notes if n.onset <= last_onset < n.end]
        label = chord_label(sounding)
        if segments and segments[-1][2] == label:
            segments[-1] = (segments[-1][0], end, label)
        else:
            segments.append((start, end, label))
    return segments
