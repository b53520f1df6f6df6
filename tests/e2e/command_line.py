#!/usr/bin/env python3
"""The real program's command line.

Usage: command_line.py ORVANTA_BINARY  (run under scripts/with_x)

Without a display: --help and --version print and exit 0; a path that does not
exist, a file that is not a project, an unknown option and two paths are each
refused on the standard error with exit status 2, and no window opens.

On the X screen, with a settings file whose last project is another one:
`orvanta FOLDER` opens a new, unsaved project on FOLDER and scans it (the last
project's file is left as it was; closing asks where to save the new one), and
`orvanta PROJECT.json` opens that project. Then a second folder is dragged
from a stand-in file manager (drag_source.py, a GTK drag source) and dropped on
the window with the mouse, over the X drag-and-drop protocol: the project is
saved and the folder opens in a new, unsaved project. Screenshots go to
build/screenshots/, named with $SCREENSHOT_PREFIX (default "command_line").
"""

import json
import os
import shutil
import subprocess
import time
from pathlib import Path

from driver import DATA, ROOT, Failure, Session, run_session, wait_for, xdo

PHOTOS = {"a_astronaut.png": "astronaut.png", "b/coffee.png": "coffee.png", "b/c/rocket.jpg": "rocket.jpg"}


class CommandLineSession(Session):
    def prepare(self):
        self.write_project_and_settings()  # the last project, over self.photos
        self.last_bytes = self.project.read_bytes()
        self.shoot = self.scratch / "new shoot"
        for name, source in PHOTOS.items():
            if not (DATA / source).exists():
                raise Failure(f"{DATA / source} is missing: run scripts/setup")
            (self.shoot / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(DATA / source, self.shoot / name)
        self.named = self.scratch / "named.json"
        self.named.write_text(json.dumps({"source_directory": str(self.shoot),
                                          "albums": {"Keepers": []}, "active_album": "Keepers"}))
        self.dropped = self.scratch / "dropped shoot"
        (self.dropped / "x").mkdir(parents=True)
        shutil.copyfile(DATA / "coffee.png", self.dropped / "x" / "coffee.png")
        self.photo_drop = self.scratch / "photo drop"
        self.photo_drop.mkdir()
        shutil.copyfile(DATA / "astronaut.png", self.photo_drop / "a_astronaut.png")
        shutil.copyfile(DATA / "coffee.png", self.photo_drop / "b_coffee.png")
        self.not_a_project = self.scratch / "notes.json"
        self.not_a_project.write_text('{"notes": "not a project"}')
        self.problems = []

    def headless(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=str(self.home), TEMP=str(self.temp))
        return subprocess.run([self.binary, *args], env=env, capture_output=True, text=True, timeout=30)

    def drive(self):
        self.check_without_display()
        self.start(len(PHOTOS), args=[str(self.shoot)])
        self.screenshot("folder")
        self.key("d")  # a rejection: work to keep
        self.quit(decline_save=True)
        # The unsaved project was kept for recovery, as unsaved work is at any close;
        # it goes, so that the next start does not offer it back.
        recovery = self.settings.parent / "recovery.json"
        if not recovery.exists() or json.loads(recovery.read_text()).get("source_directory") != str(self.shoot):
            self.problems.append("the unsaved project on the folder was not kept for recovery")
        recovery.unlink(missing_ok=True)
        self.start(len(PHOTOS), args=[str(self.named)])
        self.screenshot("project")
        self.drag_onto_window(self.dropped)
        self.wait_for_log("Viewable photos count: 1")
        time.sleep(1.0)
        self.screenshot("dropped")
        # A photo dragged in opens its folder, at that photo (the second of two).
        self.drag_onto_window(self.photo_drop / "b_coffee.png")
        self.wait_for_log("Viewable photos count: 2")
        time.sleep(1.0)
        self.screenshot("dropped_photo")
        self.quit(decline_save=True)

    def drag_onto_window(self, path):
        """Drags `path` from the stand-in file manager to the middle of the main window."""
        source = subprocess.Popen([str(ROOT / "tests" / "e2e" / "drag_source.py"), str(path)])
        try:
            def find():
                try:
                    return xdo("search", "--onlyvisible", "--pid", source.pid, "--name", "^drag source$").split()
                except subprocess.CalledProcessError:
                    return None
            box = wait_for("the drag source window", find)[0]
            time.sleep(0.5)
            geometry = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", box).split())
            x, y = int(geometry["X"]) + 60, int(geometry["Y"]) + 50
            main = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", self.window).split())
            to_x, to_y = int(main["X"]) + int(main["WIDTH"]) // 3, int(main["Y"]) + int(main["HEIGHT"]) // 2
            xdo("mousemove", "--sync", x, y)
            xdo("mousedown", 1)
            for step in range(1, 21):
                xdo("mousemove", x + (to_x - x) * step // 20, y + (to_y - y) * step // 20)
                time.sleep(0.05)
            time.sleep(0.5)
            xdo("mouseup", 1)
            self.wait_for_log(f"Dropped on the window: {path}", timeout=10)
        finally:
            source.kill()
            source.wait()
        self.activate()

    def check_without_display(self):
        for args, out in ((["--help"], "Usage: orvanta [FOLDER | PROJECT.json]"), (["--version"], "orvanta 1.")):
            result = self.headless(*args)
            if result.returncode != 0 or out not in result.stdout or result.stderr:
                self.problems.append(f"{args}: exit {result.returncode}, out {result.stdout!r}, err {result.stderr!r}")
        refusals = (
            ([str(self.scratch / "missing")], "no such folder or file"),
            ([str(self.not_a_project)], "is not an Orvanta project file"),
            (["--bogus"], "unknown option '--bogus'"),
            ([str(self.shoot), str(self.named)], "one folder or project file at most"),
        )
        for args, message in refusals:
            result = self.headless(*args)
            if result.returncode != 2 or message not in result.stderr or result.stdout:
                self.problems.append(f"{args}: exit {result.returncode}, err {result.stderr!r}")

    def screenshot(self, name):
        folder = ROOT / "build" / "screenshots"
        folder.mkdir(parents=True, exist_ok=True)
        prefix = os.environ.get("SCREENSHOT_PREFIX", "command_line")
        subprocess.run(["import", "-silent", "-window", "root", str(folder / f"{prefix}_{name}.png")], check=True)

    def check(self):
        problems = list(self.problems)
        log = self.log_text()
        for folder in (self.shoot, self.dropped, self.photo_drop):
            if f"New project on the folder {folder}" not in log:
                problems.append(f"the log does not tell of a new project on {folder}")
        # The face models are found where the program's resources are (installed or built).
        if "Could not initialize MediaPipe FaceLandmarker" in log:
            problems.append("the eye check could not start: " + log.split("Could not initialize")[1].splitlines()[0])
        if self.project.read_bytes() != self.last_bytes:
            problems.append("the last project's file was changed by a start on a folder")
        settings = json.loads(self.settings.read_text())
        if settings.get("last_project_path") != str(self.named):
            problems.append(f"the last project is {settings.get('last_project_path')}, not the one opened")
        saved = json.loads(self.named.read_text())
        if list(saved.get("albums", {})) != ["Keepers"]:
            problems.append(f"the named project was saved with albums {list(saved.get('albums', {}))}")
        return problems


if __name__ == "__main__":
    raise SystemExit(run_session(CommandLineSession, __doc__))
