#!/usr/bin/env python3
"""Writes the program's own simple icons in the ".vec" format into resources/icons.

Each icon is a list of shapes; a shape is a paint ("f", r, g, b) or ("s", r, g, b, width)
followed by path commands with y measured upwards from the bottom, as the format stores it.
Run it again after changing a drawing here.
"""
import os
import struct

WHITE = (255, 255, 255)


def vec(width, height, shapes):
    out = bytearray(b"\x01" + b"\x00" * 8 + struct.pack("<ff", width, height))
    for shape in shapes:
        out += b"p"
        for command in shape:
            op = command[0]
            if op == "f":
                out += b"f" + bytes(command[1:4])
            elif op == "s":
                out += b"s" + bytes(command[1:4]) + struct.pack("<f", command[4])
            else:
                out += op.encode() + struct.pack("<" + "f" * (len(command) - 1), *command[1:])
    return bytes(out)


def rect(x0, y0, x1, y1):
    return [("m", x0, y0), ("l", x1, y0), ("l", x1, y1), ("l", x0, y1), ("l", x0, y0)]


ICONS = {
    # A tick.
    "done.vec": vec(24, 24, [[("s",) + WHITE + (2.5,), ("X", 1.0), ("m", 4, 12), ("l", 10, 6), ("l", 20, 18)]]),
    # A triangle with an exclamation mark cut out of it.
    "warning.vec": vec(24, 24, [
        [("f",) + WHITE, ("X", 1.0), ("m", 12, 22), ("l", 23, 2), ("l", 1, 2), ("l", 12, 22)]
        + rect(11, 8, 13, 16) + rect(11, 4, 13, 6)]),
    # A frame with a tick inside.
    "checkbox_checked.vec": vec(20, 20, [
        [("s",) + WHITE + (2.0,), ("X", 1.0), ("m", 5, 10), ("l", 9, 6), ("l", 15, 14)],
        [("s",) + WHITE + (1.5,), ("X", 1.0)] + rect(1.5, 1.5, 18.5, 18.5)]),
    "checkbox_unchecked.vec": vec(20, 20, [[("s",) + WHITE + (1.5,), ("X", 1.0)] + rect(1.5, 1.5, 18.5, 18.5)]),
    # A folder with a tab at the top left and the line of its flap.
    "folder.vec": vec(20, 16, [[("s",) + WHITE + (1.5,), ("X", 1.0),
                                ("m", 1.5, 1.5), ("l", 18.5, 1.5), ("l", 18.5, 12.0), ("l", 9.5, 12.0),
                                ("l", 8.0, 14.5), ("l", 1.5, 14.5), ("l", 1.5, 1.5),
                                ("m", 1.5, 10.0), ("l", 18.5, 10.0)]]),
    # An arrow pointing up.
    "up_arrow.vec": vec(24, 24, [[("s",) + WHITE + (2.5,), ("X", 1.0), ("m", 12, 20), ("l", 12, 4),
                                  ("m", 6, 10), ("l", 12, 4), ("l", 18, 10)]]),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(__file__), "..", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    for name, data in ICONS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
