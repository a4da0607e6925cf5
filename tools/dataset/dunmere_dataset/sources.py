"""What a dataset is made from: a folder of MIDI files, or a manifest listing them.

A manifest is a CSV file with a header, or a JSON list of objects. Each entry
names a MIDI file ("file", relative to the manifest) and may give the item a
"name"; every other key is a setting for that item alone, which overrides the
plan's draw: a parameter of the renderer (tuning, capo, pickup ...) or one of
the plan's own settings (tempo_scale, variants, state: a saved state file,
relative to the manifest).
"""

import csv
import json
import os
import re

MIDI_SUFFIXES = (".mid", ".midi", ".smf")


class SourceError(Exception):
    """The source cannot be read at all; one bad MIDI file is not a SourceError."""


class SourceItem:
    def __init__(self, name, midi_path, overrides):
        self.name = name
        self.midi_path = midi_path
        self.overrides = overrides


def _safe_name(text):
    """A file-name base: letters, digits, dot, dash and underscore; folders become '__'."""
    text = text.replace(os.sep, "__").replace("/", "__")
    return re.sub(r"[^A-Za-z0-9._-]", "_", text).strip(".") or "item"


def _typed(value):
    """A CSV cell as the number it spells, or as text."""
    if not isinstance(value, str):
        return value
    text = value.strip()
    try:
        return int(text)
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return text


def _from_folder(folder):
    items = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for file in sorted(files):
            if file.lower().endswith(MIDI_SUFFIXES):
                path = os.path.abspath(os.path.join(root, file))
                relative = os.path.splitext(os.path.relpath(path, folder))[0]
                items.append(SourceItem(_safe_name(relative), path, {}))
    return items


def _entries_from_manifest(path):
    try:
        with open(path, encoding="utf-8", newline="") as stream:
            if path.lower().endswith(".json"):
                entries = json.load(stream)
            else:
                entries = [{k: v if k in ("file", "name") else _typed(v)
                            for k, v in row.items() if k is not None and v not in (None, "")}
                           for row in csv.DictReader(stream)]
    except (OSError, UnicodeDecodeError, ValueError, csv.Error) as error:
        raise SourceError(f"the manifest {path} cannot be read: {error}") from error
    if not isinstance(entries, list) or not all(isinstance(e, dict) for e in entries):
        raise SourceError(f"the manifest {path} must be a list of objects, one per item")
    return entries


def _from_manifest(path):
    base = os.path.dirname(os.path.abspath(path))
    items = []
    for number, entry in enumerate(_entries_from_manifest(path), start=1):
        file = entry.get("file")
        if not isinstance(file, str) or not file:
            raise SourceError(f"the manifest {path}: entry {number} names no file")
        midi_path = file if os.path.isabs(file) else os.path.join(base, file)
        name = entry.get("name")
        name = _safe_name(str(name)) if name not in (None, "") else _safe_name(os.path.splitext(file)[0])
        overrides = {k: v for k, v in entry.items() if k not in ("file", "name")}
        if isinstance(overrides.get("state"), str):
            overrides["state"] = os.path.join(base, overrides["state"])
        items.append(SourceItem(name, midi_path, overrides))
    return items


def read_source(path):
    """The items of a folder or a manifest, in a stable order, each with a name of its own."""
    if os.path.isdir(path):
        items = _from_folder(path)
    elif os.path.isfile(path):
        items = _from_manifest(path)
    else:
        raise SourceError(f"{path} is neither a folder of MIDI files nor a manifest")
    seen = set()
    for item in items:
        if item.name in seen:
            raise SourceError(f"two items are named '{item.name}': give them names of their own")
        seen.add(item.name)
    return items
