"""The one-line progress bar a run redraws as items finish."""

import sys
import time

BAR_WIDTH = 30
SECONDS_PER_HOUR = 3600.0


class ProgressBar:
    def __init__(self, total, stream=sys.stderr):
        self.total = total
        self.done = 0
        self.failed = 0
        self.audio_seconds = 0.0
        self.stream = stream
        self.started = time.monotonic()
        self.interactive = stream.isatty()
        self.last_line_time = 0.0

    def add(self, result):
        if result["status"] == "done":
            self.done += 1
            self.audio_seconds += result.get("audio_seconds", 0.0)
        else:
            self.failed += 1
        self.draw()

    def line(self):
        finished = self.done + self.failed
        filled = BAR_WIDTH * finished // self.total if self.total else BAR_WIDTH
        elapsed = max(time.monotonic() - self.started, 1e-9)
        return (f"[{'#' * filled}{'.' * (BAR_WIDTH - filled)}] {finished}/{self.total} items, "
                f"{self.failed} failed, {self.audio_seconds / SECONDS_PER_HOUR:.3f} h of audio, "
                f"{self.audio_seconds / elapsed:.0f} h of audio per hour, {finished / elapsed:.2f} items/s")

    def draw(self, force=False):
        now = time.monotonic()
        finished = self.done + self.failed
        if self.interactive:
            self.stream.write("\r" + self.line())
        elif force or finished == self.total or now - self.last_line_time >= 5.0:
            self.stream.write(self.line() + "\n")
            self.last_line_time = now
        self.stream.flush()

    def close(self):
        if self.interactive:
            self.stream.write("\n")
            self.stream.flush()
