#!/usr/bin/env python3
"""Culling at speed: 300 photos decided in the Pending view by S and D typed at
30 keys a second, with the mouse in between, and not one key lost.

Usage: fast_culling.py ORVANTA_BINARY  (run under scripts/with_x)

Starts Orvanta on a project over 300 pending photos, clicks the Pending entry
of View Mode and types the decisions in bursts. Between bursts it does what
used to steal keys: a trip to the All filter and back, "◀ Prev" clicked until it
turns disabled under the pointer on the first photo, and the arrow keys right
after a click on a View Mode entry, and a round of five undos and five redos.
Each burst begins on the first pending photo, so the n-th decision typed must
land on the n-th photo: the project must hold every photo exactly once, the
selected ones in the album in typing order and the rejected ones in the
rejected list in typing order.

At the end, 50 undos (Ctrl+Z) must take back exactly the last 50 decisions and
leave the first of those photos current; 50 redos (Ctrl+Shift+Z and Ctrl+Y in
turn) must make them again.

Controls are found on screen, not assumed: the View Mode entries by the
toolkit's blue ring of the checked entry (All, at start) and the ring below it
(Pending); "◀ Prev" as the left one of the two buttons in its colour once the
photo is not the first.
"""

import json
import os
import random
import subprocess
import sys
import time

from driver import DATA, Failure, Screen, Session, run_session, xdo

PHOTO_COUNT = 300
KEYS_PER_SECOND = 30
LAST_UNDONE = 50
NAV_BLUE = (0x33, 0x59, 0xCC)  # the colour of "◀ Prev" and "Next ▶"
SOURCES = ("astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg")


def photo_name(index):
    return f"IMG_{index:03d}.png"


def components(screen, wanted, box, eight_way=False):
    """Bounding boxes (left, top, right, bottom, pixel count) of the connected
    areas of pixels for which `wanted(colour)` holds, inside `box`."""
    left, top, right, bottom = box
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    if eight_way:
        steps += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
    seen, found = set(), []
    for y in range(top, bottom):
        for x in range(left, right):
            if (x, y) in seen or not wanted(screen.at(x, y)):
                continue
            seen.add((x, y))
            stack, xs, ys = [(x, y)], [], []
            while stack:
                px, py = stack.pop()
                xs.append(px)
                ys.append(py)
                for dx, dy in steps:
                    n = (px + dx, py + dy)
                    if left <= n[0] < right and top <= n[1] < bottom and n not in seen and wanted(screen.at(*n)):
                        seen.add(n)
                        stack.append(n)
            found.append((min(xs), min(ys), max(xs), max(ys), len(xs)))
    return found


class FastCulling(Session):
    def prepare(self):
        self.write_project_and_settings()
        tiny = []
        for number, source in enumerate(SOURCES):
            if not (DATA / source).exists():
                raise Failure(f"{DATA / source} is missing: run scripts/setup")
            made = self.scratch / f"tiny_{number}.png"
            subprocess.run(["convert", str(DATA / source), "-resize", "96x72!", str(made)], check=True)
            tiny.append(made)
        for index in range(PHOTO_COUNT):
            os.link(tiny[index % len(tiny)], self.photos / photo_name(index))
        rng = random.Random(int(os.environ.get("ORVANTA_FAST_SEED", "20260301")))
        self.decisions = [rng.choice("sd") for _ in range(PHOTO_COUNT)]
        self.bursts = []
        start = 0
        while start < PHOTO_COUNT:
            size = min(rng.randint(12, 40), PHOTO_COUNT - start)
            self.bursts.append(self.decisions[start:start + size])
            start += size
        self.figures = {"keys typed": 0, "clicks": 0}

    # --- finding the controls ----------------------------------------------------------
    def side_panel(self, screen):
        return (screen.width - 420, 0, screen.width, screen.height)

    def locate_view_modes(self):
        """The centres of the All and the Pending entries, with All checked."""
        screen = Screen()
        rings = [c for c in components(screen, lambda p: p[2] > 120 and p[2] - p[0] > 60, self.side_panel(screen),
                                       eight_way=True)
                 if 10 <= c[2] - c[0] <= 30 and 10 <= c[3] - c[1] <= 30 and c[4] >= 20]
        if len(rings) != 1:
            raise Failure(f"the checked View Mode entry was not found on screen ({len(rings)} candidates)")
        left, top, right, bottom, _ = rings[0]
        x, size = (left + right) // 2, bottom - top + 1
        # The entry below All, in the same column, is Pending: the next light ring down.
        below = next((y for y in range(bottom + 2, bottom + 4 * size) if sum(screen.at(x, y)) > 400), None)
        if below is None:
            raise Failure("the Pending entry below All was not found on screen")
        self.all_entry = (x, (top + bottom) // 2)
        self.pending_entry = (x, below + size // 2)

    def locate_prev(self):
        """ "◀ Prev": with the photo not the first, the left one of the two buttons in its colour."""
        self.key("Right")
        time.sleep(0.5)
        screen = Screen()
        buttons = sorted(c for c in components(screen, lambda p: p == NAV_BLUE, self.side_panel(screen))
                         if c[4] > 400)
        if len(buttons) != 2:
            raise Failure(f"'◀ Prev' and 'Next ▶' were not found on screen ({len(buttons)} found)")
        left, top, right, bottom, _ = buttons[0]
        self.prev_button = ((left + right) // 2, (top + bottom) // 2)
        self.key("Left")

    # --- what the user does --------------------------------------------------------------
    def type_keys(self, keys):
        xdo("key", "--delay", 1000 // KEYS_PER_SECOND, *keys)
        self.figures["keys typed"] += len(keys)

    def click_at(self, point):
        # No pause after it: the keys that follow are typed at once. (mousemove
        # --sync would wait for a motion that never comes when the pointer is
        # already there; the X server keeps the move before the click anyway.)
        xdo("mousemove", *point, "click", "1")
        self.figures["clicks"] += 1

    def filter_round_trip(self):
        """To All and straight back to Pending: the current photo is the first pending one again."""
        self.click_at(self.all_entry)
        self.click_at(self.pending_entry)

    def prev_to_first(self):
        """Three steps on by key, three back by "◀ Prev": the last click disables it under the pointer."""
        self.type_keys(["Right"] * 3)
        for _ in range(3):
            self.click_at(self.prev_button)

    def arrows_after_radio_click(self):
        """A click on the checked Pending entry, then the arrows: they move the photo, not the entry."""
        self.click_at(self.pending_entry)
        self.type_keys(["Right", "Right", "Left", "Right", "Left", "Left"])

    def undo_round(self):
        """Five decisions taken back and made again: the same decisions, the same photo current."""
        self.type_keys(["ctrl+z"] * 5 + ["ctrl+shift+z"] * 3 + ["ctrl+y"] * 2)

    def count_in_log(self, text):
        return self.log_text()[self._log_start:].count(text)

    def drive(self):
        self.start(PHOTO_COUNT)
        self.locate_view_modes()
        self.locate_prev()
        started = time.monotonic()
        self.click_at(self.pending_entry)
        # Each interlude leaves the first pending photo current and the decisions
        # as it found them, so that the checks below hold.
        interludes = [self.filter_round_trip, self.prev_to_first, self.arrows_after_radio_click, self.undo_round]
        for number, burst in enumerate(self.bursts):
            self.type_keys(burst)
            if number + 1 < len(self.bursts):
                interludes[number % len(interludes)]()
        self.figures["seconds of typing"] = round(time.monotonic() - started, 1)
        self.wait_for_log("Viewable photos count: 0", timeout=60.0)
        self.figures["seconds of culling"] = round(time.monotonic() - started, 1)

        undone, redone = self.count_in_log("Undo: "), self.count_in_log("Redo: ")
        self.type_keys(["ctrl+z"] * LAST_UNDONE)
        self.wait_for_log("Undo: ", count=undone + LAST_UNDONE)
        self.save_and_wait()
        self.after_undos = json.loads(self.project.read_text())
        self.type_keys(["ctrl+shift+z", "ctrl+y"] * (LAST_UNDONE // 2))
        self.wait_for_log("Redo: ", count=redone + LAST_UNDONE)
        self.wait_for_log("Viewable photos count: 0", count=2, timeout=60.0)
        self.save_and_wait()
        self.quit()

    # --- what is left on disk --------------------------------------------------------------
    def check(self):
        problems = []
        project = json.loads(self.project.read_text())
        typed_selected = [self.photo(photo_name(i)) for i, key in enumerate(self.decisions) if key == "s"]
        typed_rejected = [self.photo(photo_name(i)) for i, key in enumerate(self.decisions) if key == "d"]
        album = project["albums"].get("Default", [])
        rejected = project["rejected"]

        def first_difference(found, wanted):
            for i, (a, b) in enumerate(zip(found, wanted)):
                if a != b:
                    return f"entry {i}: {os.path.basename(a)} where {os.path.basename(b)} was typed"
            return f"{len(found)} entries, {len(wanted)} typed"

        kept = {self.photo(photo_name(i)) for i in range(PHOTO_COUNT - LAST_UNDONE)}
        undone_album = self.after_undos["albums"].get("Default", [])
        if undone_album != [p for p in typed_selected if p in kept]:
            problems.append("after 50 undos the album is not the earlier selections: " +
                            first_difference(undone_album, [p for p in typed_selected if p in kept]))
        if self.after_undos["rejected"] != [p for p in typed_rejected if p in kept]:
            problems.append("after 50 undos the rejected list is not the earlier rejections: " +
                            first_difference(self.after_undos["rejected"], [p for p in typed_rejected if p in kept]))
        if self.after_undos["last_index"] != 0:
            problems.append(f"after 50 undos the current photo is pending photo {self.after_undos['last_index']}, "
                            "not the first photo taken back")

        if album != typed_selected:
            problems.append("the album is not the selections in typing order: " +
                            first_difference(album, typed_selected))
        if rejected != typed_rejected:
            problems.append("the rejected list is not the rejections in typing order: " +
                            first_difference(rejected, typed_rejected))
        decided = album + rejected
        if len(decided) != len(set(decided)) or len(decided) != PHOTO_COUNT:
            problems.append(f"{len(set(decided))} photos decided, {len(decided)} decisions kept, "
                            f"{PHOTO_COUNT} typed")
        if project["review_required"]:
            problems.append(f"photos were flagged for review: {project['review_required'][:3]}")
        log = self.log_text()
        for bad in (" - ERROR - ", "CRITICAL"):
            if bad in log:
                problems.append(f"the log has an error line: {bad.strip()}")
        for name, value in self.figures.items():
            print(f"  {name}: {value}")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(FastCulling, __doc__))
