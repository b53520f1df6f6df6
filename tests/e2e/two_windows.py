#!/usr/bin/env python3
"""Two programs on one project file, as a user ends up running them.

Usage: two_windows.py ORVANTA_BINARY  (run under scripts/with_x)

A opens the project and selects 4 photos. B, started on the same project while
A has it open, says so, naming A's process and host, and opens it read-only; B
rejects 3 photos, is told once that they stay in B, and at its close keeps
them with Save As in a file of its own. A closes. The project file then holds
A's 4 selections and none of B's rejections; B's file holds B's 3. No lock file
is left behind. A third program, in Kannada, is shown the same question.

Then a program that takes no lock (this script) rewrites the project while A
has it open again: A's next decision is not written over the script's version
but into a conflict copy beside it, which A goes on saving to.

Screenshots of the boxes go to build/screenshots/two_windows_*.png.
"""

import json
import os
import signal
import subprocess
import sys
import time

from driver import ROOT, Failure, Session, run_session, wait_for, xdo

PHOTO_COUNT = 10
SHOTS = ROOT / "build" / "screenshots"


def photo_name(index):
    return f"IMG_{index:03d}.png"


class Program(Session):
    """One running program; programs of one run share the scratch folder, the
    project and (unless given another) the settings, each with a log of its own."""

    def __init__(self, binary, scratch, name, home=None):
        super().__init__(binary, scratch)
        self.temp = scratch / f"temp_{name}"
        if home is not None:
            self.home = home
            self.settings = home / "AppData" / "Roaming" / "Orvanta" / "config.json"
        self.temp.mkdir(parents=True, exist_ok=True)

    def launch(self):
        """Starts the program without waiting for its project."""
        self._log_start = len(self.log_text())
        env = dict(os.environ, HOME=str(self.home), TEMP=str(self.temp))
        self.process = subprocess.Popen([self.binary], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.temp / "stderr.txt", "w"))

    def box(self, title=None):
        """A visible window of this program other than its main window, with the given title."""
        args = ["search", "--all", "--onlyvisible", "--pid", self.process.pid]
        if title:
            args += ["--name", f"^{title}$"]
        try:
            found = [w for w in xdo(*args).split() if w != self.window]
        except subprocess.CalledProcessError:
            return None
        return found[0] if found else None

    def shoot_box(self, title, shot, key="Return"):
        """Waits for the box, photographs the screen, answers the box with `key`."""
        box = wait_for(f"the box '{title}'", lambda: self.box(title), 30)
        time.sleep(0.8)  # drawn
        xdo("windowactivate", "--sync", box)
        SHOTS.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-silent", "-window", "root", str(SHOTS / f"two_windows_{shot}.png")], check=True)
        self.key(key)
        wait_for(f"the box '{title}' to close", lambda: self.box(title) is None, 10)

    def title(self):
        return xdo("getwindowname", self.window).strip()

    def decide(self, key, count):
        """From the first photo, `count` decisions with `key` (each moves on)."""
        self.activate()
        subprocess.run(["xdotool", "key", "--delay", "5"] + ["Left"] * (PHOTO_COUNT + 2), check=True)
        time.sleep(0.3)
        for _ in range(count):
            self.key(key)


class TwoWindows(Session):
    def prepare(self):
        self.write_project_and_settings()
        self.tiny_photos(photo_name(index) for index in range(PHOTO_COUNT))
        self.b_file = self.scratch / "b_keeps.json"
        self.problems = []

    def expect(self, what, condition):
        if not condition:
            self.problems.append(what)

    def read_project(self, path=None):
        return json.loads((path or self.project).read_text())

    def drive(self):
        a = Program(self.binary, self.scratch, "a")
        b = Program(self.binary, self.scratch, "b")
        self.programs = [a, b]
        a.start(PHOTO_COUNT)
        self.expect(f"A's title is '{a.title()}'", a.title() == "Orvanta")

        b.launch()
        b.shoot_box("Project Open Elsewhere", "second_window_en")  # Return: Open Read-Only
        b.wait_for_log(f"Viewable photos count: {PHOTO_COUNT}")
        time.sleep(1.0)
        b.window = wait_for("B's main window", b._main_window)
        self.expect(f"B's title is '{b.title()}'", b.title() == "Orvanta - culling.json (read-only)")
        question = b.log_text()
        self.expect("B's log does not say who has the project",
                    f"is open in another program (process {a.process.pid} on " in question)

        a.decide("s", 4)
        wait_for("A's 4 selections on disk", lambda: len(self.read_project()["albums"]["Default"]) == 4)

        b.decide("d", 1)
        b.shoot_box("Read-Only Project", "read_only_notice_en")
        b.activate()
        b.key("d", "d")
        time.sleep(1.0)
        project = self.read_project()
        self.expect(f"B's rejections reached the project file: {project['rejected']}", project["rejected"] == [])

        self.kannada_question(a)

        # B closes: its changes are asked about; Save As keeps them in a file of its own.
        b.activate()
        b.key("ctrl+q")
        b.shoot_box("Read-Only Project", "second_window_close_en")  # Return: Save As...
        dialog = wait_for("B's save dialog", lambda: b.box("Save Project As"), 30)
        time.sleep(0.8)
        xdo("windowactivate", "--sync", dialog)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", 20, str(self.b_file))
        time.sleep(0.5)
        # The first Return may only close the name completion.
        for _ in range(3):
            if b.box("Save Project As") is None:
                break
            b.key("Return")
            time.sleep(0.5)
        self.wait_exit(b, "B")
        a.activate()
        a.key("ctrl+q")
        self.wait_exit(a, "A")
        self.check_both_closed()

        self.outside_change(a)

    def check_both_closed(self):
        """A's 4 selections in the project, B's 3 rejections in B's own file, no lock left."""
        project = self.read_project()
        expected_a = [str(self.photos / photo_name(i)) for i in range(4)]
        self.expect(f"the project holds {project['albums']} and rejected {project['rejected']}",
                    project["albums"]["Default"] == expected_a and project["rejected"] == [])
        if not self.b_file.exists():
            self.problems.append(f"B's Save As did not write {self.b_file}")
        else:
            kept = self.read_project(self.b_file)
            expected_b = [str(self.photos / photo_name(i)) for i in range(3)]
            self.expect(f"B's file holds {kept['rejected']} rejected, {kept['albums']}",
                        kept["rejected"] == expected_b and kept["albums"]["Default"] == [])
        left = [p.name for p in self.scratch.glob(".*.lock")]
        self.expect(f"lock files left behind: {left}", not left)

    def kannada_question(self, a):
        """A third program, in Kannada, asked the same question while A has the project."""
        home = self.scratch / "home_ka"
        settings = home / "AppData" / "Roaming" / "Orvanta" / "config.json"
        settings.parent.mkdir(parents=True, exist_ok=True)
        settings.write_text(json.dumps({"last_project_path": str(self.project), "language": "ka",
                                        "theme": "light"}))
        c = Program(self.binary, self.scratch, "c", home=home)
        self.programs.append(c)
        c.launch()
        # The main window comes first, the question over it.
        wait_for("C's two windows", lambda: len(c.other_windows()) >= 2, 30)
        time.sleep(1.5)
        SHOTS.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-silent", "-window", "root", str(SHOTS / "two_windows_second_window_ka.png")],
                       check=True)
        c.process.send_signal(signal.SIGKILL)
        c.process.wait()
        self.expect("C's kill took A's lock", self.lock_names(a.process.pid))

    def lock_names(self, pid):
        lock = self.project.parent / f".{self.project.name}.lock"
        return lock.exists() and f'"pid":{pid}' in lock.read_text()

    def outside_change(self, a):
        """A writer that takes no lock rewrites the project while A has it open."""
        a.start(PHOTO_COUNT)
        script = self.read_project()
        script["albums"]["From the script"] = []
        self.project.write_text(json.dumps(script, indent=4))
        written = self.project.read_text()
        # The first decision finds the file changed; four more follow once the user has read why.
        a.decide("s", 1)
        a.shoot_box("Project Changed Elsewhere", "changed_elsewhere_en")
        a.activate()
        a.key("s", "s", "s", "s")
        time.sleep(1.0)
        copies = sorted(self.scratch.glob("culling (conflict *).json"))
        self.expect(f"no conflict copy beside the project: {list(self.scratch.iterdir())}", len(copies) == 1)
        self.expect("the script's version was written over", self.project.read_text() == written)
        if copies:
            a.activate()
            a.key("ctrl+q")
            self.wait_exit(a, "A")
            ours = self.read_project(copies[0])
            self.expect(f"A's version lacks its 5 selections: {ours['albums']}", len(ours["albums"]["Default"]) == 5)
            self.expect("A's version took the script's album", "From the script" not in ours["albums"])
            settings = json.loads(self.settings.read_text())
            self.expect("the settings do not name the copy as the last project",
                        settings.get("last_project_path") == str(copies[0]))

    def wait_exit(self, program, name):
        try:
            program.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure(f"{name} did not close")
        if program.process.returncode != 0:
            raise Failure(f"{name} exited with {program.process.returncode}")

    def check(self):
        return self.problems

    def stop(self):
        for program in getattr(self, "programs", []):
            program.stop()


if __name__ == "__main__":
    sys.exit(run_session(TwoWindows, __doc__))
