"""Measures how well text stands out in a rectangle of a screenshot (binary
PPM, as ImageMagick's import writes it), as WCAG defines contrast: the most
common colour there is the background; the text's colour is taken from its
core pixels, the fiftieth of the differing pixels that stand out most (the rest
are the anti-aliased edges of the letters).

Usage: text_contrast.py SHOT.ppm X Y WIDTH HEIGHT
Prints: the contrast ratio, e.g. 7.21 (1.00 when nothing differs)
"""
import sys

from window_pixels import read_ppm_sized


def luminance(colour):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def main():
    path, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    pixels, image_width, _ = read_ppm_sized(path)
    region = [pixels[row * image_width + column] for row in range(y, y + height) for column in range(x, x + width)]
    counts = {}
    for pixel in region:
        counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    ratios = sorted((contrast(pixel, background) for pixel in region if pixel != background), reverse=True)
    core = ratios[:max(1, len(ratios) // 50)]
    print(f"{core[-1] if ratios else 1.0:.2f}")


main()
