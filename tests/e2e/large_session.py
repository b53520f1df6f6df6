#!/usr/bin/env python3
"""A session over 100,000 photos with the real program, by keyboard only.

Usage: large_session.py ORVANTA_BINARY  (run under scripts/with_x)

Makes a folder of 100,000 small photos (hard links to a few tiny JPEGs), lets
the program reopen the project and scan it, scrolls the grid from the top to the
end (until the last photo's cell is in view with its thumbnail drawn), makes 10,000 decisions with S and D, filters the rejected photos, saves,
quits, and reopens. Nothing may be lost, and the peak resident memory of the
program must stay under 300 MiB. Prints the times and the memory it measured.
"""

import json
import os
import subprocess
import sys
import time

from driver import BORDER, BOX, CELL, CELL_SHIFT, DARK_BG, DATA, THUMB, Failure, Screen, Session, run_session, wait_for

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
        self.tiny = tiny
        self.references = {}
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
        self.locate_photo_area()
        for _ in range(20):
            subprocess.run(["xdotool", "key", "--delay", "15"] + ["Next"] * 25, check=True)
        subprocess.run(["xdotool", "key", "End"], check=True)
        last = (PHOTO_COUNT - 1) % len(SOURCES)  # the tiny source of the last photo
        found = {}

        def last_cell_drawn():
            found.clear()
            found.update(self.last_cell_on_screen(Screen()))
            return found.get("source") == last and found.get("at_end") and found.get("last photo's column")
        try:
            wait_for("the last photo's cell at the end of the grid, drawn", last_cell_drawn, timeout=60.0)
        except Failure:
            raise Failure(f"the grid did not reach and draw the last photo's cell; the bottom row showed {found}")

    def reference(self, source, width, height):
        """The pixels of a tiny source photo at the size the grid drew it."""
        key = (source, width, height)
        if key not in self.references:
            ppm = subprocess.run(["convert", str(self.tiny[source]), "-resize", f"{width}x{height}!", "-depth", "8",
                                  "ppm:-"], check=True, capture_output=True).stdout
            self.references[key] = ppm[len(ppm) - width * height * 3:]
        return self.references[key]

    def last_cell_on_screen(self, screen):
        """What the bottom row of the grid shows: whether it is the grid's last row
        (nothing but background below it), and which tiny source the right-most
        thumbnail in it matches."""
        left, top = self.area
        bottom = top
        while bottom < screen.height and screen.at(left + 2, bottom) == DARK_BG:
            bottom += 1  # the strip left of the cells is background down to the grid's end
        first_x = left + CELL_SHIFT + BORDER
        # The first column's bottom-most thumbnail, from below.
        y = bottom - 1
        while y > top and screen.at(first_x + 5, y) == DARK_BG:
            y -= 1
        thumb_bottom = y
        while y > top and screen.at(first_x + 5, y) != DARK_BG:
            y -= 1
        thumb_top = y + 1
        width = 0
        while screen.at(first_x + width, thumb_top + 5) != DARK_BG and width < CELL:
            width += 1
        height = thumb_bottom - thumb_top + 1
        if height < 10 or width < 10:
            return {"empty": True}
        # A row below would show its first thumbnail BORDER pixels under this row's
        # cells: half the padding of background there means this is the last row.
        cell_bottom = thumb_top - BORDER + CELL
        result = {"at_end": bottom - cell_bottom >= CELL_SHIFT, "thumbnail": (width, height)}
        def last_column(row_top):
            """Along a row while cells hold a thumbnail of that size with background beside
            it and a check box like the first cell's."""
            box = screen.at(first_x + THUMB - BOX // 2, row_top + BOX // 2)
            col = 0
            while True:
                x = first_x + (col + 1) * CELL
                if x + THUMB >= screen.width:
                    return col
                if screen.at(x + width // 2, row_top + height // 2) == DARK_BG or \
                        screen.at(x + width + 2, row_top + 2) != DARK_BG or \
                        screen.at(x - BORDER - 2, row_top + height // 2) != DARK_BG or \
                        screen.at(x + THUMB - BOX // 2, row_top + BOX // 2) != box:
                    return col
                col += 1
        col = last_column(thumb_top)
        # The row above is a full one: it tells how many columns the grid has, and so
        # in which column the last photo must be.
        if thumb_top - CELL > top:
            columns = last_column(thumb_top - CELL) + 1
            result["columns"] = columns
            result["last photo's column"] = col == (PHOTO_COUNT - 1) % columns
        x = first_x + col * CELL
        drawn = bytes(b for row in range(height)
                      for b in screen.pixels[((thumb_top + row) * screen.width + x) * 3:
                                             ((thumb_top + row) * screen.width + x + width) * 3])
        differences = []
        for source in range(len(self.tiny)):
            reference = self.reference(source, width, height)
            differences.append(sum(abs(a - b) for a, b in zip(drawn, reference)) / len(drawn))
        best = min(range(len(differences)), key=differences.__getitem__)
        result.update(column=col, differences=[round(d, 1) for d in differences])
        if differences[best] < 20:
            result["source"] = best
        return result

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
