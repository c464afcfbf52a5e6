#!/usr/bin/python3
"""Writes the benchmark corpus: about 300 pictures in the five formats, 50 x 50 to
6000 x 4000, shaped like the web's (mostly small and medium JPEG and PNG, a few large
photographs, some GIF animations and multi-page TIFF). Deterministic.

    make-corpus.py <folder>
"""
import os
import random
import sys

from PIL import Image, ImageDraw

random.seed(20261218)


def content(width, height):
    """Gradients, shapes and noise: compresses like a picture, not like a flat fill."""
    red = Image.linear_gradient("L").resize((width, height))
    green = Image.radial_gradient("L").resize((width, height))
    blue = Image.effect_noise((width, height), 40)
    image = Image.merge("RGB", (red, green, blue))
    draw = ImageDraw.Draw(image)
    for _ in range(12):
        x, y = random.randrange(width), random.randrange(height)
        r = random.randrange(1, max(2, min(width, height) // 4))
        draw.ellipse((x - r, y - r, x + r, y + r),
                     fill=tuple(random.randrange(256) for _ in range(3)))
    return image


def sizes():
    small = [(random.randint(50, 400), random.randint(50, 400)) for _ in range(170)]
    medium = [(random.randint(400, 1600), random.randint(300, 1200)) for _ in range(105)]
    large = [(random.randint(2000, 6000), random.randint(1500, 4000)) for _ in range(18)]
    fixed = [(50, 50), (6000, 4000), (4000, 6000)]
    return small + medium + large + fixed


def save(image, folder, index, width, height):
    roll = random.random()
    big = width * height > 4_000_000
    name = os.path.join(folder, f"{index:03d}-{width}x{height}")
    if big or roll < 0.40:
        kind = random.choice(["baseline", "baseline", "progressive", "grey"])
        out = image.convert("L") if kind == "grey" else image
        if not big and random.random() < 0.05:
            out = image.convert("CMYK")
        out.save(name + ".jpg", "JPEG", quality=85, progressive=kind == "progressive",
                 dpi=(72, 72))
    elif roll < 0.65:
        kind = random.choice(["RGB", "RGBA", "P", "L"])
        out = image.convert("RGBA") if kind == "RGBA" else image.convert(kind) \
            if kind != "P" else image.quantize(256)
        if kind == "RGBA":
            out.putalpha(Image.linear_gradient("L").resize((width, height)))
        out.save(name + ".png", "PNG", dpi=(96, 96))
    elif roll < 0.80:
        frames = [image.quantize(256)]
        if random.random() < 0.3:
            frames += [content(width, height).quantize(256) for _ in range(2)]
        frames[0].save(name + ".gif", "GIF", save_all=True, append_images=frames[1:],
                       duration=100, loop=0)
    elif roll < 0.90:
        (image.quantize(256) if random.random() < 0.3 else image).save(name + ".bmp", "BMP")
    else:
        pages = [image] + ([content(width // 2 or 1, height // 2 or 1)] if random.random() < 0.3 else [])
        pages[0].save(name + ".tif", "TIFF", compression="tiff_lzw", save_all=True,
                      append_images=pages[1:], dpi=(300, 300))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for index, (width, height) in enumerate(sizes()):
        save(content(width, height), folder, index, width, height)
    print(f"{len(os.listdir(folder))} pictures in {folder}")


if __name__ == "__main__":
    main()
