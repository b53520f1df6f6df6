"""What the end-to-end sessions share: the real program started with a scratch
HOME and TEMP, found on the X screen, and driven with xdotool; its log read back.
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
    """A scratch HOME, TEMP, photo folder, destination and project for one run."""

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
        self.area = None
        self._log_start = 0

    # --- preparing the files -------------------------------------------------------
    def write_project_and_settings(self):
        """A project over the photo folder, named as the last project in the settings."""
        for folder in (self.home, self.temp, self.photos, self.dest, self.settings.parent):
            folder.mkdir(parents=True, exist_ok=True)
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

    def tiny_photos(self, names):
        """One small photo under each of `names` in the photo folder (hard links of one file)."""
        tiny = self.scratch / "tiny.png"
        subprocess.run(["convert", str(DATA / "astronaut.png"), "-resize", "64x64!", str(tiny)], check=True)
        for name in names:
            os.link(tiny, self.photos / name)

    # --- the program ---------------------------------------------------------------
    def start(self, photo_count, scan_timeout=30.0, streams_closed=False, args=()):
        """Starts the program and waits until it has reopened the project and scanned its folder.
        With `streams_closed`, it starts with its standard output and error closed; `args`
        are its command-line arguments."""
        self._log_start = len(self.log_text())  # a restart waits for its own lines
        env = dict(os.environ, HOME=str(self.home), TEMP=str(self.temp))
        if streams_closed:
            self.process = subprocess.Popen(["sh", "-c", 'exec "$0" "$@" >&- 2>&-', self.binary, *args], env=env)
        else:
            self.process = subprocess.Popen([self.binary, *args], env=env, stdout=subprocess.DEVNULL,
                                            stderr=open(self.scratch / "stderr.txt", "w"))
        self.wait_for_log(f"Viewable photos count: {photo_count}", timeout=scan_timeout)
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
        wait_for(f"the log line '{text}' x{count}",
                 lambda: self.log_text()[self._log_start:].count(text) >= count, timeout)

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

    def save_and_wait(self, timeout=10.0):
        """Ctrl+S, and waits until the project file has been written."""
        before = self.project.stat().st_mtime_ns
        self.key("ctrl+s")
        wait_for("the saved project", lambda: self.project.stat().st_mtime_ns != before, timeout)

    def quit(self, decline_save=False):
        """Ctrl+Q, and waits for a clean exit. With `decline_save` (a project bound to no
        file), the save dialog that the close shows is declined with Escape first."""
        self.key("ctrl+q")
        if decline_save:
            self.answer_box("Save Project As", key="Escape")
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("Ctrl+Q did not close the program")
        if self.process.returncode != 0:
            raise Failure(f"the program exited with {self.process.returncode}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()




def run_session(session_class, description):
    """The command line of a session script: runs it, reports, keeps the files of a failure."""
    if len(sys.argv) != 2:
        print(description, file=sys.stderr)
        return 2
    scratch = Path(tempfile.mkdtemp(prefix="orvanta_e2e_"))
    session = session_class(os.path.abspath(sys.argv[1]), scratch)
    try:
        session.prepare()
        session.drive()
        problems = session.check()
    except (Failure, subprocess.CalledProcessError) as error:
        problems = [str(error)]
        shot = scratch / "failure.png"
        subprocess.run(["import", "-silent", "-window", "root", str(shot)], check=False)
        problems.append(f"screen at the failure: {shot}")
    finally:
        session.stop()
    name = Path(sys.argv[0]).stem
    if problems:
        print(f"{name} FAILED:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        print(f"  files kept in {scratch}", file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{name} passed")
    return 0
