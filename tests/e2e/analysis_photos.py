"""A folder of large photos for the analysis' end-to-end runs: one sharp photo
and one blurred copy of it, linked under many names, every `blurry_every`-th
name the blurred one."""
import os
import subprocess

from driver import DATA


def photo_name(index):
    return f"IMG_{index:03d}.jpg"


def link_photos(scratch, photos, count, blurry_every):
    sharp, blurred = scratch / "sharp.jpg", scratch / "blurred.jpg"
    # Large enough that a run lasts a while: the photo tiled 8 by 8, so that its
    # faces stay as sharp as the photo is at full resolution (enlarged, they would
    # be soft), with some grain.
    tiled = ["convert", "-size", "4096x4096", "tile:" + str(DATA / "astronaut.png"), "-attenuate", "0.6",
             "+noise", "Gaussian"]
    subprocess.run(tiled + ["-quality", "90", str(sharp)], check=True)
    subprocess.run(tiled + ["-blur", "0x12", "-quality", "90", str(blurred)], check=True)
    for index in range(count):
        os.link(blurred if index % blurry_every == 0 else sharp, photos / photo_name(index))
