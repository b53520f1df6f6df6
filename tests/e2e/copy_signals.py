#!/usr/bin/env python3
"""SIGTERM and SIGINT during a copy: the real program closes in order.

Usage: copy_signals.py ORVANTA_BINARY  (run under scripts/with_x)

For each signal, the program reopens a project whose album holds 120 large
JPEGs, copies them (Ctrl+C), rejects the photo on screen (D) and is sent the
signal a moment later, before the decision's own save is due. It must then
exit by itself with status 0, its log must say which signal it received and
that the copy was cancelled, the project file must hold the rejection, and
the destination must hold only whole photos under their final names and no
temporary file.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

from copy_photos import broken_photos, final_files, make_photos, temporaries, wait_until_copying
from driver import Failure, Session, run_session, xdo

PHOTO_COUNT = 120


class CopySignals(Session):
    def prepare(self):
        self.write_project_and_settings()
        self.digest = make_photos(self, PHOTO_COUNT)
        self.figures = {}

    def drive(self):
        self.problems = []
        for number in (signal.SIGTERM, signal.SIGINT):
            name = signal.Signals(number).name
            shutil.rmtree(self.dest, ignore_errors=True)
            log_before = len(self.log_text())
            self.start(PHOTO_COUNT)
            xdo("key", "ctrl+c")
            wait_until_copying(self)
            xdo("key", "d")
            time.sleep(0.1)  # the key is handled; the decision's own save waits 200 ms
            os.kill(self.process.pid, number)
            try:
                status = self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                raise Failure(f"{name}: the program did not end")
            log = self.log_text()[log_before:]
            self.check_round(name, status, log)

    def check_round(self, name, status, log):
        problems = self.problems
        if status != 0:
            problems.append(f"{name}: the program exited with {status}")
        if f"Received {name}: closing in order" not in log:
            problems.append(f"{name}: the log does not say the signal was received")
        if "Copy cancelled: " not in log:
            problems.append(f"{name}: the copy was not cancelled (it ended before the signal?)")
        if f"Closing after {name}: the work is in {self.project}" not in log:
            problems.append(f"{name}: the log does not say where the work went")
        project = json.loads(self.project.read_text())
        if self.photo("IMG_0000.jpg") not in project["rejected"]:
            problems.append(f"{name}: the rejection typed just before the signal is not in the project file")
        problems.extend(f"{name}: {p}" for p in broken_photos(self.dest, self.digest))
        left = temporaries(self.dest)
        if left:
            problems.append(f"{name}: temporary files remain: {[str(p) for p in left]}")
        self.figures[f"{name}: photos in the destination"] = f"{len(final_files(self.dest))} of {PHOTO_COUNT}"
        # The next round starts from the same selection, on the first photo.
        project["rejected"] = []
        project["last_index"] = 0
        self.project.write_text(json.dumps(project, indent=4))

    def check(self):
        for name, value in self.figures.items():
            print(f"  {name}: {value}")
        return self.problems


if __name__ == "__main__":
    sys.exit(run_session(CopySignals, __doc__))
