"""A dataset run on a local cluster meeting faults: a worker killed mid-item, malformed MIDI files
among good ones, a run stopped with Ctrl+C and run again. Every run must end with the same results
as one that met none: each item once, the same files, the same checksums, nothing partial left."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

import psutil

from dataset_fixtures import read_json, run_tool, tool_command, write_json, write_midi

GOOD_ITEMS = 8
ITEM_SECONDS = 40.0  # long enough that a render is caught while it runs
POLL_SECONDS = 0.02
RUN_TIMEOUT_SECONDS = 240
MANIFEST = "results-manifest.json"
MALFORMED = {
    "cut-short": b"MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xe0MTrk\x00\x00\x01\x00\x00\x90\x40",
    "not-midi": b"these are not the bytes of a MIDI file\n",
    "no-notes": b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x04\x00\xff\x2f\x00",
}


def files_in(folder):
    return sorted(f for f in os.listdir(folder) if not f.startswith("."))


def wait_for(condition, process, what):
    deadline = time.monotonic() + RUN_TIMEOUT_SECONDS
    while not condition():
        if process.poll() is not None:
            raise AssertionError(f"the run ended (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(POLL_SECONDS)


def renders_under(process):
    """The renderers running under the run's workers, with the worker process that started each."""
    try:
        return [(child, child.parent()) for child in psutil.Process(process.pid).children(recursive=True)
                if child.name() == "dunmere-render"]
    except psutil.NoSuchProcess:
        return []


class RunFaults(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.source = os.path.join(cls.folder.name, "source")
        os.makedirs(cls.source)
        for item in range(GOOD_ITEMS):
            notes = [(0.2 * i, 0.18, 40 + (i * 7 + item * 3) % 36, 70 + i % 50, 0)
                     for i in range(int(ITEM_SECONDS / 0.2))]
            write_midi(os.path.join(cls.source, f"good-{item}.mid"), notes)
        for name, data in MALFORMED.items():
            with open(os.path.join(cls.source, name + ".mid"), "wb") as stream:
                stream.write(data)
        cls.plan = os.path.join(cls.folder.name, "plan.json")
        write_json(cls.plan, {"seed": 5, "parameters": {"pickup": [0, 1, 2], "tuning": [0, 2]},
                              "tempo_scale": {"uniform": [0.9, 1.1]},
                              "humanise": {"velocity_spread": 5, "timing_spread_ms": 3}})
        cls.reference = cls.run_to_end("reference")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def out(cls, name):
        return os.path.join(cls.folder.name, name)

    @classmethod
    def run_to_end(cls, name):
        status, messages = run_tool(cls.source, cls.out(name), "--plan", cls.plan, "--workers", "2",
                                    timeout=RUN_TIMEOUT_SECONDS)
        if status != 1:  # the malformed files fail; everything else is done
            raise AssertionError(f"the run into {name} ended with status {status}:\n{messages}")
        return read_json(os.path.join(cls.out(name), MANIFEST))

    def start(self, name):
        """The run in a process group of its own, as a terminal starts it."""
        return subprocess.Popen(tool_command(self.source, self.out(name), "--plan", self.plan, "--workers", "2"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)

    def assert_same_as_reference(self, name):
        manifest = read_json(os.path.join(self.out(name), MANIFEST))
        self.assertEqual(manifest, self.reference)
        expected_files = sorted([f for item in self.reference["items"] for f in item["files"]] + [MANIFEST])
        self.assertEqual(files_in(self.out(name)), expected_files, "each item once, and nothing else")
        self.assertFalse(os.path.exists(os.path.join(self.out(name), ".partial")))

    def test_reference_run_renders_the_good_files_and_names_the_bad(self):
        names = [item["name"] for item in self.reference["items"]]
        self.assertEqual(names, [f"good-{i}" for i in range(GOOD_ITEMS)])
        self.assertTrue(self.reference["complete"])
        reasons = {f["name"]: f["reason"] for f in self.reference["failures"]}
        self.assertEqual(sorted(reasons), sorted(MALFORMED))
        self.assertIn("ends before", reasons["cut-short"])
        self.assertIn("no notes", reasons["no-notes"])
        for reason in reasons.values():
            self.assertIn(os.path.join(self.source, ""), reason)

    def test_worker_killed_mid_item_leaves_the_results_of_an_undisturbed_run(self):
        process = self.start("killed")
        try:
            running = []
            wait_for(lambda: running.extend(renders_under(process)) or running, process, "a render started")
            _, worker = running[0]
            worker.kill()
            _, messages = process.communicate(timeout=RUN_TIMEOUT_SECONDS)
        finally:
            process.kill()
        self.assertEqual(process.returncode, 1, messages)
        self.assert_same_as_reference("killed")

    def test_run_stopped_with_ctrl_c_finishes_when_run_again(self):
        out = self.out("interrupted")
        process = self.start("interrupted")
        try:
            finished = lambda: os.path.isdir(out) and sum(f.endswith(".json") for f in os.listdir(out)) >= 2
            wait_for(finished, process, "two items finished")
            os.killpg(process.pid, signal.SIGINT)  # Ctrl+C: the whole group, workers and renderers too
            _, messages = process.communicate(timeout=RUN_TIMEOUT_SECONDS)
        finally:
            process.kill()
        self.assertEqual(process.returncode, 130, messages)
        stopped = read_json(os.path.join(out, MANIFEST))
        self.assertFalse(stopped["complete"])
        self.assertLess(len(stopped["items"]), GOOD_ITEMS, "the run was stopped before its end")
        self.assertFalse(os.path.exists(os.path.join(out, ".partial")))

        status, messages = run_tool(self.source, out, "--plan", self.plan, "--workers", "2")
        self.assertEqual(status, 1, messages)
        self.assertIn(f"{len(stopped['items'])} already finished", messages)
        self.assert_same_as_reference("interrupted")

    def test_rerun_of_a_finished_dataset_renders_nothing_and_redoes_a_damaged_item(self):
        out = self.out("reference")
        status, messages = run_tool(self.source, out, "--plan", self.plan, "--workers", "1")
        self.assertEqual(status, 1, messages)
        self.assertIn(f"{GOOD_ITEMS} already finished, {len(MALFORMED)} to render", messages)

        with open(os.path.join(out, "good-3.wav"), "r+b") as stream:
            stream.seek(1000)
            stream.write(b"\x7f" * 16)
        status, messages = run_tool(self.source, out, "--plan", self.plan, "--workers", "1")
        self.assertEqual(status, 1, messages)
        self.assertIn(f"{GOOD_ITEMS - 1} already finished", messages)
        self.assert_same_as_reference("reference")


if __name__ == "__main__":
    unittest.main()
