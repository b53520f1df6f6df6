#!/usr/bin/env python3
"""A whole culling session with the real program, driven like a user would.

Usage: culling_session.py ORVANTA_BINARY  (run under scripts/with_x)

Starts Orvanta with a scratch HOME and TEMP, a settings file that names a
prepared project, and drives it with xdotool: clicks, keys, the grid's check
boxes and context menu, a filter, a new album, a copy, an analysis, Save and
Quit. Then reads what a user would find on disk: the project, the settings,
the copied tree and the log. Positions are found on screen, not assumed: the
photo area by its theme colour and the album field beside the one button
painted in the primary colour.
"""

import json
import shutil
import sys
import time
from pathlib import Path

from driver import CELL, DATA, Failure, Session, run, run_session, xdo

PHOTOS = {  # copied name -> test photo, in scan order
    "a_astronaut.png": "astronaut.png",
    "b_chelsea.png": "chelsea.png",
    "c_eyes_closed.png": "astronaut_eyes_closed.png",
    "d_coffee.png": "coffee.png",
    "e_rocket.jpg": "rocket.jpg",
    "f_motorcycle.png": "motorcycle_left.png",
}


class CullingSession(Session):
    def prepare(self):
        self.write_project_and_settings()
        for name, source in PHOTOS.items():
            if not (DATA / source).exists():
                raise Failure(f"{DATA / source} is missing: run scripts/setup")
            shutil.copyfile(DATA / source, self.photos / name)

    # --- the session -------------------------------------------------------------------
    def drive(self):
        self.start(len(PHOTOS))
        left, top = self.locate_photo_area()
        centre = (left + 600, top + 400)

        # A left click selects after the double-click wait; a right click rejects.
        self.click(*centre, button=1)
        time.sleep(0.8)
        self.click(*centre, button=3)
        time.sleep(0.8)
        # The arrows move: 2 -> 3 -> 4 -> 3, where S selects and moves on, and D
        # rejects e and moves on.
        self.key("Right", "Right", "Left")
        self.key("s")
        self.key("d")

        # F1 shows the shortcuts; Escape closes them.
        self.key("F1")
        self.answer_box("View Shortcuts", key="Escape")
        self.activate()

        # The grid: tick two boxes, then reject them from the context menu.
        self.key("g")
        time.sleep(1.0)
        cols = 6  # six photos in one row; the window is far wider than 6 cells
        for index in (2, 5):
            self.click(*self.cell_point(index, cols, "box"))
            time.sleep(0.3)
        self.click(*self.cell_point(5, cols, "thumb"), button=3)
        time.sleep(0.8)
        self.key("Down", "Down", "Down", "Down", "Return")
        time.sleep(0.5)

        # A filter: the rejected photos only (b first, then c, e and f).
        self.key("ctrl+r")
        self.wait_for_log("Filter: REJECTED")

        # A new album; typing its name moves nothing, Enter adds it and makes it active.
        self.click(*self.album_field())
        time.sleep(0.3)
        xdo("type", "--delay", 60, "Seaside day")
        self.key("Return")

        # Back in the grid (a click on its empty part takes the focus from the field),
        # open b from it with a double click and select it into the new album.
        self.click(left + 300, top + 2 * CELL + 100)
        time.sleep(0.3)
        self.click(*self.cell_point(0, cols, "thumb"), repeat=2)
        time.sleep(1.0)
        self.key("s")
        time.sleep(0.5)

        # Copy, and answer the box that reports it.
        self.key("ctrl+c")
        self.answer_box("Copy Complete")

        # Analysis from the Tools menu, over the filtered photos (c, e and f).
        self.activate()
        self.key("alt+t")
        time.sleep(0.5)
        self.key("Return")
        # The run's end shows in the window's strip, not in a box: the log tells it.
        self.wait_for_log("Analysis complete.", timeout=120.0)

        # Save, then quit.
        self.activate()
        self.save_and_wait()
        self.quit()

    # --- what is left on disk --------------------------------------------------------------
    def check(self):
        problems = []

        def expect(what, actual, wanted):
            if actual != wanted:
                problems.append(f"{what}: {actual!r}, expected {wanted!r}")

        p = self.photo
        project = json.loads(self.project.read_text())
        expect("albums", project["albums"], {"Default": [p("a_astronaut.png"), p("d_coffee.png")],
                                             "Seaside day": [p("b_chelsea.png")]})
        expect("active album", project["active_album"], "Seaside day")
        rejected = [p("c_eyes_closed.png"), p("e_rocket.jpg"), p("f_motorcycle.png")]
        expect("rejected", sorted(project["rejected"]), rejected)
        expect("analysed", sorted(project["analyzed_photos"]), rejected)
        expect("review", project["review_required"], [p("c_eyes_closed.png")])

        settings = json.loads(self.settings.read_text())
        expect("last project", settings["last_project_path"], str(self.project))
        expect("theme", settings["theme"], "dark")

        copied = sorted(str(f.relative_to(self.dest)) for f in self.dest.rglob("*") if f.is_file())
        expect("copied files", copied, ["Default/a_astronaut.png", "Default/d_coffee.png",
                                        "Seaside day/b_chelsea.png"])
        for name in copied:
            # The copy is its source with the decision added as XMP: the same
            # pixels, the album as a keyword, and no label (a label is the photographer's).
            copy, source = self.dest / name, self.photos / Path(name).name
            if run("identify", "-format", "%#", str(copy)) != run("identify", "-format", "%#", str(source)):
                problems.append(f"the pixels of the copy of {name} differ from its source")
            tags = json.loads(run("exiftool", "-j", "-XMP:HierarchicalSubject", "-XMP:Label", str(copy)))[0]
            expect(f"keyword of {name}", tags.get("HierarchicalSubject"), "Orvanta|" + name.split("/")[0])
            expect(f"label of {name}", tags.get("Label"), None)

        log = self.log_text()
        for line in ("Viewable photos count: 6", "Filter: REJECTED", "Starting analysis for 3 photos."):
            if line not in log:
                problems.append(f"the log lacks '{line}'")
        for bad in (" - ERROR - ", "CRITICAL"):
            if bad in log:
                problems.append(f"the log has an error line: {bad.strip()}")
        return problems



if __name__ == "__main__":
    sys.exit(run_session(CullingSession, __doc__))
