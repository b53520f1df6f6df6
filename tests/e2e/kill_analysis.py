#!/usr/bin/env python3
"""A killed analysis keeps what it finished: the real program analyses a folder
from the Tools menu and is killed with SIGKILL part way, then started again.

Usage: kill_analysis.py ORVANTA_BINARY  (run under scripts/with_x)

Once the project file on disk lists a random number of analysed photos (at
most a third of them), the program is killed within the next 0.3 seconds. The
project file must then be whole and list some but not all photos as analysed,
the findings file beside it must hold the findings of each of them, and the
review marks on disk must be those the findings earn. Started again, the program must analyse only the
photos left over, and end with every photo analysed and the right ones marked.
"""

import json
import os
import random
import signal
import sys
import time

from analysis_photos import link_photos, photo_name
from driver import Failure, Session, run_session, wait_for

PHOTO_COUNT = 60
BLURRY_EVERY = 5  # every fifth photo is blurred, so that marks are made along the way
BLUR_LIMIT = 35.0  # the default blur limit



class KillAnalysis(Session):
    def prepare(self):
        self.write_project_and_settings()
        link_photos(self.scratch, self.photos, PHOTO_COUNT, BLURRY_EVERY)
        self.findings = self.scratch / "culling.json.analysis.json"
        self.random = random.Random(int(os.environ.get("ORVANTA_KILL_SEED", time.time())))
        self.figures = {}

    def expected_mark(self, photo):
        return int(os.path.basename(photo)[4:7]) % BLURRY_EVERY == 0

    def analysed_on_disk(self):
        try:
            return json.loads(self.project.read_text())["analyzed_photos"]
        except (OSError, ValueError, KeyError):
            return []

    def analyse(self):
        self.activate()
        self.key("alt+t")
        time.sleep(0.5)
        self.key("Return")

    def drive(self):
        self.start(PHOTO_COUNT)
        self.analyse()
        self.wait_for_log(f"Starting analysis for {PHOTO_COUNT} photos.")
        # The kill comes once a random share of the first half is on disk, and a
        # random moment after that: on a fast machine a fixed delay would let the run end first.
        target = self.random.randint(1, PHOTO_COUNT // 3)
        wait_for(f"{target} analysed photos in the project file",
                 lambda: len(self.analysed_on_disk()) >= target, timeout=120.0)
        time.sleep(self.random.uniform(0.0, 0.3))
        os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.check_after_kill()

        self.start(PHOTO_COUNT)
        self.analyse()
        left = PHOTO_COUNT - self.kept
        self.wait_for_log(f"Starting analysis for {left} photos.")
        self.wait_for_log("Analysis complete.", timeout=120.0)
        self.activate()
        self.quit()
        self.figures["photos analysed by the second run"] = left

    def check_after_kill(self):
        try:
            project = json.loads(self.project.read_text())
            findings = json.loads(self.findings.read_text())["photos"]
        except (OSError, ValueError, KeyError) as error:
            raise Failure(f"the project or its findings are broken after the kill: {error}")
        analysed = project["analyzed_photos"]
        self.kept = len(analysed)
        self.figures["photos analysed when killed"] = self.kept
        if not 0 < self.kept < PHOTO_COUNT:
            raise Failure(f"{self.kept} of {PHOTO_COUNT} photos analysed at the kill: the run should be part way")
        missing = [p for p in analysed if p not in findings]
        if missing:
            raise Failure(f"analysed photos without findings on disk: {missing}")
        marked = set(project["review_required"])
        for photo in analysed:
            earned = findings[photo]["sharpness"] < BLUR_LIMIT
            if earned != self.expected_mark(photo):
                raise Failure(f"{photo}: sharpness {findings[photo]['sharpness']} does not match its picture")
            if (photo in marked) != earned:
                raise Failure(f"{photo}: its review mark on disk does not match its findings")

    def check(self):
        problems = []
        project = json.loads(self.project.read_text())
        photos = [self.photo(photo_name(i)) for i in range(PHOTO_COUNT)]
        if sorted(project["analyzed_photos"]) != photos:
            problems.append(f"after the second run {len(project['analyzed_photos'])} photos are analysed")
        marked = sorted(p for p in photos if self.expected_mark(p))
        if sorted(project["review_required"]) != marked:
            problems.append(f"marked after the second run: {sorted(project['review_required'])}")
        log = self.log_text()
        if log.count("Starting analysis for") != 2:
            problems.append("the log does not show exactly two runs")
        for name, value in self.figures.items():
            print(f"  {name}: {value}")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(KillAnalysis, __doc__))
