#!/usr/bin/env python3
"""A session over 100,000 photos with the real program, by keyboard only.

Usage: large_session.py ORVANTA_BINARY  (run under scripts/with_x)

Makes a folder of 100,000 small photos (hard links to a few tiny JPEGs), lets
the program reopen the project and scan it, scrolls the grid from the top to the
end, makes 10,000 decisions with S and D, filters the rejected photos, saves,
quits, and reopens. Nothing may be lost, and the peak resident memory of the
program must stay under 300 MiB. Prints the times and the memory it measured.
"""

import json
import os
import subprocess
import sys
import time

from driver import DATA, Failure, Session, run_session

PHOTO_COUNT = 100_000
DECISIONS = int(os.environ.get("ORVANTA_E2E_DECISIONS", "10000"))
MEMORY_LIMIT_MIB = 300
SOURCES = ("astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg")


def photo_name(index):
    return f"IMG_{index:06d}.jpg"


class LargeSession(Session):
    def prepare(self):
        self.write_project_and_settings()
        tiny = []
        for number, source in enumerate(SOURCES):
            made = self.scratch / f"tiny_{number}.jpg"
            subprocess.run(["convert", str(DATA / source), "-resize", "96x72!", str(made)], check=True)
            tiny.append(made)
        for index in range(PHOTO_COUNT):
            os.link(tiny[index % len(tiny)], self.photos / photo_name(index))
        self.figures = {}

    def memory_mib(self, field="VmHWM:"):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith(field):
                    return int(line.split()[1]) / 1024
        raise Failure(f"no {field} in /proc")

    def peak_memory_mib(self):
        return self.memory_mib("VmHWM:")

    def timed(self, name, action):
        start = time.monotonic()
        action()
        self.figures[name] = time.monotonic() - start
        self.figures[f"resident after {name} MiB"] = self.memory_mib("VmRSS:")


    def drive(self):
        self.timed("start and scan", lambda: self.start(PHOTO_COUNT, scan_timeout=180.0))

        # The grid, from the top to the last row: page by page for a while, then to the end.
        self.key("g")
        time.sleep(1.0)
        self.timed("grid scroll", self.scroll_grid)
        self.key("g")
        time.sleep(1.0)

        # 10,000 decisions by key, alternately select and reject; each moves on.
        keys = ["s" if i % 2 == 0 else "d" for i in range(DECISIONS)]
        self.timed("10,000 decisions", lambda: self.decide(keys))

        # A filter over the whole list: the rejected photos only.
        self.timed("filter", self.filter_rejected)
        self.timed("save", lambda: self.save_and_wait(timeout=120.0))
        self.figures["peak memory MiB"] = self.peak_memory_mib()
        self.quit()

        # Reopened: the project comes back with every decision.
        self.timed("reopen and scan", lambda: self.start(PHOTO_COUNT, scan_timeout=180.0))
        self.figures["peak memory after reopen MiB"] = self.peak_memory_mib()
        self.quit()

    def scroll_grid(self):
        for _ in range(20):
            subprocess.run(["xdotool", "key", "--delay", "15"] + ["Next"] * 25, check=True)
        subprocess.run(["xdotool", "key", "End"], check=True)
        time.sleep(2.0)

    def decide(self, keys):
        for start in range(0, len(keys), 500):
            subprocess.run(["xdotool", "key", "--delay", "8"] + keys[start:start + 500], check=True)
        # Keys are handled in order: once the save that follows them lands, all are in.
        self.save_and_wait(timeout=600.0)

    def filter_rejected(self):
        self.key("ctrl+r")
        self.wait_for_log(f"Viewable photos count: {DECISIONS // 2}", timeout=60.0)

    def check(self):
        problems = []
        project = json.loads(self.project.read_text())
        selected = [self.photo(photo_name(i)) for i in range(0, DECISIONS, 2)]
        rejected = [self.photo(photo_name(i)) for i in range(1, DECISIONS, 2)]
        if project["albums"].get("Default") != selected:
            problems.append(f"album Default holds {len(project['albums'].get('Default', []))} photos, "
                            f"not the {len(selected)} selected")
        if project["rejected"] != rejected:
            problems.append(f"{len(project['rejected'])} rejected photos, not the {len(rejected)} rejected")
        for name in ("peak memory MiB", "peak memory after reopen MiB"):
            if self.figures.get(name, 0) >= MEMORY_LIMIT_MIB:
                problems.append(f"{name}: {self.figures[name]:.0f} (limit {MEMORY_LIMIT_MIB})")
        for name, value in self.figures.items():
            unit = "" if "MiB" in name else " s"
            print(f"  {name}: {value:.1f}{unit}")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(LargeSession, __doc__))
