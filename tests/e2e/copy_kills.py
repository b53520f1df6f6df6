#!/usr/bin/env python3
"""SIGKILL at random moments of a copy: every file under a photo's final name in
the destination is a whole photo, after each kill.

Usage: copy_kills.py ORVANTA_BINARY  (run under scripts/with_x)
Environment: ORVANTA_COPY_KILLS (rounds, default 6), ORVANTA_COPY_KILL_SEED.

The program reopens a project whose album holds 40 large JPEGs, copies them
(Ctrl+C) into a fresh destination folder each round, and is killed at a random
moment of the copy: once a random number of photos have arrived, and a few
milliseconds more. After each kill, every final-name file in the destination
must end with the JPEG end marker and decode to its picture. A last copy into
the folder of the last kill runs to its end: then every photo is there, whole,
and no temporary file of the killed copy remains.
"""

import json
import os
import random
import signal
import sys
import time

from copy_photos import broken_photos, final_files, make_photos, temporaries
from driver import Session, run_session, wait_for, xdo

PHOTO_COUNT = 40
ROUNDS = int(os.environ.get("ORVANTA_COPY_KILLS", "6"))


class CopyKills(Session):
    def prepare(self):
        self.write_project_and_settings()
        self.digest = make_photos(self, PHOTO_COUNT)
        seed = int(os.environ.get("ORVANTA_COPY_KILL_SEED", time.time()))
        self.random = random.Random(seed)
        self.figures = {"seed": seed, "kills": 0, "killed once this many photos had arrived": [],
                        "photos in the destination after each kill": [],
                        "temporaries left after each kill": []}
        self.problems = []

    def use_destination(self, folder):
        self.dest = folder
        project = json.loads(self.project.read_text())
        project["destination_directory"] = str(folder)
        self.project.write_text(json.dumps(project, indent=4))

    def drive(self):
        base = self.dest
        for round_number in range(ROUNDS):
            self.use_destination(base / f"round_{round_number + 1}")
            self.start(PHOTO_COUNT)
            arrived = self.random.randint(0, PHOTO_COUNT - 2)
            xdo("key", "ctrl+c")
            wait_for(f"{arrived} photos in the destination",
                     lambda: arrived == 0 or (self.dest.exists() and len(final_files(self.dest)) >= arrived), 60)
            time.sleep(self.random.uniform(0, 0.03))
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
            self.figures["kills"] += 1
            self.figures["killed once this many photos had arrived"].append(arrived)
            self.figures["photos in the destination after each kill"].append(len(final_files(self.dest)))
            self.figures["temporaries left after each kill"].append(len(temporaries(self.dest)))
            self.problems.extend(f"after kill {round_number + 1} (at {arrived} photos): {p}"
                                 for p in broken_photos(self.dest, self.digest))
        # A copy left to its end repairs what the kills left.
        self.start(PHOTO_COUNT)
        log_before = len(self.log_text())
        xdo("key", "ctrl+c")
        self.wait_for_log("Copy finished: ", timeout=120)
        self.answer_box("Copy (Complete|Finished with Errors)")
        self.quit()
        end = self.log_text()[log_before:]
        self.figures["the last copy"] = next((line.split(" - ")[-1] for line in end.splitlines()
                                              if "Copy finished: " in line), "?")

    def check(self):
        for name, value in self.figures.items():
            print(f"  {name}: {value}")
        problems = list(self.problems)
        problems.extend(f"after the last copy: {p}" for p in broken_photos(self.dest, self.digest))
        found = len(final_files(self.dest))
        if found != PHOTO_COUNT:
            problems.append(f"after the last copy: {found} photos in the destination, not {PHOTO_COUNT}")
        left = temporaries(self.dest)
        if left:
            problems.append(f"after the last copy: temporary files remain: {[p.name for p in left]}")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(CopyKills, __doc__))
