"""Counts the pixels of a screenshot (binary PPM, as ImageMagick's import
writes it) that carry the record list's colours, and those of the panel's
yellow website box.

Usage: window_pixels.py SHOT.ppm
Prints: list=N yellow=N pixels=N
"""
import sys

# The list draws odd serials in blue and even ones in maroon; anti-aliased
# text keeps its core pixels close to the pure colour.
LIST_COLOURS = [(0x00, 0x00, 0xFF), (0x80, 0x00, 0x00)]
YELLOW = (0xFF, 0xFF, 0x00)
NEAR = 48


def near(pixel, colour):
    return all(abs(a - b) <= NEAR for a, b in zip(pixel, colour))


def read_ppm(path):
    return read_ppm_sized(path)[0]


def read_ppm_sized(path):
    """The pixels, row after row, with the image's width and height."""
    data = open(path, "rb").read()
    fields, position = [], 0
    while len(fields) < 4:  # magic, width, height, maximum value
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:position + 1 + width * height * 3]
    return [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)], width, height


def main():
    pixels = read_ppm(sys.argv[1])
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    listed = sum(n for colour, n in counts.items() if any(near(colour, c) for c in LIST_COLOURS))
    yellow = sum(n for colour, n in counts.items() if colour == YELLOW)
    print(f"list={listed} yellow={yellow} pixels={len(pixels)}")


if __name__ == "__main__":
    main()
