#!/usr/bin/env python3
"""Decisions survive a kill: the real program, typed at by xdotool, is killed
with SIGKILL at random moments, again and again, and reopened each time.

Usage: kill_session.py ORVANTA_BINARY  (run under scripts/with_x)

Each round starts the program on the same project, goes to the first photo and
types S (even rounds) or D (odd rounds) a random number of times at a random
pace; each key decides one photo and moves on. At a random moment the program
is killed. The project file must then be a whole, valid project, and it must
hold every decision typed more than one second before the kill: the opposite
key of the round before makes a decision that was lost visible. A last start
with the standard output and error closed must reach the window and close cleanly.
"""

import json
import os
import random
import signal
import subprocess
import sys
import time

from driver import Failure, Session, run_session, xdo

PHOTO_COUNT = 40
ROUNDS = int(os.environ.get("ORVANTA_KILL_ROUNDS", "50"))
MARGIN = 1.0  # seconds: what was typed earlier than this before the kill must be on disk
KNOWN_KEYS = ["source_directory", "destination_directory", "last_index", "rejected", "review_required",
              "analyzed_photos", "albums", "active_album"]


def photo_name(index):
    return f"IMG_{index:03d}.png"


class KillSession(Session):
    def prepare(self):
        self.write_project_and_settings()
        self.tiny_photos(photo_name(index) for index in range(PHOTO_COUNT))
        self.random = random.Random(int(os.environ.get("ORVANTA_KILL_SEED", time.time())))
        self.figures = {"rounds": 0, "keys typed": 0, "keys checked": 0, "kills with keys in the last second": 0}

    def drive(self):
        for round_number in range(ROUNDS):
            self.start(PHOTO_COUNT)
            # Back to the first photo, wherever the program opened.
            subprocess.run(["xdotool", "key", "--delay", "5"] + ["Left"] * (PHOTO_COUNT + 5), check=True)
            time.sleep(0.3)
            key = "s" if round_number % 2 == 0 else "d"
            typed = self.type_until_killed(key, self.random.randint(3, PHOTO_COUNT - 1))
            self.check_round(round_number, key, typed)
            self.figures["rounds"] += 1
        # Last, a start with standard output and error closed: it must not hang.
        self.start(PHOTO_COUNT, streams_closed=True)
        self.quit()
        self.figures["start with the standard streams closed"] = "ok"

    def type_until_killed(self, key, count):
        """Types `key` up to `count` times and kills the program at a random moment."""
        pace = [self.random.uniform(0.03, 0.3) for _ in range(count)]
        deadline = time.monotonic() + self.random.uniform(0.2, sum(pace) + 1.5)
        typed = []
        for pause in pace:
            if time.monotonic() >= deadline:
                break
            xdo("key", key)
            typed.append(time.monotonic())
            time.sleep(min(pause, max(0.0, deadline - time.monotonic())))
        while time.monotonic() < deadline:
            time.sleep(0.01)
        self.killed_at = time.monotonic()
        os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.figures["keys typed"] += len(typed)
        if typed and self.killed_at - typed[-1] < MARGIN:
            self.figures["kills with keys in the last second"] += 1
        return typed

    def check_round(self, round_number, key, typed):
        try:
            project = json.loads(self.project.read_text())
        except (OSError, ValueError) as error:
            raise Failure(f"round {round_number}: the project file is broken after the kill: {error}")
        if not isinstance(project, dict) or list(project)[:len(KNOWN_KEYS)] != KNOWN_KEYS:
            raise Failure(f"round {round_number}: the project file lost its layout: {list(project)}")
        selected = set(project["albums"].get("Default", []))
        rejected = set(project["rejected"])
        for index, sent in enumerate(typed):
            if self.killed_at - sent < MARGIN:
                continue
            photo = self.photo(photo_name(index))
            found = photo in selected if key == "s" else (photo in rejected and photo not in selected)
            if not found:
                raise Failure(f"round {round_number}: '{key}' on {photo_name(index)}, typed "
                              f"{self.killed_at - sent:.2f} s before the kill, is not in the project")
            self.figures["keys checked"] += 1

    def check(self):
        for name, value in self.figures.items():
            print(f"  {name}: {value}")
        return []


if __name__ == "__main__":
    sys.exit(run_session(KillSession, __doc__))
