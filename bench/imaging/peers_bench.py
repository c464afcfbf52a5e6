#!/usr/bin/python3
"""Times the same work as codec-bench with Pillow or ImageMagick (Wand), in process.

    peers_bench.py pillow|magick header|thumb <list>
    peers_bench.py pillow|magick convert <code> <bits> <list>

Prints "seconds=<s> files=<n> failures=<k>" like codec-bench.
"""
import io
import sys
import time

FORMATS = {1: "JPEG", 2: "PNG", 3: "TIFF", 6: "BMP", 11: "GIF"}


def pillow_worker(mode, code, bits):
    from PIL import Image

    def header(path):
        with Image.open(path) as im:
            return im.size, im.mode, getattr(im, "n_frames", 1)

    def thumb(path):
        with Image.open(path) as im:
            im.draft("RGB", (80, 60))
            scale = min(80 / im.width, 60 / im.height, 1.0)
            size = (max(1, round(im.width * scale)), max(1, round(im.height * scale)))
            return im.convert("RGBA" if "A" in im.mode or "transparency" in im.info else "RGB").resize(
                size, Image.LANCZOS)

    def convert(path):
        fmt = FORMATS[code]
        with Image.open(path) as im:
            rgb = im.convert("RGB")
            if fmt == "JPEG" and bits == 8:
                out = rgb.convert("L")
            elif bits == 1:
                out = rgb.convert("1")
            elif bits in (4, 8):
                out = rgb.quantize(1 << bits)
            else:
                out = rgb
            options = {"compression": "tiff_lzw"} if fmt == "TIFF" else {}
            if fmt == "JPEG":
                options = {"quality": 90}
            out.save(io.BytesIO(), fmt, **options)

    return {"header": header, "thumb": thumb, "convert": convert}[mode]


def magick_worker(mode, code, bits):
    from wand.image import Image

    def header(path):
        with Image.ping(filename=path) as im:
            return im.size, len(im.sequence)

    def thumb(path):
        with Image(filename=path + "[0]") as im:
            scale = min(80 / im.width, 60 / im.height, 1.0)
            im.resize(max(1, round(im.width * scale)), max(1, round(im.height * scale)), "lanczos")

    def convert(path):
        with Image(filename=path + "[0]") as im:
            if bits == 1:
                im.type = "bilevel"
            elif bits in (4, 8) and code != 1:
                im.quantize(1 << bits, "srgb", 0, True, False)
            im.format = FORMATS[code].lower()
            if code == 3:
                im.compression = "lzw"
            im.make_blob()

    return {"header": header, "thumb": thumb, "convert": convert}[mode]


def main():
    peer, mode = sys.argv[1], sys.argv[2]
    code = int(sys.argv[3]) if mode == "convert" else 0
    bits = int(sys.argv[4]) if mode == "convert" else 0
    with open(sys.argv[-1]) as listing:
        files = [line.strip() for line in listing if line.strip()]
    work = (pillow_worker if peer == "pillow" else magick_worker)(mode, code, bits)
    failures = 0
    start = time.perf_counter()
    for path in files:
        try:
            work(path)
        except Exception:
            failures += 1
    elapsed = time.perf_counter() - start
    print(f"seconds={elapsed:.4f} files={len(files)} failures={failures}")


if __name__ == "__main__":
    main()
