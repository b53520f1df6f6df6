"""What the interrupted-copy sessions share: a folder of large JPEGs, all in the
album "Default" of the project, and the check that every file under a photo's
final name in the destination is a whole photo.

A whole photo ends with the JPEG end marker and decodes, without a warning, to
the pixels of its original (the copy only adds the decision as XMP).
"""

import hashlib
import json
import shutil
import subprocess
from pathlib import Path

from driver import Failure

WIDTH, HEIGHT = 4000, 3000  # about 7 MB each: large enough to be caught mid-copy


def make_photos(session, count):
    """`count` photos of one picture (grain that compresses as a camera's does) in
    the session's photo folder, all selected into "Default" in the project.
    Returns the digest of the picture's decoded pixels."""
    work = session.scratch / "make"
    work.mkdir(exist_ok=True)
    base = work / "base.jpg"
    for args in (["gaussnoise", work / "noise.v", WIDTH, HEIGHT, "--mean", 128, "--sigma", 30],
                 ["cast", work / "noise.v", work / "grey.v", "uchar"],
                 ["bandjoin", f"{work / 'grey.v'} {work / 'grey.v'} {work / 'grey.v'}", work / "rgb.v"],
                 ["jpegsave", work / "rgb.v", base, "--Q", 90]):
        subprocess.run(["vips", *[str(a) for a in args]], check=True)
    names = [f"IMG_{i:04d}.jpg" for i in range(count)]
    for name in names:
        shutil.copyfile(base, session.photos / name)
    shutil.rmtree(work)
    project = json.loads(session.project.read_text())
    project["albums"] = {"Default": [session.photo(name) for name in names]}
    session.project.write_text(json.dumps(project, indent=4))
    return pixels_digest(session.photos / names[0])[0]


def pixels_digest(path):
    """The digest of the photo's pixels at one eighth of its size, and the
    decoder's complaint (empty for a whole JPEG)."""
    done = subprocess.run(["djpeg", "-scale", "1/8", str(path)], capture_output=True)
    return hashlib.sha256(done.stdout).hexdigest(), done.stderr.decode(errors="replace").strip()


def final_files(dest):
    """Every file under a photo's name below the destination (not a hidden temporary)."""
    return sorted(p for p in dest.rglob("*") if p.is_file() and not p.name.startswith("."))


def temporaries(dest):
    return sorted(p for p in dest.rglob(".*") if p.is_file())


def broken_photos(dest, digest):
    """What is wrong with each final-name file that is not a whole photo."""
    problems = []
    for path in final_files(dest):
        data = path.read_bytes()
        if not data.endswith(b"\xff\xd9"):
            problems.append(f"{path.relative_to(dest)} ({len(data)} bytes) has no JPEG end marker")
            continue
        found, complaint = pixels_digest(path)
        if complaint or found != digest:
            problems.append(f"{path.relative_to(dest)} does not decode to its picture: {complaint or 'other pixels'}")
    return problems


def wait_until_copying(session, timeout=30.0):
    """Waits for the first final-name file in the destination."""
    import time
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if session.dest.exists() and final_files(session.dest):
            return
        time.sleep(0.01)
    raise Failure("the copy wrote nothing")
