"""One item, rendered on a worker: the work of one Dask task.

Everything is written inside a work folder of its own under OUT/.partial and
moved into OUT by renames once complete, the settings record last: an item
whose record is in OUT, with every file matching the checksums it lists, is
finished; anything else is redone. A worker that dies leaves at most its work
folder behind, which the run removes at its end.
"""

import ctypes
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import uuid

import soundfile

from .annotation import jams_annotation, read_tablature
from .identity import CLONE_FOLDER, TOOL_VERSION
from .midi_variation import MalformedMidi, needs_variation, read_midi, tempo_map_seconds, vary

PARTIAL_FOLDER = ".partial"
RENDERER_NAME = "dunmere-render"
ITEM_SUFFIXES = (".wav", ".csv", ".jams")  # the settings record, .json, is moved in last
RENDER_TIMEOUT_FLOOR_SECONDS = 120.0
RENDER_TIMEOUT_PER_AUDIO_SECOND = 2.0  # far slower than any machine renders: only a hung renderer meets it
CHUNK_BYTES = 1 << 20
PR_SET_PDEATHSIG = 1  # from <sys/prctl.h>

_renderer_checksums = {}


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for chunk in iter(lambda: stream.read(CHUNK_BYTES), b""):
            digest.update(chunk)
    return digest.hexdigest()


def find_renderer(explicit=None):
    """The renderer named, or DUNMERE_RENDER, or the clone's build/bin, or the one on PATH."""
    def runnable(path):
        return bool(path) and os.path.isfile(path) and os.access(path, os.X_OK)

    if explicit is not None:
        if not runnable(explicit):
            raise FileNotFoundError(f"the renderer {explicit} is not an executable file")
        return os.path.abspath(explicit)
    for candidate in (os.environ.get("DUNMERE_RENDER"), os.path.join(CLONE_FOLDER, "build", "bin", RENDERER_NAME),
                      shutil.which(RENDERER_NAME)):
        if runnable(candidate):
            return os.path.abspath(candidate)
    raise FileNotFoundError(f"{RENDERER_NAME} was found neither in the clone's build/bin nor on PATH "
                            "(build it, or name it with --renderer or DUNMERE_RENDER)")


def renderer_checksum(path):
    status = os.stat(path)
    key = (path, status.st_mtime_ns, status.st_size)
    if key not in _renderer_checksums:
        _renderer_checksums[key] = sha256_of(path)
    return _renderer_checksums[key]


def _die_with_parent():
    """The renderer ends when the worker that started it dies, instead of writing on as an orphan."""
    if sys.platform.startswith("linux"):
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _render_command(renderer, midi_path, work, name, settings):
    render = settings["render"]
    command = [renderer, midi_path, os.path.join(work, name + ".wav"), "--tab", os.path.join(work, name + ".csv")]
    for option in ("rate", "channels", "bits", "tail", "block"):
        if option in render:
            command += ["--" + option, str(render[option])]
    if "state" in settings:
        command += ["--state", settings["state"]]
    for key, value in settings["parameters"].items():
        command += ["--set", f"{key}={value}"]
    return command


def _write_json(path, document):
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(document, stream, indent=1, sort_keys=True)
        stream.write("\n")


def _failed(name, reason):
    return {"name": name, "status": "failed", "reason": reason}


def _run_renderer(command, midi_seconds):
    timeout = RENDER_TIMEOUT_FLOOR_SECONDS + RENDER_TIMEOUT_PER_AUDIO_SECOND * midi_seconds
    preexec = _die_with_parent if sys.platform.startswith("linux") else None
    try:
        finished = subprocess.run(command, capture_output=True, text=True, timeout=timeout, preexec_fn=preexec)
    except subprocess.TimeoutExpired:
        return f"{RENDERER_NAME} took longer than {timeout:.0f} s"
    if finished.returncode != 0:
        lines = (finished.stderr or finished.stdout).strip().splitlines()
        return lines[-1] if lines else f"{RENDERER_NAME} ended with status {finished.returncode}"
    return None


def render_item(settings, out_dir, renderer=None):
    """Renders one item into out_dir; returns what happened, for the results manifest."""
    name = settings["name"]
    try:
        midi = read_midi(settings["source"])
    except MalformedMidi as error:
        return _failed(name, f"MIDI file {settings['source']}: {error}")

    renderer = find_renderer(renderer)
    work = os.path.join(out_dir, PARTIAL_FOLDER, f"{name}.{uuid.uuid4().hex}")
    os.makedirs(work)
    try:
        midi_path = settings["source"]
        if needs_variation(settings):
            midi = vary(midi, settings)
            midi_path = os.path.join(work, name + ".mid")
            midi.save(midi_path)

        failure = _run_renderer(_render_command(renderer, midi_path, work, name, settings), midi.length)
        if failure is not None:
            return _failed(name, failure)

        wav = os.path.join(work, name + ".wav")
        audio_seconds = soundfile.info(wav).duration
        with open(os.path.join(work, name + ".csv"), encoding="utf-8") as stream:
            notes = read_tablature(stream.read())
        jams = jams_annotation(name, notes, tempo_map_seconds(midi), audio_seconds, settings, TOOL_VERSION)
        _write_json(os.path.join(work, name + ".jams"), jams)

        files = {name + suffix: sha256_of(os.path.join(work, name + suffix)) for suffix in ITEM_SUFFIXES}
        record = {
            "name": name,
            "settings": settings,
            "files": files,
            "audio_seconds": audio_seconds,
            "notes": len(notes),
            "tool_version": TOOL_VERSION,
            "renderer_sha256": renderer_checksum(renderer),
        }
        _write_json(os.path.join(work, name + ".json"), record)
        for suffix in ITEM_SUFFIXES + (".json",):
            os.replace(os.path.join(work, name + suffix), os.path.join(out_dir, name + suffix))
        files[name + ".json"] = sha256_of(os.path.join(out_dir, name + ".json"))
        return {"name": name, "status": "done", "audio_seconds": audio_seconds, "files": files,
                "renderer_sha256": record["renderer_sha256"]}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def finished_item(settings, out_dir):
    """The result of an item already in out_dir with these settings and intact files, else None."""
    name = settings["name"]
    record_path = os.path.join(out_dir, name + ".json")
    try:
        with open(record_path, encoding="utf-8") as stream:
            record = json.load(stream)
        if record.get("settings") != json.loads(json.dumps(settings)):
            return None
        files = record["files"]
        if sorted(files) != sorted(name + suffix for suffix in ITEM_SUFFIXES):
            return None
        for file, checksum in files.items():
            if sha256_of(os.path.join(out_dir, file)) != checksum:
                return None
        files = dict(files, **{name + ".json": sha256_of(record_path)})
        return {"name": name, "status": "done", "audio_seconds": float(record["audio_seconds"]), "files": files,
                "renderer_sha256": record["renderer_sha256"]}
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return None
