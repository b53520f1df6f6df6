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
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "tests" / "data"
DARK_BG = (45, 45, 45)
PRIMARY = (0, 123, 255)
CELL = 170          # grid pitch
CELL_SHIFT = 5      # half the padding
BORDER = 4
THUMB = 160
BOX = 32

PHOTOS = {  # copied name -> test photo, in scan order
    "a_astronaut.png": "astronaut.png",
    "b_chelsea.png": "chelsea.png",
    "c_eyes_closed.png": "astronaut_eyes_closed.png",
    "d_coffee.png": "coffee.png",
    "e_rocket.jpg": "rocket.jpg",
    "f_motorcycle.png": "motorcycle_left.png",
}


class Failure(Exception):
    pass


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def xdo(*args):
    return run("xdotool", *[str(a) for a in args])


def wait_for(what, predicate, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


class Screen:
    """One screenshot of the whole X screen, read as RGB pixels."""

    def __init__(self):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        # "P6 <width> <height> 255" and one whitespace byte, then the pixels.
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("unexpected screenshot format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[position + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def find(self, colour, left, top, right, bottom):
        """The bounding box of every pixel of `colour` in the given area."""
        xs, ys = [], []
        for y in range(top, bottom):
            for x in range(left, right):
                if self.at(x, y) == colour:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)


class Session:
    def __init__(self, binary, scratch):
        self.binary = binary
        self.scratch = scratch
        self.home = scratch / "home"
        self.temp = scratch / "temp"
        self.photos = scratch / "photos"
        self.dest = scratch / "out"
        self.project = scratch / "culling.json"
        self.settings = self.home / "AppData" / "Roaming" / "Orvanta" / "config.json"
        self.process = None
        self.window = None

    # --- preparing the files -------------------------------------------------------
    def prepare(self):
        for folder in (self.home, self.temp, self.photos, self.dest, self.settings.parent):
            folder.mkdir(parents=True, exist_ok=True)
        for name, source in PHOTOS.items():
            if not (DATA / source).exists():
                raise Failure(f"{DATA / source} is missing: run scripts/setup")
            shutil.copyfile(DATA / source, self.photos / name)
        project = {
            "source_directory": str(self.photos),
            "destination_directory": str(self.dest),
            "last_index": 0,
            "rejected": [],
            "review_required": [],
            "analyzed_photos": [],
            "albums": {"Default": []},
            "active_album": "Default",
        }
        self.project.write_text(json.dumps(project, indent=4))
        settings = {
            "last_project_path": str(self.project),
            "recent_projects": [str(self.project)],
            "window_geometry": None,
            "theme": "dark",
            "language": "en",
            "mouse_controls": {"select_reject": True, "navigation": True, "zoom": True},
        }
        self.settings.write_text(json.dumps(settings, indent=4))

    def photo(self, name):
        return str(self.photos / name)

    # --- the program ---------------------------------------------------------------
    def start(self):
        env = dict(os.environ, HOME=str(self.home), TEMP=str(self.temp))
        self.process = subprocess.Popen([self.binary], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.scratch / "stderr.txt", "w"))
        self.wait_for_log("Viewable photos count: 6")
        time.sleep(1.0)  # the progress dialog of the scan closes and the first photo arrives
        self.window = wait_for("the main window", self._main_window)
        self.activate()

    def _main_window(self):
        """The largest visible window of the program: the maximised main window."""
        def area(window):
            geometry = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", window).split())
            return int(geometry["WIDTH"]) * int(geometry["HEIGHT"])
        self.window = None
        windows = self.other_windows()
        return max(windows, key=area) if windows else None

    def activate(self):
        xdo("windowactivate", "--sync", self.window)
        time.sleep(0.3)

    def log_text(self):
        folder = self.temp / "Orvanta"
        if not folder.exists():
            return ""
        return "".join(p.read_text(errors="replace") for p in sorted(folder.iterdir()) if p.is_file())

    def wait_for_log(self, text, count=1, timeout=30.0):
        wait_for(f"the log line '{text}' x{count}", lambda: self.log_text().count(text) >= count, timeout)

    def other_windows(self):
        try:
            ids = xdo("search", "--onlyvisible", "--pid", self.process.pid).split()
        except subprocess.CalledProcessError:
            return []
        return [i for i in ids if i != self.window]

    def answer_box(self, title, timeout=60.0, key="Return"):
        """Waits for the program's window of this title and presses `key` in it."""
        def find():
            try:
                found = xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", f"^{title}$").split()
            except subprocess.CalledProcessError:
                return None
            return found[0] if found else None
        box = wait_for(f"the box '{title}'", find, timeout)
        time.sleep(0.3)
        xdo("windowactivate", "--sync", box)
        self.key(key)
        wait_for(f"the box '{title}' to close", lambda: find() is None, 10.0)

    def key(self, *keys):
        xdo("key", "--delay", 120, *keys)
        time.sleep(0.4)

    def click(self, x, y, button=1, repeat=1):
        xdo("mousemove", "--sync", x, y)
        xdo("click", "--repeat", repeat, "--delay", 80, button)

    # --- where things are on screen ---------------------------------------------------
    def locate_photo_area(self):
        geometry = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", self.window).split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        screen = Screen()
        # The photo area is the first dark stretch below the menu bar, at the left edge.
        y = wait_for("the photo area", lambda: next(
            (y for y in range(top, top + 200) if screen.at(left + 2, y) == DARK_BG), None), 1)
        self.area = (left, y)
        return self.area

    def cell_point(self, index, cols, part):
        col, row = index % cols, index // cols
        thumb_x = self.area[0] + col * CELL + CELL_SHIFT + BORDER
        thumb_y = self.area[1] + row * CELL + CELL_SHIFT + BORDER
        if part == "box":
            return thumb_x + THUMB - BOX // 2, thumb_y + BOX // 2
        return thumb_x + THUMB // 2, thumb_y + THUMB // 2 + 20

    def album_field(self):
        screen = Screen()
        box = screen.find(PRIMARY, screen.width - 400, 0, screen.width, screen.height)
        if box is None:
            raise Failure("the Add Album button was not found on screen")
        x0, y0, _, y1 = box
        return x0 - 80, (y0 + y1) // 2

    # --- the session -------------------------------------------------------------------
    def drive(self):
        self.start()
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
        self.answer_box("Analysis Result", timeout=120.0)

        # Save, then quit.
        self.activate()
        before = self.project.stat().st_mtime_ns
        self.key("ctrl+s")
        wait_for("the saved project", lambda: self.project.stat().st_mtime_ns != before, 10.0)
        self.key("ctrl+q")
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("Ctrl+Q did not close the program")
        if self.process.returncode != 0:
            raise Failure(f"the program exited with {self.process.returncode}")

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
            if (self.dest / name).read_bytes() != (self.photos / Path(name).name).read_bytes():
                problems.append(f"copy of {name} differs from its source")

        log = self.log_text()
        for line in ("Viewable photos count: 6", "Filter: REJECTED", "Starting analysis for 3 photos."):
            if line not in log:
                problems.append(f"the log lacks '{line}'")
        for bad in (" - ERROR - ", "CRITICAL"):
            if bad in log:
                problems.append(f"the log has an error line: {bad.strip()}")
        return problems

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    scratch = Path(tempfile.mkdtemp(prefix="orvanta_e2e_"))
    session = Session(binary, scratch)
    try:
        session.prepare()
        session.drive()
        problems = session.check()
    except (Failure, subprocess.CalledProcessError) as error:
        problems = [str(error)]
        shot = scratch.parent / "orvanta_e2e_failure.png"
        subprocess.run(["import", "-silent", "-window", "root", str(shot)], check=False)
        problems.append(f"screen at the failure: {shot}")
    finally:
        session.stop()
    if problems:
        print("end-to-end session FAILED:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        print(f"  files kept in {scratch}", file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print("end-to-end session passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
