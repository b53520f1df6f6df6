#!/usr/bin/env python3
"""Decisions made in Orvanta arrive in the real darktable, and darktable's arrive back.

Usage: darktable_roundtrip.py ORVANTA_BINARY  (run under scripts/with_x)

Four photos, one already rated three stars in its own XMP by the photographer.
In Orvanta, keys select two and reject two, and Tools > Write Decisions to
Sidecars writes the sidecars. darktable then imports the folder once into a
fresh library (--library, --configdir: nothing of a user's darktable is
touched), and its library database is read with sqlite3: each photo rejected in
Orvanta has darktable's reject flag, each selected one its album tag, and the
photographer's rating is as it was. Then a Lua command
rejects one of the selected photos (darktable started again on that library), as
a darktable user would; darktable writes that into its sidecar, and a new Orvanta
project on the folder starts with it rejected.
"""

import contextlib
import os
import shutil
import sqlite3
import subprocess
import sys
import time
from pathlib import Path

from driver import DATA, Failure, Session, run, run_session, wait_for, xdo

PHOTOS = {  # copied name -> test photo, in scan order; the decision made by key
    "a_astronaut.png": ("astronaut.png", "s"),
    "b_chelsea.png": ("chelsea.png", "d"),
    "c_coffee.png": ("coffee.png", "s"),
    "d_rocket.jpg": ("rocket.jpg", "d"),
}
RATED = "a_astronaut.png"  # three stars, set before Orvanta sees it
REJECTED_IN_DARKTABLE = "c_coffee.png"
DT_IMAGE_REJECTED = 8  # darktable's images.flags bit for a rejection; the low three bits are the stars
# darktable rates a rejection -1 in its sidecar; its Lua API takes the same value.
# (A --luacmd runs before darktable imports the folder it was started on, so the
# rejection is made in a second start on the library that holds the photos.)
LUA_REJECT = ('local dt = require "darktable" '
              'for _, image in ipairs(dt.database) do '
              f'if image.filename == "{REJECTED_IN_DARKTABLE}" then image.rating = -1 end end')


class DarktableRoundTrip(Session):
    def prepare(self):
        for tool in ("darktable", "sqlite3", "exiftool"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is missing: run scripts/setup")
        self.write_project_and_settings()
        for name, (source, _) in PHOTOS.items():
            if not (DATA / source).exists():
                raise Failure(f"{DATA / source} is missing: run scripts/setup")
            shutil.copyfile(DATA / source, self.photos / name)
        run("exiftool", "-q", "-q", "-overwrite_original", "-XMP:Rating=3", self.photo(RATED))
        self.darktable = self.scratch / "darktable"
        self.library = self.darktable / "library.db"

    # --- Orvanta ------------------------------------------------------------------
    def drive(self):
        self.start(len(PHOTOS))
        for _, key in PHOTOS.values():
            self.key(key)
        time.sleep(1.0)
        # Tools > Write Decisions to Sidecars: the last item of the Tools menu.
        self.key("alt+t")
        self.key("Up", "Return")
        # The question (Yes) and the report share their title: the report is
        # answered once the log tells the sidecars were written.
        box = wait_for("the question", lambda: self.boxes("Write Decisions to Sidecars"))
        time.sleep(0.3)
        xdo("windowactivate", "--sync", box[0])
        self.key("Return")
        self.wait_for_log("Decision sidecars: 4 written, 0 failed.")
        self.answer_box("Write Decisions to Sidecars")
        self.save_and_wait()
        self.quit()
        for name in PHOTOS:
            if not Path(self.photo(name) + ".xmp").exists():
                raise Failure(f"no sidecar {name}.xmp was written")

        self.import_into_darktable()

        # A new project on the folder (started on it, no project file): darktable's rejection is read.
        self.project.unlink()
        self.start(len(PHOTOS), args=(str(self.photos),))
        self.quit(decline_save=True)

    def boxes(self, title):
        try:
            return xdo("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", f"^{title}$").split()
        except subprocess.CalledProcessError:
            return []

    def import_into_darktable(self):
        """darktable imports the folder into a fresh library; started again, it rejects one photo by Lua."""
        self.darktable.mkdir()
        started = time.monotonic()
        with self.darktable_running([str(self.photos)], "import"):
            wait_for("darktable's import", lambda: self.count("SELECT count(*) FROM images") == len(PHOTOS), timeout=120)
            # The format tag is the import's last step for each photo.
            wait_for("darktable's import to end", lambda: self.count("SELECT count(DISTINCT imgid) FROM tagged_images") == len(PHOTOS), timeout=60)
        self.rows = self.library_rows()
        sidecar = Path(self.photo(REJECTED_IN_DARKTABLE) + ".xmp")
        with self.darktable_running(["--luacmd", LUA_REJECT], "lua"):
            wait_for("darktable's rejection in its sidecar",
                     lambda: 'xmp:Rating="-1"' in sidecar.read_text(errors="replace"), timeout=60)
        print(f"darktable: imported and rejected in {time.monotonic() - started:.1f} s")

    @contextlib.contextmanager
    def darktable_running(self, extra, name):
        started = time.monotonic()
        env = dict(os.environ, HOME=str(self.home))
        args = ["darktable", "--library", str(self.library), "--configdir", str(self.darktable / "config"),
                "--cachedir", str(self.darktable / "cache"), "--disable-opencl",
                "--conf", "write_sidecar_files=on import", *extra]
        process = subprocess.Popen(args, env=env, stdout=open(self.scratch / f"darktable_{name}.txt", "w"),
                                   stderr=subprocess.STDOUT)
        try:
            yield process
        finally:
            # What is checked is in the library and the sidecars already (sqlite commits
            # each change); darktable lets a terminate wait, so it is killed after a moment.
            process.terminate()
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            print(f"darktable {name}: {time.monotonic() - started:.1f} s")

    def count(self, query):
        """A count from darktable's library while darktable writes it; 0 until it can be read."""
        if not self.library.exists():
            return 0
        try:
            with sqlite3.connect(f"file:{self.library}?mode=ro", uri=True, timeout=1) as db:
                return db.execute(query).fetchone()[0]
        except sqlite3.Error:
            return 0

    def library_rows(self):
        """filename -> (flags, tags) as darktable stored them on import."""
        rows = {}
        data = self.darktable / "config" / "data.db"
        with sqlite3.connect(f"file:{self.library}?mode=ro", uri=True, timeout=5) as db:
            db.execute(f"ATTACH DATABASE 'file:{data}?mode=ro' AS data")
            for filename, flags in db.execute("SELECT filename, flags FROM images"):
                rows[filename] = [flags, set()]
            for filename, tag in db.execute(
                    "SELECT i.filename, t.name FROM images i JOIN tagged_images ti ON ti.imgid = i.id "
                    "JOIN data.tags t ON t.id = ti.tagid"):
                rows[filename][1].add(tag)
        return rows

    # --- what arrived ---------------------------------------------------------------
    def check(self):
        problems = []
        for name, (_, key) in PHOTOS.items():
            flags, tags = self.rows.get(name, (None, set()))
            if flags is None:
                problems.append(f"{name} is not in darktable's library")
                continue
            rejected = bool(flags & DT_IMAGE_REJECTED)
            if rejected != (key == "d"):
                problems.append(f"{name}: darktable's reject flag is {rejected} (flags {flags})")
            if key == "s" and not {"Default", "Orvanta|Default"} & tags:
                problems.append(f"{name}: darktable has no album tag, only {sorted(tags)}")
            stars = flags & 7
            if name == RATED and stars != 3:
                problems.append(f"{name}: the photographer's 3 stars arrived as {stars}")
            if key == "s" and name != RATED and stars > 1:
                problems.append(f"{name}: a selected photo arrived with {stars} stars")
        log = self.log_text()
        if "3 photos start rejected, as their XMP says." not in log:
            problems.append("the new project did not start with the two Orvanta and one darktable rejections")
        return problems


if __name__ == "__main__":
    sys.exit(run_session(DarktableRoundTrip, __doc__))
