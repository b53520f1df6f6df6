#!/usr/bin/env python3
"""Culling while the photos are analysed: the real program runs Tools, Analyze
Photos on 150 large photos and S and D are typed meanwhile; not one key is lost.

Usage: analysis_while_culling.py ORVANTA_BINARY  (run under scripts/with_x)

The analysis shows no dialog, so every key typed during the run reaches the
photo: the n-th key decides the n-th photo (each decision moves on), the
selected ones land in the album and the rejected ones in the rejected list in
typing order. The run's end is told in the window (and the log), not by a box
that would take a key. At the end every photo is analysed and the blurred ones
not decided are marked for review.
"""

import json
import sys
import time

from analysis_photos import link_photos, photo_name
from driver import Failure, Session, run_session, wait_for, xdo

PHOTO_COUNT = 150
BLURRY_EVERY = 5
KEYS = "SDSSDSDDSSDSSDDSSDSD"



class AnalysisWhileCulling(Session):
    def prepare(self):
        self.write_project_and_settings()
        link_photos(self.scratch, self.photos, PHOTO_COUNT, BLURRY_EVERY)

    def drive(self):
        self.start(PHOTO_COUNT)
        self.activate()
        self.key("alt+t")
        time.sleep(0.5)
        self.key("Return")
        self.wait_for_log(f"Starting analysis for {PHOTO_COUNT} photos.")
        xdo("key", "--delay", 150, *[k.lower() for k in KEYS])
        if "Analysis complete." in self.log_text()[self._log_start:]:
            raise Failure("the run ended before the keys were typed: the photos are too small for this machine")
        self.wait_for_log("Analysis complete.", timeout=180.0)
        self.save_and_wait()
        self.quit()

    def check(self):
        problems = []
        project = json.loads(self.project.read_text())
        names = [self.photo(photo_name(i)) for i in range(PHOTO_COUNT)]
        selected = [names[i] for i, k in enumerate(KEYS) if k == "S"]
        rejected = [names[i] for i, k in enumerate(KEYS) if k == "D"]
        if project["albums"]["Default"] != selected:
            problems.append(f"album: {project['albums']['Default']}, expected {selected}")
        if project["rejected"] != rejected:
            problems.append(f"rejected: {project['rejected']}, expected {rejected}")
        if sorted(project["analyzed_photos"]) != names:
            problems.append(f"{len(project['analyzed_photos'])} of {PHOTO_COUNT} photos analysed")
        # A decision takes a photo out of the review list: a blurred photo decided
        # after its mark was stored has lost it, one decided before keeps it.
        blurred = {names[i] for i in range(0, PHOTO_COUNT, BLURRY_EVERY)}
        undecided_blurred = {names[i] for i in range(len(KEYS), PHOTO_COUNT, BLURRY_EVERY)}
        review = set(project["review_required"])
        if not undecided_blurred <= review <= blurred:
            problems.append(f"marked for review: {sorted(review)}; the blurred photos are {sorted(blurred)}")
        if self.other_windows():
            problems.append("a window other than the main one is open")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(AnalysisWhileCulling, __doc__))
