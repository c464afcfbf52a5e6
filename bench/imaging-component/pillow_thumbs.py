"""Pillow's fastest thumbnail path over the same files: open, draft, resize to fit 80 x 60.
Prints files and milliseconds per file, like lumora-component-bench."""
import sys
import time
from pathlib import Path

from PIL import Image


def thumbnail(path):
    with Image.open(path) as image:
        image.draft("RGB", (80, 60))
        scale = min(80 / image.width, 60 / image.height, 1.0)
        size = (max(1, round(image.width * scale)), max(1, round(image.height * scale)))
        image.resize(size, Image.LANCZOS)


def main():
    files = sorted(str(p) for p in Path(sys.argv[1]).iterdir())
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    start = time.perf_counter()
    for _ in range(rounds):
        for file in files:
            thumbnail(file)
    elapsed = (time.perf_counter() - start) * 1000
    print(len(files), "%.3f" % (elapsed / (len(files) * rounds)))


main()
