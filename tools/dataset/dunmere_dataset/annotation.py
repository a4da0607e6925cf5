"""The renderer's tablature, read back, and the JAMS annotation made from it.

The JAMS file follows the layout of the real guitar recordings with string and
fret labels that transcription models are trained on: one note_midi
annotation per string, its string in annotation_metadata.data_source ("0" the
lowest string ... "5" the highest), then a chord annotation of what the
strings sound (see chord_labels) and a tempo annotation from the tempo map the
file was played with. The tablature's own numbering is 1 = high E ...
6 = low E, so data_source is 6 - string.
"""

import csv
import io

from .chord_labels import chord_segments

STRING_COUNT = 6
JAMS_VERSION = "0.3.4"
TAB_HEADER = ["onset", "end", "note", "string", "fret", "velocity", "articulation", "how"]


class TabNote:
    def __init__(self, row):
        self.onset = float(row["onset"])
        self.end = float(row["end"])
        self.note = int(row["note"])
        self.string = int(row["string"])
        self.fret = row["fret"]
        self.velocity = int(row["velocity"])
        self.articulation = row["articulation"]
        self.how = row["how"]


def read_tablature(text):
    reader = csv.DictReader(io.StringIO(text))
    if reader.fieldnames != TAB_HEADER:
        raise ValueError(f"the renderer's tablature has the header {reader.fieldnames}, not {TAB_HEADER}")
    notes = [TabNote(row) for row in reader]
    for note in notes:
        if not 1 <= note.string <= STRING_COUNT:
            raise ValueError(f"the renderer's tablature names string {note.string}")
    return notes


def _metadata(data_source, tool_version):
    return {
        "curator": {"name": "", "email": ""},
        "annotator": {},
        "version": tool_version,
        "corpus": "",
        "annotation_tools": "dunmere-render tablature",
        "annotation_rules": "",
        "validation": "",
        "data_source": data_source,
    }


def _annotation(namespace, data, duration, data_source, tool_version):
    return {
        "annotation_metadata": _metadata(data_source, tool_version),
        "namespace": namespace,
        "data": data,
        "sandbox": {},
        "time": 0,
        "duration": duration,
    }


def jams_annotation(title, notes, tempo_map, duration_seconds, settings, tool_version):
    """The JAMS document (a dict, ready for json.dump) of one rendered item."""
    annotations = []
    for data_source in range(STRING_COUNT):
        string = STRING_COUNT - data_source
        data = [{
            "time": n.onset,
            "duration": max(0.0, n.end - n.onset),
            "value": float(n.note),
            "confidence": None,
        } for n in notes if n.string == string]
        annotations.append(_annotation("note_midi", data, duration_seconds, str(data_source), tool_version))
    tempo_data = []
    for index, (time, bpm) in enumerate(tempo_map):
        end = tempo_map[index + 1][0] if index + 1 < len(tempo_map) else duration_seconds
        tempo_data.append({"time": time, "duration": max(0.0, end - time), "value": bpm, "confidence": 1.0})
    chord_data = [{"time": start, "duration": max(0.0, end - start), "value": label, "confidence": None}
                  for start, end, label in chord_segments(notes)]
    annotations.append(_annotation("chord", chord_data, duration_seconds, "strings sounding", tool_version))
    annotations.append(_annotation("tempo", tempo_data, duration_seconds, "midi tempo map", tool_version))
    return {
        "annotations": annotations,
        "file_metadata": {
            "title": title,
            "artist": "",
            "release": "",
            "duration": duration_seconds,
            "identifiers": {},
            "jams_version": JAMS_VERSION,
        },
        "sandbox": {
            "frets": [[n.onset, STRING_COUNT - n.string, n.fret, n.articulation, n.how] for n in notes],
            "settings": settings,
        },
    }
